// blocks = tilestrip(X, blocksize [, stepsize])
#include "tilestrip/tilestrip.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/entry.h"
#include "host/mex.h"

namespace tilestrip {

using grid::narrow_count;

Grid block_grid(std::int32_t h_x, std::int32_t w_x, std::int32_t d_x, std::int32_t h_blk,
                std::int32_t w_blk, std::int32_t d_blk, std::int32_t h_step, std::int32_t w_step,
                std::int32_t d_step) {
  Grid g;
  g.h_grid = narrow_count(h_x, h_blk, h_step);
  g.w_grid = narrow_count(w_x, w_blk, w_step);
  g.d_grid = narrow_count(d_x, d_blk, d_step);
  g.h_out = h_blk * w_blk * d_blk;
  g.w_out = g.h_grid * g.w_grid * g.d_grid;
  return g;
}

void block_extraction(const double* X, std::int32_t h_x, std::int32_t w_x, std::int32_t d_x,
                      std::int32_t h_blk, std::int32_t w_blk, std::int32_t d_blk,
                      std::int32_t h_step, std::int32_t w_step, std::int32_t d_step,
                      double* blocks) {
  const std::int32_t h_grid = narrow_count(h_x, h_blk, h_step);
  const std::int32_t w_grid = narrow_count(w_x, w_blk, w_step);
  const std::int32_t d_grid = narrow_count(d_x, d_blk, d_step);
  const std::ptrdiff_t column = h_x;
  const std::ptrdiff_t slice = column * w_x;
  const std::size_t run_bytes = static_cast<std::size_t>(h_blk) * sizeof(double);
  // Grid values come from their index, not by stepping past the last one:
  // that sum may not fit in 32 bits.
  double* out = blocks;
  for (std::int32_t gz = 0; gz < d_grid; ++gz) {
    const double* x_z = X + static_cast<std::ptrdiff_t>(gz) * d_step * slice;
    for (std::int32_t gj = 0; gj < w_grid; ++gj) {
      const double* x_j = x_z + static_cast<std::ptrdiff_t>(gj) * w_step * column;
      for (std::int32_t gi = 0; gi < h_grid; ++gi) {
        const double* first = x_j + static_cast<std::ptrdiff_t>(gi) * h_step;
        // One run per column of the block within a slice, contiguous on both
        // sides; consecutive runs land back to back.
        for (std::int32_t k = 0; k < d_blk; ++k) {
          const double* run = first + k * slice;
          for (std::int32_t l = 0; l < w_blk; ++l) {
            std::memcpy(out, run + l * column, run_bytes);
            out += h_blk;
          }
        }
      }
    }
  }
}

}  // namespace tilestrip

namespace {

enum Input { kX, kBlockSize, kStepSize };
enum Output { kBlocks };

constexpr const char* kBadX = "X should be a 2-D or 3-D double matrix.";
constexpr const char* kBadBlockSize = "Invalid block size.";
constexpr const char* kBadStepSize = "Invalid step size.";

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 2 && nrhs != 3) mexErrMsgTxt("Invalid number of input arguments.");
  entry::require_outputs(nlhs, 1);

  const mxArray* x = prhs[kX];
  const int x_dims = mxGetNumberOfDimensions_700(x);
  if (!entry::is_real_full_double(x) || x_dims > 3) mexErrMsgTxt(kBadX);
  const bool three_d = x_dims == 3;
  const bool has_step = nrhs == 3;

  // Kinds and shapes of every argument before any value.
  entry::require_size_vector(prhs[kBlockSize], x_dims, kBadBlockSize);
  if (has_step) entry::require_size_vector(prhs[kStepSize], x_dims, kBadStepSize);

  const entry::Extents blk = entry::read_sizes(prhs[kBlockSize], three_d, kBadBlockSize);
  const entry::Extents step = has_step ? entry::read_sizes(prhs[kStepSize], three_d, kBadStepSize)
                                       : entry::Extents{1, 1, 1};

  // The kernel takes X's extents in 32 bits (its offsets are 64-bit).
  const entry::Extents ext = entry::full_extents(x, three_d ? 3 : 2, "X is too large.");
  if (blk.h > ext.h || blk.w > ext.w || blk.d > ext.d) mexErrMsgTxt("Block size too large.");

  // The output's extents are 32-bit: test them before the kernel narrows them.
  // Every block extent and grid count is at most X's extent along its axis.
  if (!entry::product_fits(blk.h, blk.w, blk.d) ||
      !entry::product_fits(grid::grid_count(ext.h, blk.h, step.h),
                           grid::grid_count(ext.w, blk.w, step.w),
                           grid::grid_count(ext.d, blk.d, step.d)))
    mexErrMsgTxt("Output too large.");

  const tilestrip::Grid g =
      tilestrip::block_grid(ext.h, ext.w, ext.d, blk.h, blk.w, blk.d, step.h, step.w, step.d);
  // Slot 0 exists also when no output was requested.
  plhs[kBlocks] = mxCreateDoubleMatrix_700(g.h_out, g.w_out, mxREAL);
  const double* in = mxGetPr(x);
  double* out = mxGetPr(plhs[kBlocks]);
  tilestrip::block_extraction(in, ext.h, ext.w, ext.d, blk.h, blk.w, blk.d, step.h, step.w, step.d,
                              out);
}
