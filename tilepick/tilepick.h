// Kernel of tilepick: the blocks of an array at any 0-based positions, as one
// stack. Plain buffers and extents only; no state, no allocation.
#pragma once

#include <cstdint>

namespace tilepick {

// For k = 0 .. n-1, block k of B (h_blk x w_blk, at offset k*h_blk*w_blk)
// becomes X(r_k .. r_k+h_blk-1, c_k .. c_k+w_blk-1), copied column by column
// bit for bit, each column one run of h_blk doubles. The adjoint of tileadd's
// position_add: <position_pick(X), B> = <X, position_add(B)> for the same
// positions.
// Preconditions: each r[k], c[k] a whole number >= 0 with the block inside X
// (h_x rows); offsets are 64-bit, so X and B may hold 2^31 elements or more.
void position_pick(const double* X, std::int32_t h_x, std::int32_t w_x, std::int32_t h_blk,
                   std::int32_t w_blk, const double* r, const double* c, std::int64_t n, double* B);

}  // namespace tilepick
