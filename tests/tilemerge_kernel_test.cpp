// The tilemerge kernel on plain buffers, on every path: every bit of S and C
// as the literal loop gives it, NaN payloads included, over grids whose block
// columns cross the four lanes of a register, overlapping blocks and steps.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/kernel_test.h"
#include "tests/reference.h"
#include "tilemerge/tilemerge.h"

namespace {

using kerneltest::bits;
using kerneltest::nan_bits;
using kerneltest::Values;

struct Box {
  int h, w, d;
};

struct Case {
  Box s, blk, step;
  friend std::string name_of(const Case& c) {
    const auto box = [](Box b) {
      return std::to_string(b.h) + "x" + std::to_string(b.w) + "x" + std::to_string(b.d);
    };
    return "Block" + box(c.blk) + "In" + box(c.s) + "Step" + box(c.step);
  }
  friend void PrintTo(const Case& c, std::ostream* os) { *os << name_of(c); }
};

std::size_t grid_values(int s, int blk, int step) {
  return static_cast<std::size_t>((s - blk) / step + 1);
}

class TilemergeKernel : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { tilemerge::merge_path = dispatch::chosen(); }
};

// S starts from values of the same mix (signalling NaNs and -0 included, which
// no sum from +0 could leave there), so that both operands of every addition
// take every kind; each path gives the literal loop's bits, with and without C.
TEST_P(TilemergeKernel, EveryBitAsTheLiteralLoop) {
  const Case& c = GetParam();
  const std::size_t elements = static_cast<std::size_t>(c.s.h) * c.s.w * c.s.d;
  const std::size_t columns = grid_values(c.s.h, c.blk.h, c.step.h) *
                              grid_values(c.s.w, c.blk.w, c.step.w) *
                              grid_values(c.s.d, c.blk.d, c.step.d);
  const Values T =
      kerneltest::nan_mix(static_cast<std::size_t>(c.blk.h) * c.blk.w * c.blk.d * columns, 7);
  const Values start = kerneltest::nan_mix(elements, 8);
  Values want_s = start, want_c(elements, 0.0);
  reference::grid_merge(T.data(), c.s.h, c.s.w, c.s.d, c.blk.h, c.blk.w, c.blk.d, c.step.h,
                        c.step.w, c.step.d, want_s.data(), want_c.data());
  for (dispatch::Path p : kerneltest::every_path()) {
    tilemerge::merge_path = p;
    Values s = start, cover(elements, 0.0);
    tilemerge::grid_merge(T.data(), c.s.h, c.s.w, c.s.d, c.blk.h, c.blk.w, c.blk.d, c.step.h,
                          c.step.w, c.step.d, s.data(), cover.data());
    EXPECT_EQ(bits(s), bits(want_s)) << dispatch::name(p);
    EXPECT_EQ(bits(cover), bits(want_c)) << dispatch::name(p);
    Values alone = start;
    tilemerge::grid_merge(T.data(), c.s.h, c.s.w, c.s.d, c.blk.h, c.blk.w, c.blk.d, c.step.h,
                          c.step.w, c.step.d, alone.data(), nullptr);
    EXPECT_EQ(bits(alone), bits(want_s)) << dispatch::name(p) << ", without C";
  }
}

// Block heights below, at and past the four lanes, with tails of 1 to 3;
// steps below the block (overlaps), equal and beyond it; 3-D grids.
INSTANTIATE_TEST_SUITE_P(
    Grids, TilemergeKernel,
    ::testing::Values(
        Case{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, Case{{3, 3, 1}, {2, 2, 1}, {1, 1, 1}},
        Case{{7, 5, 1}, {3, 2, 1}, {1, 1, 1}}, Case{{9, 6, 1}, {4, 3, 1}, {1, 1, 1}},
        Case{{12, 7, 1}, {5, 2, 1}, {2, 3, 1}}, Case{{16, 9, 1}, {8, 8, 1}, {1, 1, 1}},
        Case{{20, 5, 1}, {7, 1, 1}, {3, 2, 1}}, Case{{23, 4, 1}, {11, 3, 1}, {5, 1, 1}},
        Case{{40, 3, 1}, {17, 2, 1}, {4, 1, 1}}, Case{{9, 9, 1}, {4, 4, 1}, {4, 4, 1}},
        Case{{10, 10, 1}, {4, 4, 1}, {7, 9, 1}}, Case{{8, 6, 5}, {5, 2, 3}, {1, 2, 1}},
        Case{{6, 5, 4}, {4, 3, 2}, {2, 1, 2}}, Case{{5, 4, 6}, {1, 1, 6}, {1, 1, 1}}),
    [](const ::testing::TestParamInfo<Case>& p) { return name_of(p.param); });

// Where blocks overlap along the rows, the AVX2 path adds S four rows at a
// time, lanes outside a block masked: every block height at step 1 over one
// to twelve grid rows (groups at the top, the middle and the bottom of a run, a
// tail of rows), one column of blocks or two (T's first and last runs), steps
// of 2 with an uncovered last row, 3-D grids with a slice step, and a row
// step near 2^31 (one grid row), which choosing the path must not overflow.
std::vector<Case> overlapping_cases() {
  std::vector<Case> cases;
  for (int h_blk = 1; h_blk <= 9; ++h_blk)
    for (int h_grid = 1; h_grid <= 12; ++h_grid)
      for (int w_blk = 1; w_blk <= 2; ++w_blk)
        cases.push_back({{h_blk + h_grid - 1, w_blk + 1, 1}, {h_blk, w_blk, 1}, {1, 1, 1}});
  for (const Case& c :
       {Case{{15, 3, 1}, {8, 2, 1}, {2, 1, 1}}, Case{{21, 4, 1}, {9, 3, 1}, {2, 1, 1}},
        Case{{40, 6, 1}, {8, 4, 1}, {1, 1, 1}}, Case{{37, 5, 1}, {9, 5, 1}, {2, 2, 1}},
        Case{{9, 4, 5}, {6, 2, 2}, {1, 1, 2}}, Case{{12, 3, 4}, {8, 3, 3}, {2, 1, 1}},
        Case{{11, 2, 7}, {4, 1, 3}, {1, 1, 2}}, Case{{5, 2, 1}, {5, 1, 1}, {2147483647, 1, 1}}})
    cases.push_back(c);
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Overlapping, TilemergeKernel, ::testing::ValuesIn(overlapping_cases()),
                         [](const ::testing::TestParamInfo<Case>& p) { return name_of(p.param); });

// Lanes outside a block are left as they are: -0 in S stays -0 where every
// addition is of -0 (adding +0 would make it +0), and the signalling NaNs at
// the first and last row of every run of T reach only the rows they belong to,
// quieted. S starts at -0 everywhere; expected bits from the literal loop, and
// for T all -0, written out.
TEST(TilemergeMaskedLanes, NeitherZeroSignNorNeighbouringNaN) {
  for (int h_blk = 1; h_blk <= 9; ++h_blk)
    for (int h_grid = 1; h_grid <= 12; ++h_grid) {
      const int h_s = h_blk + h_grid - 1, w_s = 3, w_blk = 2;
      const std::size_t elements = static_cast<std::size_t>(h_s) * w_s;
      const std::size_t runs = static_cast<std::size_t>(w_blk) * h_grid * (w_s - w_blk + 1);
      const Values zeros(runs * static_cast<std::size_t>(h_blk), -0.0);
      Values ends = zeros;
      for (std::size_t run = 0; run < runs; ++run) {
        ends[run * static_cast<std::size_t>(h_blk)] = nan_bits(false, true, 0x100 + run);
        ends[(run + 1) * static_cast<std::size_t>(h_blk) - 1] = nan_bits(true, true, 0x200 + run);
      }
      Values want_ends(elements, -0.0);
      reference::grid_merge(ends.data(), h_s, w_s, 1, h_blk, w_blk, 1, 1, 1, 1, want_ends.data(),
                            nullptr);
      for (dispatch::Path p : kerneltest::every_path()) {
        tilemerge::merge_path = p;
        Values s(elements, -0.0);
        tilemerge::grid_merge(zeros.data(), h_s, w_s, 1, h_blk, w_blk, 1, 1, 1, 1, s.data(),
                              nullptr);
        EXPECT_EQ(bits(s), bits(Values(elements, -0.0)))
            << dispatch::name(p) << ", block " << h_blk << ", grid rows " << h_grid;
        Values e(elements, -0.0);
        tilemerge::grid_merge(ends.data(), h_s, w_s, 1, h_blk, w_blk, 1, 1, 1, 1, e.data(),
                              nullptr);
        EXPECT_EQ(bits(e), bits(want_ends))
            << dispatch::name(p) << ", block " << h_blk << ", grid rows " << h_grid;
      }
    }
  tilemerge::merge_path = dispatch::chosen();
}

// The NaN rule lane by lane: one block of 11 rows, all of S (two registers
// and a tail of 3), each row one case of S(p) + T(p), the cases cycling so
// that each lands in every lane and in the tail. Expected bits written out
// from the rule, not computed.
TEST(TilemergeNaNRule, FirstNaNOperandQuieted) {
  const double q1 = nan_bits(false, false, 0x1234), q2 = nan_bits(true, false, 0x5678);
  const double s1 = nan_bits(false, true, 0x9abc), s2 = nan_bits(true, true, 0xdef0);
  const double inf = std::numeric_limits<double>::infinity();
  const double dflt = nan_bits(true, false, 0);  // FFF8000000000000
  struct Rule {
    double s, v, want;
  };
  const Rule rules[] = {
      {q1, q2, q1},
      {q2, s1, q2},
      {s1, q2, nan_bits(false, false, 0x9abc)},
      {s2, s1, nan_bits(true, false, 0xdef0)},
      {1.5, s2, nan_bits(true, false, 0xdef0)},
      {-0.0, q2, q2},
      {inf, -inf, dflt},
      {-inf, inf, dflt},
      {inf, inf, inf},
      {-0.0, -0.0, -0.0},
      {-0.0, 0.0, 0.0},
  };
  constexpr int kRows = 11, kRules = sizeof rules / sizeof rules[0];
  for (dispatch::Path p : kerneltest::every_path()) {
    tilemerge::merge_path = p;
    for (int shift = 0; shift < kRules; ++shift) {
      Values S(kRows), T(kRows), want(kRows);
      for (int r = 0; r < kRows; ++r) {
        const Rule& rule = rules[(r + shift) % kRules];
        S[static_cast<std::size_t>(r)] = rule.s;
        T[static_cast<std::size_t>(r)] = rule.v;
        want[static_cast<std::size_t>(r)] = rule.want;
      }
      tilemerge::grid_merge(T.data(), kRows, 1, 1, kRows, 1, 1, 1, 1, 1, S.data(), nullptr);
      EXPECT_EQ(bits(S), bits(want)) << dispatch::name(p) << ", shift " << shift;
    }
  }
  tilemerge::merge_path = dispatch::chosen();
}

TEST(TilemergePath, ChosenAtLoad) {
  kerneltest::expect_chosen_at_load(tilemerge::merge_path);
}

}  // namespace
