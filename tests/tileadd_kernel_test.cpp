// The tileadd kernel on plain buffers, on every path: every bit of S and C
// as the literal loop gives it, with no weights, one weight and n weights,
// NaN payloads in S, B and the weights, blocks that overlap and repeat.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/kernel_test.h"
#include "tests/reference.h"
#include "tileadd/tileadd.h"

namespace {

using kerneltest::bits;
using kerneltest::nan_bits;
using kerneltest::Values;

enum class Weights { none, one, each };

struct Case {
  int h_blk, w_blk, n, h_s, w_s;
  Weights weights;
  friend std::string name_of(const Case& c) {
    const char* w = c.weights == Weights::none  ? "NoWeights"
                    : c.weights == Weights::one ? "OneWeight"
                                                : "Weights";
    return std::to_string(c.n) + "Blocks" + std::to_string(c.h_blk) + "x" +
           std::to_string(c.w_blk) + "In" + std::to_string(c.h_s) + "x" + std::to_string(c.w_s) + w;
  }
  friend void PrintTo(const Case& c, std::ostream* os) { *os << name_of(c); }
};

class TileaddKernel : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { tileadd::add_path = dispatch::chosen(); }
};

// Positions drawn from a few, so that blocks overlap and repeat; S starts
// from the special mix (signalling NaNs and -0 included), so that both
// operands of every addition and product take every kind.
TEST_P(TileaddKernel, EveryBitAsTheLiteralLoop) {
  const Case& c = GetParam();
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> row(0, std::min(3, c.h_s - c.h_blk));
  std::uniform_int_distribution<int> col(0, c.w_s - c.w_blk);
  Values r(static_cast<std::size_t>(c.n)), cl(static_cast<std::size_t>(c.n));
  for (int k = 0; k < c.n; ++k) {
    r[static_cast<std::size_t>(k)] = row(rng);
    cl[static_cast<std::size_t>(k)] = col(rng);
  }
  const Values B = kerneltest::nan_mix(static_cast<std::size_t>(c.h_blk) * c.w_blk * c.n, 3);
  const int n_weights = c.weights == Weights::none ? 0 : c.weights == Weights::one ? 1 : c.n;
  const Values w = kerneltest::nan_mix(static_cast<std::size_t>(std::max(n_weights, 1)), 4);
  const std::size_t elements = static_cast<std::size_t>(c.h_s) * c.w_s;
  const Values start = kerneltest::nan_mix(elements, 5);
  const Values cover_start = kerneltest::nan_mix(elements, 6);
  Values want_s = start, want_c = cover_start;
  reference::position_add(B.data(), c.h_blk, c.w_blk, c.n, r.data(), cl.data(), w.data(), n_weights,
                          c.h_s, want_s.data(), want_c.data());
  for (dispatch::Path p : kerneltest::every_path()) {
    tileadd::add_path = p;
    Values s = start, cover = cover_start;
    tileadd::position_add(B.data(), c.h_blk, c.w_blk, c.n, r.data(), cl.data(), w.data(), n_weights,
                          c.h_s, c.w_s, s.data(), cover.data());
    EXPECT_EQ(bits(s), bits(want_s)) << dispatch::name(p);
    EXPECT_EQ(bits(cover), bits(want_c)) << dispatch::name(p);
    Values alone = start;
    tileadd::position_add(B.data(), c.h_blk, c.w_blk, c.n, r.data(), cl.data(), w.data(), n_weights,
                          c.h_s, c.w_s, alone.data(), nullptr);
    EXPECT_EQ(bits(alone), bits(want_s)) << dispatch::name(p) << ", without C";
  }
}

Case with(Case c, Weights w) {
  c.weights = w;
  return c;
}

const Case kShapes[] = {{1, 1, 1, 1, 1, Weights::none},    {2, 2, 5, 4, 4, Weights::none},
                        {3, 2, 9, 6, 5, Weights::none},    {4, 4, 7, 8, 8, Weights::none},
                        {5, 3, 20, 9, 7, Weights::none},   {7, 2, 6, 10, 4, Weights::none},
                        {8, 8, 30, 16, 16, Weights::none}, {11, 5, 9, 14, 9, Weights::none},
                        {17, 3, 12, 20, 6, Weights::none}, {6, 1, 40, 6, 3, Weights::none},
                        {4, 4, 0, 5, 5, Weights::none},    {0, 3, 4, 2, 5, Weights::none}};

std::vector<Case> every_weighting() {
  std::vector<Case> cases;
  for (const Case& c : kShapes)
    for (Weights w : {Weights::none, Weights::one, Weights::each}) cases.push_back(with(c, w));
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Shapes, TileaddKernel, ::testing::ValuesIn(every_weighting()),
                         [](const ::testing::TestParamInfo<Case>& p) { return name_of(p.param); });

// The NaN rule of the product and of the addition after it: S(p) <- S(p) +
// w * B(p), one 11-row block per case (two registers and a tail of 3), each
// with its own weight and on its own column of S. Expected bits written out
// from the rule, not computed; the lanes' independence is the sums' test in
// the tilemerge kernel test, on the same code.
TEST(TileaddNaNRule, FirstNaNOperandQuieted) {
  const double q1 = nan_bits(false, false, 0x1111), q2 = nan_bits(true, false, 0x2222);
  const double s1 = nan_bits(false, true, 0x3333), s2 = nan_bits(true, true, 0x4444);
  const double inf = std::numeric_limits<double>::infinity();
  const double dflt = nan_bits(true, false, 0);  // FFF8000000000000
  struct Rule {
    double s, w, b, want;
  };
  const Rule rules[] = {
      {1.0, q1, q2, q1},                              // w's NaN before b's
      {1.0, s1, q2, nan_bits(false, false, 0x3333)},  // w's, quieted
      {1.0, 2.0, s2, nan_bits(true, false, 0x4444)},  // b's, quieted
      {q2, s1, 3.0, q2},                              // S's before the product's
      {s2, 2.0, 3.0, nan_bits(true, false, 0x4444)},  // S's, quieted
      {1.0, 0.0, inf, dflt},                          // 0 * Inf
      {1.0, -inf, 0.0, dflt},                         // -Inf * 0
      {q1, 0.0, inf, q1},                             // S's before the invalid product
      {inf, -1.0, inf, dflt},                         // Inf + -Inf
      {-0.0, -1.0, 0.0, -0.0},                        // -0 + -0
      {2.0, 0.5, 3.0, 3.5},
  };
  constexpr int kRows = 11, kRules = sizeof rules / sizeof rules[0];
  const Values r(kRules, 0.0);
  Values c(kRules), w(kRules);
  Values start(static_cast<std::size_t>(kRows) * kRules), B(start.size()), want(start.size());
  for (int k = 0; k < kRules; ++k) {
    c[static_cast<std::size_t>(k)] = k;
    w[static_cast<std::size_t>(k)] = rules[k].w;
    for (int q = 0; q < kRows; ++q) {
      const std::size_t e = static_cast<std::size_t>(q + kRows * k);
      start[e] = rules[k].s;
      B[e] = rules[k].b;
      want[e] = rules[k].want;
    }
  }
  for (dispatch::Path p : kerneltest::every_path()) {
    tileadd::add_path = p;
    Values S = start;
    tileadd::position_add(B.data(), kRows, 1, kRules, r.data(), c.data(), w.data(), kRules, kRows,
                          kRules, S.data(), nullptr);
    EXPECT_EQ(bits(S), bits(want)) << dispatch::name(p);
  }
  tileadd::add_path = dispatch::chosen();
}

TEST(TileaddPath, ChosenAtLoad) {
  kerneltest::expect_chosen_at_load(tileadd::add_path);
}

}  // namespace
