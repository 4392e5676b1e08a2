// Exhaustive block matching in a search window, shared by simscan and
// simgroup: one candidate per position at which a block fits, scored by its
// mean squared difference to the block, on the path given.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dispatch/path.h"
#include "ranking/ranking.h"

namespace matching {

// A block or a window of a column-major array, read in place: its first
// element, its extents, and the distance between the first elements of two
// neighbouring columns (the array's row count; its own rows when alone).
struct View {
  const double* data;
  std::ptrdiff_t column;
  std::int32_t h, w;
};

// Empties list and fills it with one candidate per position (i, j) at which
// block fits in window, in entry order, row offsets outer and column offsets
// inner (the order that decides ties in the ranking). Candidate (i, j) has
// the position i + j * window.h and the mean squared difference of the
// window's block at (i, j) to block: the squares summed in double, block rows
// outer and block columns inner, each rounded before it is added, divided
// once by h * w in double and rounded to float. A block without elements
// gives every candidate 0/0 and reads neither array. Every path gives the
// same bits.
// Preconditions: window.h * window.w < 2^31, and fewer than 2^31 positions.
void score_positions(const View& block, const View& window, dispatch::Path path,
                     ranking::CandidateList& list);

}  // namespace matching
