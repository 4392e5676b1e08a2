// The plain computation the fuzz targets hold simscan and stackrank to: each
// distance by its definition, in literal scalar loops.
#pragma once

#include <cstddef>
#include <vector>

namespace reference {

// Mean squared difference of the h x w block at a (column stride lda) to the
// reference block (stride h): rows outer, columns inner, each square rounded
// to double before it is added; one division, one rounding to single.
inline float block_distance(const double* ref, int h_blk, int w_blk, const double* a,
                            std::ptrdiff_t lda) {
  double sum = 0.0;
  for (int k = 0; k < h_blk; ++k) {
    for (int l = 0; l < w_blk; ++l) {
      const double d = a[k + l * lda] - ref[k + static_cast<std::ptrdiff_t>(l) * h_blk];
      const double sq = d * d;
      sum = sum + sq;
    }
  }
  return static_cast<float>(sum / static_cast<double>(h_blk * w_blk));
}

// One distance per block position of the window, row offsets outer, column
// offsets inner.
inline std::vector<float> window_distances(const double* ref, int h_blk, int w_blk,
                                           const double* win, int h_win, int w_win) {
  std::vector<float> out;
  for (int i = 0; i <= h_win - h_blk; ++i) {
    for (int j = 0; j <= w_win - w_blk; ++j) {
      out.push_back(block_distance(ref, h_blk, w_blk,
                                   win + i + static_cast<std::ptrdiff_t>(j) * h_win, h_win));
    }
  }
  return out;
}

// One distance per slice: slice s is the run of h_blk * w_blk elements that
// starts at s * h_blk * w_blk.
inline std::vector<float> stack_distances(const double* ref, int h_blk, int w_blk,
                                          const double* stack, int d_array) {
  std::vector<float> out;
  const std::ptrdiff_t slice = static_cast<std::ptrdiff_t>(h_blk) * w_blk;
  for (int s = 0; s < d_array; ++s)
    out.push_back(block_distance(ref, h_blk, w_blk, stack + s * slice, h_blk));
  return out;
}

}  // namespace reference
