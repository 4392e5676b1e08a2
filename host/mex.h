// Host calls used by the extension modules: the array library (libmx) and the
// extension library (libmex), in the variant with 32-bit signed extents.
// Declared here from the documented calling convention; no vendor header is used.
#pragma once

#include <cstddef>

// Linux binds the entry to the version node MEX and hides every other symbol;
// on Windows each module's definition file exports it by name instead.
#if defined(__GNUC__) && !defined(_WIN32)
#define PATCHMEX_ENTRY __attribute__((visibility("default")))
#else
#define PATCHMEX_ENTRY
#endif

extern "C" {

// An array owned by the host; modules only ever hold borrowed handles.
struct mxArray;

enum mxClassID : int { mxDOUBLE_CLASS = 6 };
enum mxComplexity : int { mxREAL = 0 };

double* mxGetPr(const mxArray* a);
double mxGetScalar(const mxArray* a);
std::size_t mxGetM(const mxArray* a);
std::size_t mxGetN(const mxArray* a);
bool mxIsDouble(const mxArray* a);
bool mxIsComplex(const mxArray* a);
bool mxIsSparse(const mxArray* a);
bool mxIsNumeric(const mxArray* a);
bool mxIsLogical(const mxArray* a);
bool mxIsChar(const mxArray* a);
int mxGetNumberOfDimensions_700(const mxArray* a);
const int* mxGetDimensions_700(const mxArray* a);
mxArray* mxCreateNumericArray_700(int ndim, const int* dims, mxClassID classid,
                                  mxComplexity complexity);
mxArray* mxCreateDoubleMatrix_700(int m, int n, mxComplexity complexity);

// Raises the message as an error in the host; never returns.
[[noreturn]] void mexErrMsgTxt(const char* message);

// The one entry every module exports.
PATCHMEX_ENTRY void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);
}
