// libmex of the stand-in host: an error unwinds to whoever called the entry.
#include "host/standin/standin.h"

extern "C" void mexErrMsgTxt(const char* message) {
  throw standin::HostError(message);
}
