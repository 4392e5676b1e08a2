// Kernel of stackrank: ranks the slices of a stack of blocks against a
// reference block. The routines work on the module-level variables below,
// which the entry sets from the host's arrays and which may as well point at
// plain buffers.
#pragma once

#include <cstdint>

#include "ranking/ranking.h"
#include "ranking/scoring_path.h"

namespace stackrank {

extern std::int32_t h_blk, w_blk, d_blk;        // reference block extents
extern std::int32_t h_array, w_array, d_array;  // stack extents as passed
extern std::int32_t N2;           // requested count; after array_sorting, the clamped count
extern double tau_match;          // taken from the caller; nothing reads it
extern const double* ref_blk;     // only its first h_blk x w_blk elements are read
extern const double* array3D_in;  // d_array runs of h_blk * w_blk elements
extern double* array3D_out;       // h_blk x w_blk x N2
extern ranking::CandidateList patch_dist;
extern dispatch::Path scoring_path;  // set at load; tests may pick any available path

// Fills patch_dist with one candidate per run, in run order, without ranking.
// Precondition: both arrays hold the elements read.
void score_runs();

// score_runs: run s is the elements s*h_blk*w_blk onward, for every
// s < d_array; then ranks (clamps N2). Precondition: N2 >= 0.
void array_sorting();

// Copies the N2 chosen runs into array3D_out, best first.
void outputArray();

}  // namespace stackrank
