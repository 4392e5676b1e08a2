// The stackrank kernel on plain buffers: the plain path against the literal
// distances, every other path against the plain one, bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "stackrank/stackrank.h"
#include "tests/kernel_test.h"
#include "tests/reference.h"

namespace {

using kerneltest::Data;
using kerneltest::Values;

// A block and a stack of runs of its size; the AVX2 path takes 4 runs per
// register and 16 at once, and rows two at a time up to 64 columns, so the
// table crosses those boundaries and has odd heights.
struct Size {
  int h_blk, w_blk, d_array;
};

using Case = std::tuple<Size, Data>;

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  const Size& z = std::get<0>(info.param);
  return "Block" + std::to_string(z.h_blk) + "x" + std::to_string(z.w_blk) + "Runs" +
         std::to_string(z.d_array) + kerneltest::name(std::get<1>(info.param));
}

// The kernel's inputs, kept alive while it runs on them.
struct Stack {
  Size z;
  Values ref, stack;

  explicit Stack(const Case& c)
      : z(std::get<0>(c)),
        ref(kerneltest::values(static_cast<std::size_t>(z.h_blk * z.w_blk), std::get<1>(c), 3)),
        stack(kerneltest::values(static_cast<std::size_t>(z.h_blk * z.w_blk * z.d_array),
                                 std::get<1>(c), 4)) {}

  void set(dispatch::Path path) const {
    stackrank::scoring_path = path;
    stackrank::h_blk = z.h_blk;
    stackrank::w_blk = z.w_blk;
    stackrank::d_blk = 1;
    stackrank::ref_blk = ref.data();
    stackrank::h_array = z.h_blk;
    stackrank::w_array = z.w_blk;
    stackrank::d_array = z.d_array;
    stackrank::array3D_in = stack.data();
  }

  ranking::CandidateList candidates(dispatch::Path path) const {
    set(path);
    stackrank::score_runs();
    return stackrank::patch_dist;
  }

  Values run(dispatch::Path path, int n2) const {
    set(path);
    stackrank::N2 = n2;
    stackrank::array_sorting();
    Values out(static_cast<std::size_t>(stackrank::N2 * z.h_blk * z.w_blk), -1.0);
    stackrank::array3D_out = out.data();
    stackrank::outputArray();
    return out;
  }
};

class StackrankKernel : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { stackrank::scoring_path = dispatch::chosen(); }
};

TEST_P(StackrankKernel, PlainPathGivesTheLiteralDistances) {
  const Stack s(GetParam());
  const std::vector<float> d =
      reference::stack_distances(s.ref.data(), s.z.h_blk, s.z.w_blk, s.stack.data(), s.z.d_array);
  ranking::CandidateList want;
  for (std::size_t k = 0; k < d.size(); ++k) want.emplace_back(d[k], static_cast<std::uint32_t>(k));
  EXPECT_TRUE(kerneltest::same_candidates(s.candidates(dispatch::Path::plain), want));
}

TEST_P(StackrankKernel, EveryPathGivesThePlainCandidates) {
  const Stack s(GetParam());
  kerneltest::expect_paths_agree(s);
}

TEST_P(StackrankKernel, EveryPathGivesThePlainOutputs) {
  const Stack s(GetParam());
  for (int n2 : {1, 5, s.z.d_array}) {
    const Values plain = s.run(dispatch::Path::plain, n2);
    for (dispatch::Path p : kerneltest::fast_paths())
      EXPECT_EQ(kerneltest::bits(s.run(p, n2)), kerneltest::bits(plain))
          << dispatch::name(p) << ", N2 = " << n2;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, StackrankKernel,
    ::testing::Combine(
        ::testing::Values(Size{1, 1, 1}, Size{2, 2, 3}, Size{3, 1, 4}, Size{1, 3, 5}, Size{4, 4, 7},
                          Size{2, 3, 8}, Size{8, 8, 9}, Size{5, 2, 12}, Size{3, 3, 13},
                          Size{6, 1, 16}, Size{2, 7, 17}, Size{16, 16, 21}, Size{5, 3, 31},
                          Size{4, 2, 32}, Size{3, 9, 35},
                          // Wider than the rows read two at a time: one row at a time.
                          Size{2, 64, 18}, Size{3, 65, 19},
                          // Blocks without elements: every distance NaN, no data to read.
                          Size{0, 4, 6}, Size{2, 0, 9}),
        ::testing::Values(Data::random, Data::ties, Data::special)),
    case_name);

// Nine runs holding the block of kerneltest: two registers of four, and one
// more scored with the four before it.
TEST(StackrankKernelRounding, SquaresAreRoundedBeforeTheAdd) {
  const Values block = kerneltest::rounded_squares_block();
  Stack s(Case{Size{1, 8, 9}, Data::random});
  s.ref.assign(8, 0.0);
  s.stack.clear();
  for (int r = 0; r < 9; ++r) s.stack.insert(s.stack.end(), block.begin(), block.end());
  const ranking::CandidateList plain = kerneltest::expect_paths_agree(s);
  for (const ranking::Candidate& c : plain) EXPECT_EQ(c.first, kerneltest::kRoundedSquaresDistance);
  stackrank::scoring_path = dispatch::chosen();
}

TEST(StackrankPath, ChosenAtLoad) {
  kerneltest::expect_chosen_at_load(stackrank::scoring_path);
}

}  // namespace
