// Kernel of vecshift: adds element j of a vector to every element of column j
// of a matrix. Plain column-major buffers in, no host involved.
#pragma once

#include <cstdint>

#include "dispatch/path.h"

namespace vecshift {

// The path of column_offset, chosen as the scoring kernels choose theirs; set
// at load, tests may pick any available path. Every path gives the same bits.
extern dispatch::Path add_path;

// out(i, j) = x(i, j) + v(j) for the m x n matrix x and the n doubles of v,
// in one pass over storage order. Writes every element of out (m * n doubles,
// not overlapping x or v) and nothing else; reads nothing when m * n is 0.
// m * n may reach 2^31 or more.
void column_offset(const double* x, std::int32_t m, std::int32_t n, const double* v, double* out);

}  // namespace vecshift
