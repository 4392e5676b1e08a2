// The candidate list shared by simscan and stackrank, and the heap-based
// partial ranking that brings the best N2 candidates, in order, to its front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ranking {

// (distance, position). The position's meaning belongs to the caller.
using Candidate = std::pair<float, std::uint32_t>;

// How the list grows when an append finds it full: doubling, starting at one
// entry (the Linux rule), or by half of its capacity and at least to the size
// needed (the Windows rule). Chosen here, not by whichever standard library
// is linked.
enum class Growth { Double, HalfAgain };

#ifdef _WIN32
constexpr Growth kPlatformGrowth = Growth::HalfAgain;
#else
constexpr Growth kPlatformGrowth = Growth::Double;
#endif

// The capacity after an append that finds all `capacity` entries in use. No
// overflow: the list never holds 2^31 entries.
constexpr std::size_t grown_capacity(std::size_t capacity, Growth rule) {
  if (rule == Growth::Double) return capacity == 0 ? 1 : 2 * capacity;
  const std::size_t half_again = capacity + capacity / 2;
  return half_again > capacity ? half_again : capacity + 1;
}

// The module's list. clear() keeps the storage, so a call allocates only when
// it appends more candidates than any earlier call did; an append that cannot
// grow raises std::bad_alloc and leaves the list as it was.
class CandidateList {
 public:
  explicit CandidateList(Growth rule = kPlatformGrowth) : rule_(rule) {}

  void clear() { size_ = 0; }
  void emplace_back(float distance, std::uint32_t position) {
    if (size_ < items_.size()) {
      items_[size_++] = {distance, position};
      return;
    }
    // Here size_ == items_.size(): the storage is full when every entry is in use.
    if (size_ == items_.capacity()) items_.reserve(grown_capacity(items_.capacity(), rule_));
    items_.emplace_back(distance, position);
    ++size_;
  }

  // The list holding n entries, its capacity grown by the very steps that n
  // appends to it would take (one allocation instead of several); the caller
  // then writes every entry in place.
  void extend_to(std::size_t n) {
    if (n > items_.size()) {
      std::size_t c = items_.capacity();
      while (c < n) c = grown_capacity(c, rule_);
      if (c != items_.capacity()) items_.reserve(c);
      items_.resize(n);
    }
    size_ = n;
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return items_.capacity(); }
  Candidate* data() { return items_.data(); }
  Candidate& operator[](std::size_t i) { return items_[i]; }
  const Candidate& operator[](std::size_t i) const { return items_[i]; }
  const Candidate* begin() const { return items_.data(); }
  const Candidate* end() const { return items_.data() + size_; }

 private:
  // Every entry ever in use stays constructed, so refilling the list after
  // clear() writes entries rather than constructing them again; size_ of them
  // are the list.
  std::vector<Candidate> items_;
  std::size_t size_ = 0;
  Growth rule_;
};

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
