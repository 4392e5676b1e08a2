// Kernel of tileadd: blocks added, with or without weights, at any positions
// of an array. Plain buffers and extents only; no state, no allocation.
#pragma once

#include <cstdint>

#include "dispatch/path.h"

namespace tileadd {

// The path of position_add, chosen at load as the other kernels choose
// theirs; tests may pick any available path. Every path gives the same bits.
extern dispatch::Path add_path;

// For k = 0 .. n-1 in order, block k of B (h_blk x w_blk, at offset
// k*h_blk*w_blk) is added into S (h_s x w_s) with its first element at the
// 0-based row r[k] and column c[k]: S(r_k+q, c_k+l) <- S(...) + b, column by
// column, row by row, where b is B(q, l, k), or w_k * B(q, l, k) when
// n_weights is 1 (w_k = weights[0] for every block) or n (w_k = weights[k]).
// When C is not null, C(...) <- C(...) + 1, or + w_k with weights. Blocks may
// overlap and repeat. S and C accumulate: the caller starts them at +0.0 (as
// the host creates them). Every NaN is fixed as accumulate/accumulate.h says.
// Preconditions: each r[k], c[k] a whole number >= 0 with r[k] + h_blk <= h_s
// and c[k] + w_blk <= w_s; n_weights is 0, 1 or n (weights unread when 0).
// Offsets are 64-bit, so B, S and C may hold 2^31 elements or more.
void position_add(const double* B, std::int32_t h_blk, std::int32_t w_blk, std::int32_t n,
                  const double* r, const double* c, const double* weights, std::int32_t n_weights,
                  std::int32_t h_s, std::int32_t w_s, double* S, double* C);

}  // namespace tileadd
