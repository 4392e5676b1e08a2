// B = tilepick(X, r, c, blocksize)
#include "tilepick/tilepick.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/entry.h"
#include "host/mex.h"

namespace tilepick {

void position_pick(const double* X, std::int32_t h_x, std::int32_t w_x, std::int32_t h_blk,
                   std::int32_t w_blk, const double* r, const double* c, std::int64_t n,
                   double* B) {
  (void)w_x;  // bounds every block, which the caller has checked
  // Held as ptrdiff_t so that the products with a column index below are not formed in 32 bits.
  const std::ptrdiff_t column = h_x;
  const std::size_t run_bytes = static_cast<std::size_t>(h_blk) * sizeof(double);
  double* out = B;
  // With h_x = 5, r = 1 and c = 2, a 3 x 2 block starts at offset 1 + 2*5 = 11 and copies elements
  // 11..13, then 16..18.
  for (std::int64_t k = 0; k < n; ++k) {
    // Whole numbers within X: exact as offsets.
    const double* first =
        X + static_cast<std::ptrdiff_t>(r[k]) + static_cast<std::ptrdiff_t>(c[k]) * column;
    // The output pointer is not reset between blocks, so block k begins where block k-1 ended.
    for (std::int32_t l = 0; l < w_blk; ++l, out += h_blk)
      std::memcpy(out, first + l * column, run_bytes);
  }
}

}  // namespace tilepick

namespace {

enum Input { kX, kRows, kCols, kBlockSize, kInputCount };
enum Output { kB, kOutputCount };

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != kInputCount) mexErrMsgTxt("Invalid number of input arguments.");
  entry::require_outputs(nlhs, kOutputCount);

  const mxArray* x = prhs[kX];
  const entry::Extents ex = entry::image_extents(x);

  // B has a slice per block.
  const std::int32_t n = entry::position_count(
      prhs[kRows], prhs[kCols], "r and c must hold one value for each block.", "Too many blocks.");

  const auto blk = entry::read_axis_values(prhs[kBlockSize], 1.0, "Invalid block size.");
  // Tested apart from the positions: with no blocks the loop below checks nothing, yet an
  // oversized block is still refused.
  if (blk[0] > ex.h || blk[1] > ex.w) mexErrMsgTxt("Block size too large.");

  const double* r = mxGetPr(prhs[kRows]);
  const double* c = mxGetPr(prhs[kCols]);
  // The kernel casts and copies unchecked, so each position must pass here first. The message
  // counts blocks from 1, though positions are 0-based.
  for (std::int32_t k = 0; k < n; ++k)
    if (!entry::fits_offset(r[k], blk[0], ex.h) || !entry::fits_offset(c[k], blk[1], ex.w))
      entry::fail_at("Block ", std::int64_t{k} + 1, " does not fit in X.");

  // With n = 0 the stack has no slices and the kernel copies nothing.
  const int extents[3] = {blk[0], blk[1], n};
  plhs[kB] = mxCreateNumericArray_700(3, extents, mxDOUBLE_CLASS, mxREAL);
  tilepick::position_pick(mxGetPr(x), ex.h, ex.w, blk[0], blk[1], r, c, n, mxGetPr(plhs[kB]));
}
