// Compile-time check that Octave's extension interface matches what the
// bridge and the modules assume. Holds no code.
#include <mex.h>  // Octave's

#include <cstddef>
#include <type_traits>

#include "host/octave/octave_api.h"

static_assert(!MX_HAS_INTERLEAVED_COMPLEX, "the modules read real and imaginary parts apart");
static_assert(sizeof(mwSize) == 8 && std::is_signed<mwSize>::value, "Octave extents: 64-bit");

// The codes host/mex.h passes: mxDOUBLE_CLASS = 6, mxREAL = 0, both int-sized.
static_assert(mxDOUBLE_CLASS == 6 && mxREAL == 0, "class and complexity codes");
static_assert(sizeof(mxClassID) == sizeof(int) && sizeof(mxComplexity) == sizeof(int),
              "enum arguments are passed as int");

// The modules call these by name and bind to Octave's own definitions, so
// their C signatures must be those of host/mex.h.
static_assert(std::is_same<decltype(&mxGetPr), double* (*)(const mxArray*)>::value, "mxGetPr");
static_assert(std::is_same<decltype(&mxGetScalar), double (*)(const mxArray*)>::value,
              "mxGetScalar");
static_assert(std::is_same<decltype(&mxGetM), std::size_t (*)(const mxArray*)>::value, "mxGetM");
static_assert(std::is_same<decltype(&mxGetN), std::size_t (*)(const mxArray*)>::value, "mxGetN");
static_assert(std::is_same<decltype(&mxIsDouble), bool (*)(const mxArray*)>::value, "mxIsDouble");
static_assert(std::is_same<decltype(&mxIsComplex), bool (*)(const mxArray*)>::value, "mxIsComplex");
static_assert(std::is_same<decltype(&mxIsSparse), bool (*)(const mxArray*)>::value, "mxIsSparse");
static_assert(std::is_same<decltype(&mxIsNumeric), bool (*)(const mxArray*)>::value, "mxIsNumeric");
static_assert(std::is_same<decltype(&mxIsLogical), bool (*)(const mxArray*)>::value, "mxIsLogical");
static_assert(std::is_same<decltype(&mxIsChar), bool (*)(const mxArray*)>::value, "mxIsChar");
static_assert(std::is_same<decltype(&mexErrMsgTxt), void (*)(const char*)>::value, "mexErrMsgTxt");
