// libmx of the Octave bridge: the 32-bit-extent calls that Octave lacks, on top
// of Octave's 64-bit ones.
//
// Only these four are defined here. The other calls of host/mex.h (mxGetPr,
// mxGetM, mxIsDouble, mexErrMsgTxt, ...) exist in Octave's interpreter library
// under the same names with the same C signatures (abi_check.cpp), and the
// loader binds the modules to those first: the Octave process's libraries
// come before ours in the search order. A same-named wrapper here would never
// be reached by a module, and under -Bsymbolic (mkoctfile's link flag) the
// wrapped call inside it would bind back to the wrapper itself.
//
// This library names no Octave library: the calls below bind to whichever
// Octave release loads it.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

#include "host/mex.h"
#include "host/octave/octave_api.h"

namespace {

constexpr mwSize kLargest = std::numeric_limits<int>::max();
constexpr const char* kNdims = "number of dimensions";
constexpr const char* kExtent = "array extent";

// Refuse rather than truncate: a wrapped extent would give a module a wrong
// shape.
int narrow(mwSize v, const char* what) {
  if (v > kLargest) {
    char message[160];
    std::snprintf(message, sizeof message,
                  "%s %" PRId64 " does not fit in 32 bits (largest: %" PRId64 ").", what,
                  static_cast<std::int64_t>(v), static_cast<std::int64_t>(kLargest));
    mexErrMsgTxt(message);
  }
  return static_cast<int>(v);
}

mwSize widen(int v) {
  if (v < 0) mexErrMsgTxt("cannot create an array with a negative extent.");
  return v;
}

}  // namespace

extern "C" {

int mxGetNumberOfDimensions_700(const mxArray* a) {
  return narrow(mxGetNumberOfDimensions(a), kNdims);
}

// A fresh block per request, from Octave's call-scoped allocator: it stays
// valid until the call returns, whatever is asked for in between, and Octave
// frees it then, on an error too.
const int* mxGetDimensions_700(const mxArray* a) {
  const int ndims = narrow(mxGetNumberOfDimensions(a), kNdims);
  const mwSize* wide = mxGetDimensions(a);
  for (int k = 0; k < ndims; ++k) narrow(wide[k], kExtent);
  auto* dims = static_cast<int*>(mxMalloc(sizeof(int) * static_cast<std::size_t>(ndims)));
  for (int k = 0; k < ndims; ++k) dims[k] = static_cast<int>(wide[k]);
  return dims;
}

mxArray* mxCreateNumericArray_700(int ndim, const int* dims, mxClassID classid,
                                  mxComplexity complexity) {
  if (ndim < 0) mexErrMsgTxt("cannot create an array with a negative number of dimensions.");
  std::vector<mwSize> wide(static_cast<std::size_t>(ndim));
  for (int k = 0; k < ndim; ++k) wide[k] = widen(dims[k]);
  return mxCreateNumericArray(ndim, wide.data(), classid, complexity);
}

mxArray* mxCreateDoubleMatrix_700(int m, int n, mxComplexity complexity) {
  return mxCreateDoubleMatrix(widen(m), widen(n), complexity);
}

}  // extern "C"
