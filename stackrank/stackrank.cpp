// Placeholder until the module is written.
#include "host/mex.h"

extern "C" void mexFunction(int, mxArray*[], int, const mxArray*[]) { mexErrMsgTxt("stackrank: not built yet."); }
