// Kernel of simgroup: every reference block of an image matched in the window
// around it, as simscan matches one, the references divided among workers.
// Plain buffers and extents only; no host call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dispatch/path.h"

namespace simgroup {

// The scoring path, chosen at load as simscan chooses its own; tests may
// pick any available path. Every path gives the same bits.
extern dispatch::Path scoring_path;

// The search window of a reference at (r_g, c_g): the block positions from
// row r0 and column c0 on, h x w elements of X from (r0, c0).
struct Window {
  std::int32_t r0, c0, h, w;
  std::int64_t elements() const { return std::int64_t{h} * w; }
};

// rows r0 = max(0, r_g - rho_r) .. r1 = min(h_x - h_blk, r_g + rho_r), the
// columns likewise; h = r1 - r0 + h_blk, w = c1 - c0 + w_blk. Formed in 64
// bits, so that any radius below 2^31 gives the window inside X.
// Preconditions: 1 <= h_blk <= h_x, 1 <= w_blk <= w_x, the reference inside X.
Window window_of(std::int32_t h_x, std::int32_t w_x, std::int32_t h_blk, std::int32_t w_blk,
                 std::int32_t rho_r, std::int32_t rho_c, std::int32_t r_g, std::int32_t c_g);

// The block positions of a window: its candidates, at least 1.
inline std::int64_t candidates(const Window& win, std::int32_t h_blk, std::int32_t w_blk) {
  return (std::int64_t{win.h} - h_blk + 1) * (std::int64_t{win.w} - w_blk + 1);
}

// Gives the candidate lists of `workers` workers room for `count`
// candidates each, and their window buffers room for `elements` doubles, so
// that no worker allocates. Allocates only where an earlier call left less;
// std::bad_alloc leaves the lists usable.
void reserve_lists(std::int32_t workers, std::size_t count, std::size_t elements = 0);

// The room in doubles a worker's window buffer needs for the window `win` of
// an array of h_x rows: its element count when it is scored from a copy, else 0.
std::size_t copied_elements(const Window& win, std::int32_t h_x);

// For each reference g = 0 .. G-1 (at r[g], c[g] of X, 0-based), simscan's
// block matching of the block X(r_g .. r_g+h_blk-1, c_g .. c_g+w_blk-1)
// against its window inside X, with N2 = n: the same candidates in the same
// order, the same sums, the same ranking. (A window is scored from an exact
// copy with contiguous columns in the worker's buffer, unless it is large or
// spans every row of X.) Column g of
// the n x G outputs holds its ranked matches: R the row and C the column of
// each match's first element in X, D its single-precision distance as a
// double, every NaN as FFF8000000000000. C and D may be null (not
// computed). The references are divided among up to `threads` workers, each
// column computed by one of them alone, so every output is the same for
// every thread count. Returns the number of workers that took part.
// Preconditions: each r[g], c[g] a whole number with the block inside X;
// every window holds fewer than 2^31 elements and at least n candidates;
// n >= 1; G < 2^31.
std::int32_t group_matching(const double* X, std::int32_t h_x, std::int32_t w_x, std::int32_t h_blk,
                            std::int32_t w_blk, std::int32_t rho_r, std::int32_t rho_c,
                            const double* r, const double* c, std::int64_t G, std::int32_t n,
                            double* R, double* C, double* D, std::int32_t threads);

}  // namespace simgroup
