// Test oracles: the literal scalar computations, written as plainly as the
// definitions read, for the tests, the fuzz targets and bench/ to compare with.
// Column-major buffers; nothing here is fast or clever on purpose.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace reference {

// Mean squared difference of a block against ref (h_blk x w_blk), the block's
// element (k, l) at at[k + l * stride]: squares added row by row of the block
// (k outer, l inner), each rounded to double before the add, the sum divided
// by h_blk * w_blk in double and rounded to float. No elements give 0/0.
inline float block_distance(const double* ref, int h_blk, int w_blk, const double* at,
                            std::ptrdiff_t stride) {
  double sum = 0.0;
  for (int k = 0; k < h_blk; ++k) {
    for (int l = 0; l < w_blk; ++l) {
      const double d = at[k + l * stride] - ref[k + static_cast<std::ptrdiff_t>(l) * h_blk];
      const double square = d * d;
      sum = sum + square;
    }
  }
  return static_cast<float>(sum / static_cast<double>(h_blk * w_blk));
}

// The distance of every position (i, j) at which the block fits in the
// window, in scan order: row offsets outer, column offsets inner.
inline std::vector<float> window_distances(const double* ref, int h_blk, int w_blk,
                                           const double* win, int h_win, int w_win) {
  std::vector<float> out;
  for (int i = 0; i + h_blk <= h_win; ++i) {
    for (int j = 0; j + w_blk <= w_win; ++j) {
      // A block without elements reads nothing; its offsets may lie past the window.
      const double* at =
          h_blk == 0 || w_blk == 0 ? nullptr : win + i + static_cast<std::ptrdiff_t>(j) * h_win;
      out.push_back(block_distance(ref, h_blk, w_blk, at, h_win));
    }
  }
  return out;
}

// The distance of every slice s < d_array of the stack, slice s being the run
// of h_blk * w_blk elements from s * h_blk * w_blk on, in slice order.
inline std::vector<float> stack_distances(const double* ref, int h_blk, int w_blk,
                                          const double* stack, int d_array) {
  const std::ptrdiff_t slice = static_cast<std::ptrdiff_t>(h_blk) * w_blk;
  std::vector<float> out;
  for (int s = 0; s < d_array; ++s) {
    const double* at = slice == 0 ? nullptr : stack + s * slice;
    out.push_back(block_distance(ref, h_blk, w_blk, at, h_blk));
  }
  return out;
}

// The n2 best of the distances as indices into them: increasing distance,
// equal ones earliest first. Not the module's tie order (a heap's), so only
// for data without ties.
inline std::vector<int> best(const std::vector<float>& d, int n2) {
  std::vector<int> order(d.size());
  for (std::size_t k = 0; k < d.size(); ++k) order[k] = static_cast<int>(k);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return d[a] < d[b]; });
  order.resize(std::min(order.size(), static_cast<std::size_t>(std::max(n2, 0))));
  return order;
}

// A float's bits, every NaN as one pattern: a distance's NaN payload depends
// on the order a compiler gives an addition's operands, and only comparisons
// ever look at a distance.
inline std::uint32_t distance_bits(float d) {
  if (d != d) return 0x7fc00000u;
  std::uint32_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

}  // namespace reference
