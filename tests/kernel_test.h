// Shared by the kernel tests, which build a kernel on plain buffers and run
// every scoring path this processor has against the plain one.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dispatch/path.h"
#include "ranking/ranking.h"
#include "tests/reference.h"

namespace kerneltest {

using Values = std::vector<double>;

// The paths to compare with the plain one; under PATCHMEX_FORCE_SCALAR the
// modules would take none of them, but the kernels can still be driven here.
inline std::vector<dispatch::Path> fast_paths() {
  std::vector<dispatch::Path> paths;
  if (dispatch::available(dispatch::Path::avx2)) paths.push_back(dispatch::Path::avx2);
  return paths;
}

// Every path this process can run, the plain one first.
inline std::vector<dispatch::Path> every_path() {
  std::vector<dispatch::Path> paths = {dispatch::Path::plain};
  for (dispatch::Path p : fast_paths()) paths.push_back(p);
  return paths;
}

// A NaN of either sign, quiet or signalling, with its own payload (below
// 2^51; a signalling NaN needs one that is not 0).
inline double nan_bits(bool negative, bool signalling, std::uint64_t payload) {
  const std::uint64_t b = (negative ? 0xFFF0000000000000u : 0x7FF0000000000000u) |
                          (signalling ? 0 : 0x0008000000000000u) | payload;
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

// Random values of which about half are special: NaNs of both signs, quiet
// and signalling, each with a payload of its own; signed zeros, infinities
// (so that Inf - Inf and 0 * Inf occur), subnormals, 1e300; the rest small
// integers and random values.
inline Values nan_mix(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, 15);
  std::uniform_int_distribution<std::uint64_t> payload(1, (std::uint64_t{1} << 51) - 1);
  std::uniform_real_distribution<double> value(-100.0, 100.0);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  Values out(n);
  for (double& x : out) {
    switch (pick(rng)) {
      case 0:
      case 1:
        x = nan_bits(pick(rng) < 8, false, payload(rng));
        break;
      case 2:
      case 3:
        x = nan_bits(pick(rng) < 8, true, payload(rng));
        break;
      case 4:
        x = pick(rng) < 8 ? 0.0 : -0.0;
        break;
      case 5:
      case 6:
        x = pick(rng) < 8 ? kInf : -kInf;
        break;
      case 7:
        x = (pick(rng) < 8 ? 1 : -1) * std::numeric_limits<double>::denorm_min() * pick(rng);
        break;
      case 8:
        x = pick(rng) < 8 ? 1e300 : -1e300;
        break;
      case 9:
      case 10:
      case 11:
        x = pick(rng) % 4;
        break;
      default:
        x = value(rng);
    }
  }
  return out;
}

enum class Data { random, ties, special };

inline const char* name(Data d) {
  switch (d) {
    case Data::random:
      return "Random";
    case Data::ties:
      return "Ties";
    case Data::special:
      return "Special";
  }
  return "";
}

// Random values; or a few small integers, so most distances tie; or random
// values among NaN, signed zeros, infinities, subnormals and 1e300 (whose
// square overflows).
inline Values values(std::size_t n, Data kind, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> value(-100.0, 100.0);
  std::uniform_int_distribution<int> pick(0, 15);
  const double specials[] = {std::numeric_limits<double>::quiet_NaN(),
                             0.0,
                             -0.0,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::denorm_min(),
                             -3 * std::numeric_limits<double>::denorm_min(),
                             1e300,
                             -1e300};
  Values out(n);
  for (double& x : out) {
    if (kind == Data::ties)
      x = pick(rng) % 3;
    else if (kind == Data::special && pick(rng) < 5)
      x = specials[pick(rng) % 9];
    else
      x = value(rng);
  }
  return out;
}

// Row-major values of a 1 x 8 block whose distance to a zero block is 0.125f
// only when each square is rounded before it is added: the squares of
// 1 + 2^-27 and then 2^-13 bring the sum to ties of double, then of float,
// rounding. A fused multiply-add gives 0.125f + 2^-26.
inline Values rounded_squares_block() {
  const double a = std::ldexp(1.0, -27), c = std::ldexp(1.0, -13);
  return {a, a, 1 + a, c, c, c, 0, 0};
}
constexpr float kRoundedSquaresDistance = 0.125f;

// Equal distances and positions, entry by entry, NaNs compared as one pattern.
inline ::testing::AssertionResult same_candidates(const ranking::CandidateList& got,
                                                  const ranking::CandidateList& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " candidates, want " << want.size();
  for (std::size_t k = 0; k < got.size(); ++k) {
    if (reference::distance_bits(got[k].first) != reference::distance_bits(want[k].first) ||
        got[k].second != want[k].second)
      return ::testing::AssertionFailure()
             << "candidate " << k << " is (" << got[k].first << ", " << got[k].second << "), want ("
             << want[k].first << ", " << want[k].second << ")";
  }
  return ::testing::AssertionSuccess();
}

// Compares every fast path's candidates with the plain path's, and returns
// the plain ones. K gives candidates(path) for one fixed input.
template <class K>
ranking::CandidateList expect_paths_agree(const K& kernel) {
  const ranking::CandidateList plain = kernel.candidates(dispatch::Path::plain);
  for (dispatch::Path p : fast_paths())
    EXPECT_TRUE(same_candidates(kernel.candidates(p), plain)) << dispatch::name(p);
  return plain;
}

// A module's path, set when it was loaded: the plain one when forced, AVX2
// otherwise where the processor has it.
inline void expect_chosen_at_load(dispatch::Path loaded) {
  EXPECT_EQ(loaded, dispatch::chosen());
  if (dispatch::plain_forced()) {
    EXPECT_EQ(loaded, dispatch::Path::plain);
  }
}

// Bit patterns of doubles, for outputs copied bit for bit.
inline std::vector<std::uint64_t> bits(const Values& v) {
  std::vector<std::uint64_t> b(v.size());
  if (!v.empty()) std::memcpy(b.data(), v.data(), v.size() * sizeof(double));
  return b;
}

}  // namespace kerneltest
