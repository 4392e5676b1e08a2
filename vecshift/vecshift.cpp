// vecshift(X, V) -> X with V(j) added to every element of column j
#include "vecshift/vecshift.h"

#include <cstddef>
#include <cstdint>

#include "host/entry.h"
#include "host/mex.h"

namespace vecshift {

void column_offset(const double* x, std::int32_t m, std::int32_t n, const double* v, double* out) {
  // An empty X needs no element of V, and V may then have none to read.
  if (m <= 0 || n <= 0) return;
  // Storage order: the row counter runs down a column, and the column index
  // steps once it reaches m. No index is divided; the pointers carry the
  // 64-bit offset, so X may hold 2^31 elements or more.
  for (std::int32_t j = 0; j < n; ++j) {
    const double shift = v[j];
    // When both are NaN, an addition keeps whichever NaN the compiler made
    // its first operand, and that may differ between a vectorized loop and
    // its tail. A NaN in X is added to itself instead: X's NaN, whatever V(j).
    for (std::int32_t i = 0; i < m; ++i) out[i] = x[i] + (x[i] != x[i] ? x[i] : shift);
    x += m;
    out += m;
  }
}

}  // namespace vecshift

namespace {

enum Input { kX, kV, kInputCount };
enum Output { kResult, kOutputCount };

constexpr const char* kBadX = "VECSHIFT requires that X be a double matrix.";
constexpr const char* kBadV = "VECSHIFT requires that V be a double vector.";
constexpr const char* kMismatch = "Error in VECSHIFT: dimensions of V and X must agree.";

// mxGetN of a 3-D array folds the slices into the columns, so the dimension
// test is what keeps n a column count. Extents past 32 bits are refused: their
// low bits would give a wrong shape.
entry::Extents matrix_extents(const mxArray* a) {
  if (!entry::is_real_full_double(a) || mxGetNumberOfDimensions_700(a) > 2) mexErrMsgTxt(kBadX);
  return entry::full_extents(a, 2, kBadX);
}

// Only the counts are examined, not the number of dimensions.
void check_vector(const mxArray* a, std::size_t p, std::size_t q) {
  if (!entry::is_real_full_double(a) || (p != 1 && q != 1)) mexErrMsgTxt(kBadV);
}

// Full-width counts: a V of 2^32 elements or more must not pass on its low bits.
// A 1 x 1 V meets both clauses, so it fits only an X of one column.
void check_length(std::size_t p, std::size_t q, std::size_t n) {
  if ((p == 1 && q != n) || (q == 1 && p != n)) mexErrMsgTxt(kMismatch);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != kInputCount) mexErrMsgTxt("Two input arguments required.");
  if (nlhs > kOutputCount) mexErrMsgTxt("Too many output arguments.");

  const entry::Extents x_ext = matrix_extents(prhs[kX]);
  const std::int32_t rows = x_ext.h, cols = x_ext.w;

  const std::size_t p = mxGetM(prhs[kV]);
  const std::size_t q = mxGetN(prhs[kV]);
  check_vector(prhs[kV], p, q);
  check_length(p, q, static_cast<std::size_t>(cols));

  // Slot 1 exists even when no output was requested, and receives the result.
  plhs[kResult] = mxCreateDoubleMatrix_700(rows, cols, mxREAL);
  const double* x = mxGetPr(prhs[kX]);
  const double* v = mxGetPr(prhs[kV]);
  vecshift::column_offset(x, rows, cols, v, mxGetPr(plhs[kResult]));
}
