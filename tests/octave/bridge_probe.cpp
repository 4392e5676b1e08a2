// bridge_probe: a test-only extension module that calls the bridge directly,
// through the declarations of host/mex.h.
//   bridge_probe(1, A, B, ...)  one row per array: its number of dimensions,
//                               then its extents (NaN beyond), read through
//                               the pointers mxGetDimensions_700 gave before
//                               many other host calls.
//   bridge_probe(2, DIMS)       mxCreateNumericArray_700 with extents DIMS.
//   bridge_probe(3, M, N)       mxCreateDoubleMatrix_700(M, N).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "host/mex.h"

namespace {

enum Input { kMode, kFirst, kSecond };
enum Output { kResult };
enum Mode { kHeldExtents = 1, kNumericArray = 2, kDoubleMatrix = 3 };

void held_extents(mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  const int count = nrhs - kFirst;
  std::vector<int> ndims(count);
  std::vector<const int*> dims(count);
  int widest = 0;
  for (int k = 0; k < count; ++k) {
    ndims[k] = mxGetNumberOfDimensions_700(prhs[kFirst + k]);
    dims[k] = mxGetDimensions_700(prhs[kFirst + k]);
    widest = std::max(widest, ndims[k]);
  }
  // Whatever the bridge is asked in between, those pointers must hold.
  for (int round = 0; round < 100; ++round) {
    for (int k = 0; k < count; ++k) mxGetDimensions_700(prhs[kFirst + k]);
    const int extents[3] = {round, 3, 2};
    mxCreateNumericArray_700(3, extents, mxDOUBLE_CLASS, mxREAL);
    mxCreateDoubleMatrix_700(round, 1, mxREAL);
  }
  mxArray* out = mxCreateDoubleMatrix_700(count, widest + 1, mxREAL);
  double* p = mxGetPr(out);
  for (int k = 0; k < count; ++k) {
    p[k] = ndims[k];
    for (int c = 1; c <= widest; ++c)
      p[k + c * count] = c <= ndims[k] ? static_cast<double>(dims[k][c - 1]) : std::nan("");
  }
  plhs[kResult] = out;
}

}  // namespace

extern "C" void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 1) mexErrMsgTxt("a mode is required.");
  switch (static_cast<int>(mxGetScalar(prhs[kMode]))) {
    case kHeldExtents:
      held_extents(plhs, nrhs, prhs);
      return;
    case kNumericArray: {
      const double* v = mxGetPr(prhs[kFirst]);
      std::vector<int> extents(v, v + mxGetM(prhs[kFirst]) * mxGetN(prhs[kFirst]));
      plhs[kResult] = mxCreateNumericArray_700(static_cast<int>(extents.size()), extents.data(),
                                               mxDOUBLE_CLASS, mxREAL);
      return;
    }
    case kDoubleMatrix:
      plhs[kResult] =
          mxCreateDoubleMatrix_700(static_cast<int>(mxGetScalar(prhs[kFirst])),
                                   static_cast<int>(mxGetScalar(prhs[kSecond])), mxREAL);
      return;
  }
  mexErrMsgTxt("unknown mode.");
}
