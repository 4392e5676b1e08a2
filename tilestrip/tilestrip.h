// Kernel of tilestrip: the blocks of a column-major array, taken on a grid
// with a step along each axis, as the columns of a matrix. Plain buffers and
// extents only; no state, no allocation.
#pragma once

#include <cstdint>

#include "grid/grid.h"

namespace tilestrip {

struct Grid {
  std::int32_t h_grid, w_grid, d_grid;  // grid values along rows, columns, slices
  std::int32_t h_out;                   // elements of one block: rows of the output
  std::int32_t w_out;                   // grid points: columns of the output
};

// Preconditions: 1 <= blk <= x along each axis, every step >= 1, and h_out
// and w_out fit in 32 bits.
Grid block_grid(std::int32_t h_x, std::int32_t w_x, std::int32_t d_x, std::int32_t h_blk,
                std::int32_t w_blk, std::int32_t d_blk, std::int32_t h_step, std::int32_t w_step,
                std::int32_t d_step);

// Writes all h_out * w_out elements of blocks, column by column: the block
// whose first element is at grid point (i, j, z), flattened column-major.
// Same preconditions as block_grid; offsets are 64-bit, so X and blocks may
// hold 2^31 elements or more.
void block_extraction(const double* X, std::int32_t h_x, std::int32_t w_x, std::int32_t d_x,
                      std::int32_t h_blk, std::int32_t w_blk, std::int32_t d_blk,
                      std::int32_t h_step, std::int32_t w_step, std::int32_t d_step,
                      double* blocks);

}  // namespace tilestrip
