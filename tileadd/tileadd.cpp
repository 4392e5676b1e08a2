// [S, C] = tileadd(B, r, c, sz [, weights])
#include "tileadd/tileadd.h"

#include <cstddef>
#include <cstdint>

#include "accumulate/accumulate.h"
#include "host/entry.h"
#include "host/mex.h"

namespace tileadd {

dispatch::Path add_path = dispatch::chosen();

namespace {

// Blocks strictly in order k, since two of them may touch the same element.
template <class Blocks>
void add_blocks(const double* B, std::int32_t h_blk, std::int32_t w_blk, std::int32_t n,
                const double* r, const double* c, const double* weights, std::int32_t n_weights,
                std::int32_t h_s, double* S, double* C) {
  const std::ptrdiff_t column = h_s;
  const std::ptrdiff_t block = std::ptrdiff_t{h_blk} * w_blk;
  for (std::int32_t k = 0; k < n; ++k, B += block) {
    // Whole numbers within the array: exact as offsets.
    const std::ptrdiff_t at =
        static_cast<std::ptrdiff_t>(r[k]) + static_cast<std::ptrdiff_t>(c[k]) * column;
    const accumulate::Box s{S + at, column, 0, h_blk, w_blk, 1};
    if (n_weights == 0) {
      Blocks::add(s, B);
      if (C != nullptr) Blocks::add_value({C + at, column, 0, h_blk, w_blk, 1}, 1.0);
    } else {
      const double w = weights[n_weights == 1 ? 0 : k];
      Blocks::add_weighted(s, w, B);
      if (C != nullptr) Blocks::add_value({C + at, column, 0, h_blk, w_blk, 1}, w);
    }
  }
}

}  // namespace

void position_add(const double* B, std::int32_t h_blk, std::int32_t w_blk, std::int32_t n,
                  const double* r, const double* c, const double* weights, std::int32_t n_weights,
                  std::int32_t h_s, std::int32_t w_s, double* S, double* C) {
  (void)w_s;  // bounds every block, which the caller has checked
  // Blocks without elements add nothing, and S may then have no data to offset.
  if (h_blk == 0 || w_blk == 0) return;
#ifdef PATCHMEX_AVX2_PATH
  // Runs shorter than a register gain nothing from it.
  if (add_path == dispatch::Path::avx2 && h_blk >= 4)
    return add_blocks<accumulate::Avx2>(B, h_blk, w_blk, n, r, c, weights, n_weights, h_s, S, C);
#endif
  add_blocks<accumulate::Plain>(B, h_blk, w_blk, n, r, c, weights, n_weights, h_s, S, C);
}

}  // namespace tileadd

namespace {

enum Input { kB, kRows, kCols, kSize, kWeights, kInputCount };
enum Output { kSum, kCoverage, kOutputCount };

// r and c: real full double arrays of any shape, one offset per block,
// counted at full width; the kind is told before the count.
void require_offsets(const mxArray* a, std::uint64_t n, const char* kind, const char* count) {
  entry::require_real_double(a, kind);
  if (entry::element_count(a) != n) mexErrMsgTxt(count);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != kInputCount - 1 && nrhs != kInputCount)
    mexErrMsgTxt("Invalid number of input arguments.");
  entry::require_outputs(nlhs, kOutputCount);

  const mxArray* b = prhs[kB];
  const int b_dims = mxGetNumberOfDimensions_700(b);
  if (!entry::is_real_full_double(b) || b_dims > 3)
    mexErrMsgTxt("B should be a 2-D or 3-D double array.");
  const entry::Extents blk = entry::full_extents(b, b_dims, "B is too large.");
  const std::int32_t n = blk.d;

  require_offsets(prhs[kRows], static_cast<std::uint64_t>(n), "r must be a real double array.",
                  "r must hold one row offset for each block.");
  require_offsets(prhs[kCols], static_cast<std::uint64_t>(n), "c must be a real double array.",
                  "c must hold one column offset for each block.");
  const entry::Extents s = entry::read_array_size(prhs[kSize], false);

  const bool weighted = nrhs == kInputCount;
  if (weighted) {
    const mxArray* w = prhs[kWeights];
    entry::require_real_double(w, "weights must be a real double array.");
    const std::uint64_t count = entry::element_count(w);
    if (count != 1 && count != static_cast<std::uint64_t>(n))
      mexErrMsgTxt("weights must hold one value for each block, or a single value.");
  }

  const double* r = mxGetPr(prhs[kRows]);
  const double* c = mxGetPr(prhs[kCols]);
  for (std::int32_t k = 0; k < n; ++k) {
    if (!entry::fits_offset(r[k], blk.h, s.h) || !entry::fits_offset(c[k], blk.w, s.w))
      entry::fail_at("Block ", std::int64_t{k} + 1, " does not fit in the array.");
  }

  // Slot 1 exists also when no output was requested; C only when asked for.
  plhs[kSum] = mxCreateDoubleMatrix_700(s.h, s.w, mxREAL);
  double* coverage = nullptr;
  if (nlhs > kCoverage) {
    plhs[kCoverage] = mxCreateDoubleMatrix_700(s.h, s.w, mxREAL);
    coverage = mxGetPr(plhs[kCoverage]);
  }
  const std::int32_t n_weights =
      weighted ? static_cast<std::int32_t>(entry::element_count(prhs[kWeights])) : 0;
  tileadd::position_add(mxGetPr(b), blk.h, blk.w, n, r, c,
                        weighted ? mxGetPr(prhs[kWeights]) : nullptr, n_weights, s.h, s.w,
                        mxGetPr(plhs[kSum]), coverage);
}
