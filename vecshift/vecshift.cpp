// vecshift(X, V) -> X with V(j) added to every element of column j
#include "vecshift/vecshift.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "host/entry.h"
#include "host/mex.h"
#include "ieee/nan.h"

namespace vecshift {

dispatch::Path add_path = dispatch::chosen();

namespace {

// One column with x86's NaN (ieee/nan.h): when X and V(j) are both NaN,
// X's is kept, and Inf - Inf is x86's default NaN, on every path and
// processor. Only an infinite V(j) can make a sum invalid, so only such a
// column takes the slower test for it.
void shift_column(const double* x, std::int32_t m, double shift, double* out) {
  if (std::isinf(shift)) {
    for (std::int32_t i = 0; i < m; ++i) out[i] = ieee::sum(x[i], shift);
  } else {
    for (std::int32_t i = 0; i < m; ++i) out[i] = ieee::sum_finite(x[i], shift);
  }
}

// Storage order: the row counter runs down a column, and the column index
// steps once it reaches m. No index is divided; the pointers carry the 64-bit
// offset, so X may hold 2^31 elements or more.
void column_offset_plain(const double* x, std::int32_t m, std::int32_t n, const double* v,
                         double* out) {
  for (std::int32_t j = 0; j < n; ++j, x += m, out += m) shift_column(x, m, v[j], out);
}

#ifdef PATCHMEX_AVX2_PATH
PATCHMEX_AVX2_BEGIN

// The same sums four rows at a time, a NaN of X added to itself; x86's own
// addition gives the rest of ieee::sum's rule. The rows past the last
// four of a column as in the plain path.
void column_offset_avx2(const double* x, std::int32_t m, std::int32_t n, const double* v,
                        double* out) {
  for (std::int32_t j = 0; j < n; ++j, x += m, out += m) {
    const __m256d shift = _mm256_set1_pd(v[j]);
    std::int32_t i = 0;
    for (; i <= m - 4; i += 4) {
      const __m256d a = _mm256_loadu_pd(x + i);
      const __m256d nan = _mm256_cmp_pd(a, a, _CMP_UNORD_Q);
      _mm256_storeu_pd(out + i, _mm256_add_pd(a, _mm256_blendv_pd(shift, a, nan)));
    }
    shift_column(x + i, m - i, v[j], out + i);
  }
}

PATCHMEX_AVX2_END
#endif

}  // namespace

void column_offset(const double* x, std::int32_t m, std::int32_t n, const double* v, double* out) {
  // An empty X needs no element of V, and V may then have none to read.
  if (m <= 0 || n <= 0) return;
#ifdef PATCHMEX_AVX2_PATH
  // Columns shorter than a register gain nothing from it.
  if (add_path == dispatch::Path::avx2 && m >= 4) return column_offset_avx2(x, m, n, v, out);
#endif
  column_offset_plain(x, m, n, v, out);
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
  entry::require_outputs(nlhs, kOutputCount);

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
