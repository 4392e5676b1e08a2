// The simscan kernel on plain buffers: the plain path against the literal
// distances, every other path against the plain one, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "simscan/simscan.h"
#include "tests/kernel_test.h"
#include "tests/reference.h"

namespace {

using kerneltest::Data;
using kerneltest::Values;

// A block and a window given by the counts of row and column offsets at which
// the block fits; the AVX2 path takes 4 row offsets per register and 8, 4 or 1
// column offsets at once, so the table crosses those boundaries.
struct Size {
  int h_blk, w_blk, rows, cols;
  int h_win() const { return h_blk + rows - 1; }
  int w_win() const { return w_blk + cols - 1; }
};

using Case = std::tuple<Size, Data>;

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  const Size& z = std::get<0>(info.param);
  return "Block" + std::to_string(z.h_blk) + "x" + std::to_string(z.w_blk) + "Offsets" +
         std::to_string(z.rows) + "x" + std::to_string(z.cols) +
         kerneltest::name(std::get<1>(info.param));
}

// The kernel's inputs, kept alive while it runs on them.
struct Scan {
  Size z;
  Values ref, win;

  explicit Scan(const Case& c)
      : z(std::get<0>(c)),
        ref(kerneltest::values(static_cast<std::size_t>(z.h_blk * z.w_blk), std::get<1>(c), 1)),
        win(kerneltest::values(static_cast<std::size_t>(z.h_win() * z.w_win()), std::get<1>(c),
                               2)) {}

  void set(dispatch::Path path) const {
    simscan::scoring_path = path;
    simscan::h_blk = z.h_blk;
    simscan::w_blk = z.w_blk;
    simscan::ref_blk = ref.data();
    simscan::h_win = z.h_win();
    simscan::w_win = z.w_win();
    simscan::search_window = win.data();
  }

  ranking::CandidateList candidates(dispatch::Path path) const {
    set(path);
    simscan::score_positions();
    return simscan::patch_dist;
  }

  struct Outputs {
    Values blocks, idx_r, idx_c;
  };
  Outputs run(dispatch::Path path, int n2) const {
    set(path);
    simscan::N2 = n2;
    simscan::block_matching();
    const auto n = static_cast<std::size_t>(simscan::N2);
    Outputs o{Values(n * static_cast<std::size_t>(z.h_blk * z.w_blk), -1.0), Values(n, -1.0),
              Values(n, -1.0)};
    simscan::array3D = o.blocks.data();
    simscan::idx_r = o.idx_r.data();
    simscan::idx_c = o.idx_c.data();
    simscan::outputArray();
    return o;
  }
};

class SimscanKernel : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { simscan::scoring_path = dispatch::chosen(); }
};

// Candidates in entry order: row offsets outer, column offsets inner.
TEST_P(SimscanKernel, PlainPathGivesTheLiteralDistances) {
  const Scan s(GetParam());
  const std::vector<float> d = reference::window_distances(s.ref.data(), s.z.h_blk, s.z.w_blk,
                                                           s.win.data(), s.z.h_win(), s.z.w_win());
  ranking::CandidateList want;
  for (int i = 0; i < s.z.rows; ++i)
    for (int j = 0; j < s.z.cols; ++j)
      want.emplace_back(d[static_cast<std::size_t>(i * s.z.cols + j)],
                        static_cast<std::uint32_t>(i + j * s.z.h_win()));
  EXPECT_TRUE(kerneltest::same_candidates(s.candidates(dispatch::Path::plain), want));
}

TEST_P(SimscanKernel, EveryPathGivesThePlainCandidates) {
  const Scan s(GetParam());
  kerneltest::expect_paths_agree(s);
}

TEST_P(SimscanKernel, EveryPathGivesThePlainOutputs) {
  const Scan s(GetParam());
  for (int n2 : {1, 7, s.z.rows * s.z.cols}) {
    const Scan::Outputs plain = s.run(dispatch::Path::plain, n2);
    for (dispatch::Path p : kerneltest::fast_paths()) {
      const Scan::Outputs o = s.run(p, n2);
      EXPECT_EQ(kerneltest::bits(o.blocks), kerneltest::bits(plain.blocks)) << dispatch::name(p);
      EXPECT_EQ(o.idx_r, plain.idx_r) << dispatch::name(p) << ", N2 = " << n2;
      EXPECT_EQ(o.idx_c, plain.idx_c) << dispatch::name(p) << ", N2 = " << n2;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SimscanKernel,
    ::testing::Combine(::testing::Values(Size{1, 1, 1, 1}, Size{2, 3, 3, 3}, Size{3, 2, 4, 4},
                                         Size{4, 4, 5, 5}, Size{1, 1, 7, 7}, Size{2, 2, 8, 8},
                                         Size{3, 3, 9, 9}, Size{8, 8, 4, 9}, Size{5, 1, 9, 4},
                                         Size{1, 6, 5, 17}, Size{4, 4, 13, 12}, Size{2, 5, 17, 3},
                                         Size{7, 3, 3, 16}, Size{3, 3, 9, 3}, Size{1, 2, 4, 1},
                                         Size{2, 2, 5, 2},
                                         // Columns 4 KiB apart, scored down each column:
                                         // 16 row offsets at a time, then the rest by 4.
                                         Size{8, 8, 505, 3}, Size{5, 5, 508, 2},
                                         Size{2, 3, 1023, 4}, Size{3, 1, 510, 1},
                                         // Blocks without elements: every distance NaN.
                                         Size{0, 2, 5, 3}, Size{3, 0, 4, 9}),
                       ::testing::Values(Data::random, Data::ties, Data::special)),
    case_name);

// Each row of the window starts with the block of kerneltest, so the 4 row
// offsets of one register and the first of 8 column offsets see it.
TEST(SimscanKernelRounding, SquaresAreRoundedBeforeTheAdd) {
  const Values block = kerneltest::rounded_squares_block();
  const int h_win = 4, w_win = 15;
  Values win(static_cast<std::size_t>(h_win * w_win), 0.0);
  for (int i = 0; i < h_win; ++i)
    for (int l = 0; l < 8; ++l) win[static_cast<std::size_t>(i + l * h_win)] = block[l];
  const Values ref(8, 0.0);
  Size z{1, 8, h_win, 8};
  Scan s(Case{z, Data::random});
  s.ref = ref;
  s.win = win;
  const ranking::CandidateList plain = kerneltest::expect_paths_agree(s);
  for (int i = 0; i < h_win; ++i)
    EXPECT_EQ(plain[static_cast<std::size_t>(i * 8)].first, kerneltest::kRoundedSquaresDistance);
  simscan::scoring_path = dispatch::chosen();
}

// Block (column-major) 5*2^-29, 1, 2^-27, 2^-12 against zeros: added row by
// row, the two small squares meet first and survive, and the mean rounds up
// to 0.25f + 2^-25; in memory order each is lost against 1 and the mean, an
// exact float midpoint, rounds to 0.25f.
TEST(SimscanKernelRounding, SquaresAreAddedRowByRow) {
  const Values block = {5 * std::ldexp(1.0, -29), 1.0, std::ldexp(1.0, -27), std::ldexp(1.0, -12)};
  Size z{2, 2, 4, 8};
  Scan s(Case{z, Data::ties});
  s.ref.assign(4, 0.0);
  for (int l = 0; l < 2; ++l)
    for (int k = 0; k < 2; ++k)
      s.win[static_cast<std::size_t>(k + l * z.h_win())] =
          block[static_cast<std::size_t>(k + 2 * l)];
  const ranking::CandidateList plain = kerneltest::expect_paths_agree(s);
  EXPECT_EQ(plain[0].first, 0.25f + std::ldexp(1.0f, -25));
  simscan::scoring_path = dispatch::chosen();
}

// The process takes the plain path when told to, and AVX2 otherwise where
// the processor has it.
TEST(SimscanPath, ChosenAtLoad) {
  kerneltest::expect_chosen_at_load(simscan::scoring_path);
}

}  // namespace
