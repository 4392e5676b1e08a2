// Kernel of simscan: exhaustive block matching inside a search window. The
// routines work on the module-level variables below, which the entry sets
// from the host's arrays and which may as well point at plain buffers.
#pragma once

#include <cstdint>

#include "dispatch/path.h"
#include "ranking/ranking.h"

namespace simscan {

extern std::int32_t h_blk, w_blk;  // reference block extents
extern const double* ref_blk;      // h_blk x w_blk, column-major
extern std::int32_t h_win, w_win;  // search window extents
extern const double* search_window;
extern std::int32_t N2;   // requested count; after block_matching, the clamped count
extern double tau_match;  // taken from the caller; nothing reads it
extern double* array3D;   // h_blk x w_blk x N2
extern double* idx_r;     // N2 0-based row offsets
extern double* idx_c;     // N2 0-based column offsets
extern ranking::CandidateList patch_dist;
extern dispatch::Path scoring_path;  // set at load; tests may pick any available path

// Fills patch_dist with one candidate per position, in entry order (row
// offsets outer, column offsets inner), without ranking.
// Precondition: the window holds fewer than 2^31 elements.
void score_positions();

// score_positions, then ranks (clamps N2).
// Precondition: the window holds fewer than 2^31 elements, N2 >= 0.
void block_matching();

// Writes every element of array3D, idx_r and idx_c for the N2 best positions.
// Precondition: h_win > 0 whenever N2 > 0.
void outputArray();

}  // namespace simscan
