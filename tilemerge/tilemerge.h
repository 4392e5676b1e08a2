// Kernel of tilemerge: the columns of a matrix, each a block of a grid as
// tilestrip takes them, added back at their places in an array. Plain buffers
// and extents only; no state, no allocation.
#pragma once

#include <cstdint>

#include "dispatch/path.h"

namespace tilemerge {

// The path of grid_merge, chosen at load as the other kernels choose theirs;
// tests may pick any available path. Every path gives the same bits.
extern dispatch::Path merge_path;

// Adds column col of T (h_blk*w_blk*d_blk rows, one column per grid point, in
// tilestrip's column order) into the block of S at its grid point (i, j, z):
// S(i+r, j+l, z+k) <- S(...) + T(r + l*h_blk + k*h_blk*w_blk, col), the grid
// visited z outermost, then j, then i, and within a block slice by slice,
// column by column, row by row. S is h_s x w_s x d_s and accumulates: the
// caller starts it at +0.0 (as the host creates it). Every NaN is fixed as
// accumulate/accumulate.h says. When C is not null (h_s x w_s x d_s, given at
// +0.0), each element that a block covers is written with the number of
// blocks that cover it: the bits of C(...) <- C(...) + 1 for each block.
// Preconditions: 1 <= blk <= s along each axis, every step >= 1. Offsets are
// 64-bit, so T, S and C may hold 2^31 elements or more.
void grid_merge(const double* T, std::int32_t h_s, std::int32_t w_s, std::int32_t d_s,
                std::int32_t h_blk, std::int32_t w_blk, std::int32_t d_blk, std::int32_t h_step,
                std::int32_t w_step, std::int32_t d_step, double* S, double* C);

}  // namespace tilemerge
