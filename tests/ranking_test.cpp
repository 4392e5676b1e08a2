// The partial ranking: the order it gives among equal and NaN distances is
// part of what callers receive, so it is checked case by case.
#include "ranking/ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr float kNaN = NAN;

ranking::CandidateList entries(const std::vector<float>& distances) {
  ranking::CandidateList list;
  for (std::size_t e = 0; e < distances.size(); ++e)
    list.emplace_back(distances[e], static_cast<std::uint32_t>(e));
  return list;
}

// The chosen entries, by entry number, in ranked order.
std::vector<std::uint32_t> ranked(const std::vector<float>& distances, std::int32_t request) {
  ranking::CandidateList list = entries(distances);
  const std::int32_t n = ranking::rank_candidates(list, request);
  std::vector<std::uint32_t> out;
  for (std::int32_t r = 0; r < n; ++r) out.push_back(list[r].second);
  return out;
}

struct Case {
  const char* what;
  std::vector<float> distances;
  std::int32_t request;
  std::vector<std::uint32_t> expected;
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.what;
}

class RankingTable : public ::testing::TestWithParam<Case> {};

TEST_P(RankingTable, ChoosesAndOrdersAsTheHeapStepsGive) {
  const Case& c = GetParam();
  EXPECT_EQ(ranked(c.distances, c.request), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RankingTable,
    ::testing::Values(
        Case{"no candidates, request 0", {}, 0, {}}, Case{"no candidates, request 5", {}, 5, {}},
        Case{"request 0", {3, 1, 2}, 0, {}}, Case{"request above count", {2, 0, 1}, 7, {1, 2, 0}},
        Case{"distinct 4 3 2 1", {4, 3, 2, 1}, 4, {3, 2, 1, 0}},
        Case{"three equal", {5, 5, 5}, 3, {0, 1, 2}},
        Case{"four equal", {5, 5, 5, 5}, 4, {1, 3, 0, 2}},
        Case{"five equal", {5, 5, 5, 5, 5}, 5, {3, 4, 1, 0, 2}},
        Case{"eight equal", {5, 5, 5, 5, 5, 5, 5, 5}, 8, {7, 4, 1, 3, 5, 0, 2, 6}},
        Case{"3 1 2 1 3 1, request 2", {3, 1, 2, 1, 3, 1}, 2, {3, 1}},
        Case{"3 1 2 1 3 1, request 3", {3, 1, 2, 1, 3, 1}, 3, {5, 1, 3}},
        Case{"3 1 2 1 3 1, request 6", {3, 1, 2, 1, 3, 1}, 6, {3, 1, 5, 2, 0, 4}},
        Case{"1 1, request 1", {1, 1}, 1, {0}}, Case{"NaN 1 0, request 1", {kNaN, 1, 0}, 1, {0}},
        Case{"1 NaN 0, request 1", {1, kNaN, 0}, 1, {2}},
        Case{"1 NaN 0, request 3", {1, kNaN, 0}, 3, {2, 1, 0}},
        Case{"four NaN", {kNaN, kNaN, kNaN, kNaN}, 4, {1, 3, 0, 2}},
        Case{"-0 equals +0", {0.0f, -0.0f, 0.0f, -0.0f}, 4, {1, 3, 0, 2}},
        Case{"negative request counts as 0", {1, 2}, -3, {}}));

TEST(Ranking, ClampedCountIsTheResult) {
  ranking::CandidateList list = entries({1, 2, 3});
  EXPECT_EQ(ranking::rank_candidates(list, 2), 2);
  EXPECT_EQ(ranking::rank_candidates(list, 3), 3);
  EXPECT_EQ(ranking::rank_candidates(list, INT32_MAX), 3);
  ranking::CandidateList empty;
  EXPECT_EQ(ranking::rank_candidates(empty, 4), 0);
}

TEST(Ranking, ComparaisonFirstLooksAtDistancesOnly) {
  EXPECT_TRUE(ranking::ComparaisonFirst({1.0f, 9}, {2.0f, 0}));
  EXPECT_FALSE(ranking::ComparaisonFirst({2.0f, 0}, {2.0f, 9}));
  EXPECT_FALSE(ranking::ComparaisonFirst({-0.0f, 0}, {0.0f, 1}));
  EXPECT_FALSE(ranking::ComparaisonFirst({kNaN, 0}, {1.0f, 1}));
  EXPECT_FALSE(ranking::ComparaisonFirst({1.0f, 0}, {kNaN, 1}));
}

// With distinct distances the result must be the n smallest in increasing
// order, whatever the heap does: checked against a full sort.
TEST(Ranking, DistinctDistancesMatchAFullSort) {
  std::mt19937 rng(20261221);
  for (int count : {1, 2, 3, 7, 16, 33, 100, 257}) {
    std::vector<float> d(count);
    std::iota(d.begin(), d.end(), 0.0f);
    std::shuffle(d.begin(), d.end(), rng);
    std::vector<std::uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](auto a, auto b) { return d[a] < d[b]; });
    for (int request : {0, 1, 2, count / 2, count - 1, count, count + 5}) {
      if (request < 0) continue;
      const std::size_t n = std::min(request, count);
      const std::vector<std::uint32_t> expected(order.begin(), order.begin() + n);
      EXPECT_EQ(ranked(d, request), expected) << "count " << count << ", request " << request;
    }
  }
}

// The heap steps as written, one comparison per entry in the selection pass:
// the order they give among equal and NaN distances is the reference.
std::vector<ranking::Candidate> literal_rank(std::vector<ranking::Candidate> L, std::int32_t& n) {
  const auto count = static_cast<std::ptrdiff_t>(L.size());
  const auto less = [](const ranking::Candidate& x, const ranking::Candidate& y) {
    return x.first < y.first;
  };
  const auto sift = [&](std::ptrdiff_t h, std::ptrdiff_t len, ranking::Candidate v) {
    const std::ptrdiff_t top = h;
    std::ptrdiff_t k = 2 * h + 2;
    for (; k < len; k = 2 * h + 2) {
      if (less(L[k], L[k - 1])) k = k - 1;
      L[h] = L[k];
      h = k;
    }
    if (k == len) {
      L[h] = L[len - 1];
      h = len - 1;
    }
    for (; h > top && less(L[(h - 1) / 2], v); h = (h - 1) / 2) L[h] = L[(h - 1) / 2];
    L[h] = v;
  };
  n = std::max(0, std::min<std::int32_t>(n, static_cast<std::int32_t>(count)));
  if (n >= 2)
    for (std::ptrdiff_t p = (n - 2) / 2; p >= 0; --p) sift(p, n, L[p]);
  for (std::ptrdiff_t i = n; n >= 1 && i < count; ++i) {
    if (less(L[i], L[0])) {
      const ranking::Candidate v = L[i];
      L[i] = L[0];
      sift(0, n, v);
    }
  }
  for (std::ptrdiff_t m = n; m >= 2; --m) {
    const ranking::Candidate v = L[m - 1];
    L[m - 1] = L[0];
    sift(0, m - 1, v);
  }
  return L;
}

// Long lists of few distinct values, NaN and zeros of both signs, at every
// length around the four-entry groups the selection pass tests at once: the
// whole list, not just the chosen part, as the literal steps leave it.
TEST(Ranking, LongTieHeavyListsFollowTheLiteralSteps) {
  std::mt19937 rng(20261222);
  const float values[] = {1, 2, 3, kNaN, 0.0f, -0.0f, 0.5f};
  std::uniform_int_distribution<int> pick(0, 6);
  for (int count = 0; count <= 70; ++count) {
    for (std::int32_t request : {1, 2, 3, 5, 8, 16, 100}) {
      std::vector<float> d(static_cast<std::size_t>(count));
      for (float& x : d) x = values[pick(rng)];
      ranking::CandidateList list = entries(d);
      std::vector<ranking::Candidate> want(list.begin(), list.end());
      std::int32_t n = request;
      want = literal_rank(want, n);
      EXPECT_EQ(ranking::rank_candidates(list, request), n);
      std::vector<std::uint32_t> got_positions, want_positions;
      for (const auto& c : list) got_positions.push_back(c.second);
      for (const auto& c : want) want_positions.push_back(c.second);
      EXPECT_EQ(got_positions, want_positions) << "count " << count << ", request " << request;
    }
  }
}

// The chosen set is always a permutation of the list: nothing lost or doubled.
TEST(Ranking, KeepsEveryCandidate) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> small(0, 3);
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<float> d(1 + trial);
    for (float& x : d) x = static_cast<float>(small(rng));
    ranking::CandidateList list = entries(d);
    ranking::rank_candidates(list, trial / 2);
    std::vector<std::uint32_t> seen;
    for (const auto& c : list) seen.push_back(c.second);
    std::sort(seen.begin(), seen.end());
    std::vector<std::uint32_t> all(d.size());
    std::iota(all.begin(), all.end(), 0u);
    EXPECT_EQ(seen, all);
  }
}

// The list's capacity after each append: doubling from one entry, or by half
// of itself and at least by one (1, 2, 3, 4, 6, 9, 13, 19, 28, ...).
struct GrowthCase {
  const char* name;
  ranking::Growth rule;
  std::vector<std::size_t> capacities;  // after appends 1, 2, 3, ...
};

void PrintTo(const GrowthCase& c, std::ostream* os) {
  *os << c.name;
}

class ListGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(ListGrowth, CapacityAfterEachAppend) {
  const GrowthCase& c = GetParam();
  ranking::CandidateList list(c.rule);
  EXPECT_EQ(list.capacity(), 0u);
  std::vector<std::size_t> seen;
  for (std::size_t k = 0; k < c.capacities.size(); ++k) {
    list.emplace_back(static_cast<float>(k), static_cast<std::uint32_t>(k));
    seen.push_back(list.capacity());
  }
  EXPECT_EQ(seen, c.capacities);
  for (std::size_t k = 0; k < list.size(); ++k) EXPECT_EQ(list[k].second, k);
}

// Extended at once to n entries, from empty or from a call that left storage
// behind, the list has the capacity that n appends would leave.
TEST_P(ListGrowth, ExtendingEndsAtTheCapacityOfAppends) {
  const GrowthCase& c = GetParam();
  for (std::size_t earlier : {std::size_t{0}, std::size_t{5}, std::size_t{40}}) {
    for (std::size_t n = 0; n <= 100; ++n) {
      ranking::CandidateList appended(c.rule), extended(c.rule);
      for (std::size_t k = 0; k < earlier; ++k) {
        appended.emplace_back(0.0f, 0);
        extended.emplace_back(0.0f, 0);
      }
      appended.clear();
      extended.clear();
      for (std::size_t k = 0; k < n; ++k) appended.emplace_back(0.0f, 0);
      extended.extend_to(n);
      EXPECT_EQ(extended.size(), n);
      EXPECT_EQ(extended.capacity(), appended.capacity()) << n << " after " << earlier;
    }
  }
}

// Emptied for the next call, the list keeps its storage: appending as many
// candidates again allocates nothing.
TEST_P(ListGrowth, ClearKeepsTheStorage) {
  ranking::CandidateList list(GetParam().rule);
  for (std::uint32_t k = 0; k < 100; ++k) list.emplace_back(1.0f, k);
  const std::size_t capacity = list.capacity();
  const ranking::Candidate* storage = list.data();
  list.clear();
  EXPECT_EQ(list.size(), 0u);
  for (std::uint32_t k = 0; k < 100; ++k) list.emplace_back(2.0f, k);
  EXPECT_EQ(list.capacity(), capacity);
  EXPECT_EQ(list.data(), storage);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ListGrowth,
    ::testing::Values(
        GrowthCase{"Double", ranking::Growth::Double, {1, 2, 4, 4, 8, 8, 8, 8, 16, 16}},
        GrowthCase{"HalfAgain",
                   ranking::Growth::HalfAgain,
                   {1, 2, 3, 4, 6, 6, 9, 9, 9, 13, 13, 13, 13, 19, 19, 19, 19, 19, 19, 28}}),
    [](const ::testing::TestParamInfo<GrowthCase>& c) { return c.param.name; });

TEST(ListGrowth, EachPlatformHasItsRule) {
#ifdef _WIN32
  EXPECT_EQ(ranking::kPlatformGrowth, ranking::Growth::HalfAgain);
#else
  EXPECT_EQ(ranking::kPlatformGrowth, ranking::Growth::Double);
#endif
  EXPECT_EQ(ranking::grown_capacity(1000, ranking::Growth::HalfAgain), 1500u);
  EXPECT_EQ(ranking::grown_capacity(1000, ranking::Growth::Double), 2000u);
}

}  // namespace
