// The candidate list shared by simscan and stackrank, and the heap-based
// partial ranking that brings the best N2 candidates, in order, to its front.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace ranking {

// (distance, position). The position's meaning belongs to the caller.
using Candidate = std::pair<float, std::uint32_t>;

// Emptied with clear() so its storage is reused from call to call; grows by
// push_back, which doubles the capacity starting at one entry.
using CandidateList = std::vector<Candidate>;

// True exactly when a's distance is less than b's (false on equality and on
// NaN). The second members are never looked at.
inline bool ComparaisonFirst(std::pair<float, std::int32_t> a, std::pair<float, std::int32_t> b) {
  return a.first < b.first;
}

// Clamps N2 to the number of candidates (a negative request counts as 0) and
// rearranges the list so that entries 0 .. result-1 hold the chosen candidates
// in increasing distance. Not stable: the order among equal distances is the
// one the fixed heap steps give, and callers' outputs depend on it.
std::int32_t rank_candidates(CandidateList& list, std::int32_t N2);

}  // namespace ranking
