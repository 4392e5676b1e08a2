// Test oracles: the literal scalar computations, written as plainly as the
// definitions read, for the tests, the fuzz targets and bench/ to compare with.
// Column-major buffers; nothing here is fast or clever on purpose.
#pragma once

#include <algorithm>
#include <cmath>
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

// h x w elements of a column-major array of h_a rows, from row i0 and
// column j0 on, as an array of their own (column-major): plain indexing.
inline std::vector<double> sub_array(const double* a, std::int64_t h_a, std::int64_t i0,
                                     std::int64_t j0, std::int64_t h, std::int64_t w) {
  std::vector<double> out;
  for (std::int64_t j = 0; j < w; ++j)
    for (std::int64_t i = 0; i < h; ++i) out.push_back(a[(i0 + i) + (j0 + j) * h_a]);
  return out;
}

// A distance as simgroup's D holds it: the float converted exactly to
// double, every NaN the one whose bits are FFF8000000000000.
inline double stored_distance(float d) {
  if (d == d) return static_cast<double>(d);
  const std::uint64_t bits = 0xFFF8000000000000u;
  double nan;
  std::memcpy(&nan, &bits, sizeof nan);
  return nan;
}

// The result of an addition or a product whose operands are taken in the
// order (a, b), NaN included: the first NaN operand with its quiet bit set,
// else the IEEE result, and where that is NaN (Inf - Inf, 0 * Inf) the NaN
// whose bits are FFF8000000000000. The operands are tested first, so the
// hardware's own NaN never counts.
inline double with_nan_rule(double a, double b, double result) {
  const auto quiet = [](double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits |= 0x0008000000000000u;
    std::memcpy(&x, &bits, sizeof x);
    return x;
  };
  if (std::isnan(a)) return quiet(a);
  if (std::isnan(b)) return quiet(b);
  if (std::isnan(result)) {
    const std::uint64_t bits = 0xFFF8000000000000u;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  return result;
}
inline double add(double s, double v) {
  return with_nan_rule(s, v, s + v);
}
inline double multiply(double w, double b) {
  return with_nan_rule(w, b, w * b);
}

// tilemerge: every column of T, in order, added back into S (h_s x w_s x d_s,
// given at +0.0) at its block of the grid 0, step, 2*step, ... found by
// stepping; one element at a time, slice by slice, column by column, row by
// row of the block. C (when not null, given at +0.0) counts the blocks.
inline void grid_merge(const double* T, int h_s, int w_s, int d_s, int h_blk, int w_blk, int d_blk,
                       int h_step, int w_step, int d_step, double* S, double* C) {
  std::size_t t = 0;
  for (std::int64_t z = 0; z + d_blk <= d_s; z += d_step)
    for (std::int64_t j = 0; j + w_blk <= w_s; j += w_step)
      for (std::int64_t i = 0; i + h_blk <= h_s; i += h_step)
        for (std::int64_t k = 0; k < d_blk; ++k)
          for (std::int64_t l = 0; l < w_blk; ++l)
            for (std::int64_t r = 0; r < h_blk; ++r) {
              const std::int64_t p = (i + r) + (j + l) * h_s + (z + k) * h_s * w_s;
              S[p] = add(S[p], T[t++]);
              if (C != nullptr) C[p] = add(C[p], 1.0);
            }
}

// tileadd: block k of B (h_blk x w_blk x n) added into S (h_s rows, given at
// +0.0) at 0-based row r[k], column c[k], for k in order, column by column,
// row by row; weighted by weights[0] (n_weights 1) or weights[k] (n_weights
// n), or not at all (n_weights 0). C (when not null) gains 1 or the weight.
inline void position_add(const double* B, int h_blk, int w_blk, int n, const double* r,
                         const double* c, const double* weights, int n_weights, int h_s, double* S,
                         double* C) {
  for (int k = 0; k < n; ++k)
    for (int l = 0; l < w_blk; ++l)
      for (int q = 0; q < h_blk; ++q) {
        const std::int64_t p =
            (static_cast<std::int64_t>(r[k]) + q) + (static_cast<std::int64_t>(c[k]) + l) * h_s;
        const double b = B[q + l * static_cast<std::int64_t>(h_blk) +
                           k * static_cast<std::int64_t>(h_blk) * w_blk];
        if (n_weights == 0) {
          S[p] = add(S[p], b);
          if (C != nullptr) C[p] = add(C[p], 1.0);
        } else {
          const double w = weights[n_weights == 1 ? 0 : k];
          S[p] = add(S[p], multiply(w, b));
          if (C != nullptr) C[p] = add(C[p], w);
        }
      }
}

}  // namespace reference
