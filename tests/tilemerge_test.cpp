// tilemerge through the stand-in host, loaded from the shipped
// tilemerge.mexa64, and with tilestrip.mexa64: the two are adjoint.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/huge.h"
#include "tests/kernel_test.h"
#include "tests/module_test.h"
#include "tests/reference.h"

namespace {

using namespace moduletest;

// The size, block and step messages each stand for two faults, an array of the wrong class or
// shape and a value out of range. For block and step the two are checked at different points, so
// the same text can come from an earlier or a later check.
const std::string kBadT = "T should be a 2-D double matrix.";
const std::string kBadSize = "Invalid array size.";
const std::string kBadBlock = "Invalid block size.";
const std::string kBadStep = "Invalid step size.";
const std::string kBlockTooLarge = "Block size too large.";
const std::string kTTooLarge = "T is too large.";

// Rows and columns come in as text because one expected count needs 93 bits, more than a 64-bit
// integer can hold.
std::string shape_message(const std::string& rows, const std::string& cols) {
  return "T must be " + rows + " x " + cols + " for this size, block size and step.";
}

// The static local makes load run on the first call, not during static initialization, and every
// later call shares that one module.
const mexcall::Module& tilemerge() {
  static const mexcall::Module& module = load("tilemerge");
  return module;
}
const mexcall::Module& tilestrip() {
  static const mexcall::Module& module = load("tilestrip");
  return module;
}

// Sizes as the calls take them; no step (h == 0): a call without stepsize.
struct Box {
  std::size_t h, w, d;
};

// One three_d flag has to serve size, block and step of the same call: tilemerge refuses a block
// or step whose number of values differs from that of the size.
Array sizes(Box b, bool three_d) {
  return three_d ? Array::row({double(b.h), double(b.w), double(b.d)})
                 : Array::row({double(b.h), double(b.w)});
}

Dims dims_of(Box b, bool three_d) {
  return three_d ? Dims{b.h, b.w, b.d} : Dims{b.h, b.w};
}

// The arithmetic is unsigned, so blk must not exceed s, or the difference wraps, and step must not
// be 0. For s = 5, blk = 2, step = 2 it gives 3 / 2 + 1 = 2: blocks start at 0 and 2, and the last
// index stays uncovered.
std::size_t grid_values(std::size_t s, std::size_t blk, std::size_t step) {
  return (s - blk) / step + 1;
}

// The inputs of one call: tilemerge(T, sz, blocksize [, stepsize]) or
// tilestrip(X, blocksize [, stepsize]) for the same sizes.
struct Call {
  // A step written {} in the tables is filled with zeros, which has_step() reads as no step given.
  Box s, blk, step;
  // A single depth above 1 is enough to give all the arguments three values; otherwise depth is
  // left out everywhere and the call is a 2-D one.
  bool three_d() const { return s.d > 1 || blk.d > 1 || step.d > 1; }
  bool has_step() const { return step.h != 0; }
  // One column of T holds one whole block, so T has as many rows as the block has elements.
  std::size_t rows() const { return blk.h * blk.w * blk.d; }
  // One column for each block position. For S 8x5x7, block 5x2x3 and step 2x3x2 that is 2 * 2 * 3
  // = 12 columns, each of 5 * 2 * 3 = 30 rows.
  std::size_t cols() const {
    // A missing step counts as 1 along each axis. The stored zeros must not reach grid_values,
    // which divides by the step.
    const Box st = has_step() ? step : Box{1, 1, 1};
    return grid_values(s.h, blk.h, st.h) * grid_values(s.w, blk.w, st.w) *
           grid_values(s.d, blk.d, st.d);
  }
  std::size_t elements() const { return s.h * s.w * s.d; }
};

mexcall::Result merge(const Call& c, const Array& t, int nlhs) {
  const Array sz = sizes(c.s, c.three_d()), blk = sizes(c.blk, c.three_d());
  // Without a step this is a row of zeros; it is built all the same but not passed, since a step
  // value of 0 would be refused.
  const Array step = sizes(c.step, c.three_d());
  if (c.has_step()) return tilemerge().call(nlhs, {&t, &sz, &blk, &step});
  return tilemerge().call(nlhs, {&t, &sz, &blk});
}

// S and C of a call that must succeed.
std::pair<Array, Array> merged(const Call& c, const Array& t) {
  mexcall::Result r = merge(c, t, 2);
  // An ASSERT cannot be used here, because it returns without a value. The failure is recorded and
  // empty arrays go back, so a caller must check before it indexes into them.
  EXPECT_TRUE(r.ok) << r.error;
  if (!r.ok) return {};
  return {std::move(r.outputs[0]), std::move(r.outputs[1])};
}

// Gives the T that merge() expects for the same Call, rows() x cols(), as both sides take block
// and step from it. A failed call is recorded and yields an empty Array.
Array stripped(const Call& c, const Array& x) {
  const Array blk = sizes(c.blk, c.three_d()), step = sizes(c.step, c.three_d());
  mexcall::Result r =
      c.has_step() ? tilestrip().call(1, {&x, &blk, &step}) : tilestrip().call(1, {&x, &blk});
  EXPECT_TRUE(r.ok) << r.error;
  return r.ok ? std::move(r.outputs[0]) : Array();
}

// Values from -9 to 9 keep the sums and products of these tests whole numbers far below 2^53, so
// doubles hold them exactly and results can be compared with ==.
Values small_integers(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> v(-9, 9);
  Values out(n);
  for (double& e : out) e = v(rng);
  return out;
}

// Worked example

TEST(Tilemerge, WorkedExample) {
  const Call c{{3, 3, 1}, {2, 2, 1}, {}};
  const Array x = Array::matrix(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Four blocks fit, so T is 4 x 4. The centre, 5, lies in all four and comes back as 20; a corner
  // lies in one and comes back unchanged.
  const auto [s, cover] = merged(c, stripped(c, x));
  EXPECT_EQ(s.dims(), (Dims{3, 3}));
  // C = [1 2 1; 2 4 2; 1 2 1], S = X .* C = [1 8 7; 4 20 16; 3 12 9], column-major.
  EXPECT_EQ(cover.values(), (Values{1, 2, 1, 2, 4, 2, 1, 2, 1}));
  EXPECT_EQ(s.values(), (Values{1, 4, 3, 8, 20, 12, 7, 16, 9}));
}

// Slot 1 is always filled, C is created only when it is asked for.
TEST(Tilemerge, SlotsAndExtents) {
  // With T all ones, each element of S is the number of blocks over it, so S can be checked
  // against the same values as C.
  const Array t = Array::matrix(4, 4, Values(16, 1.0));
  const Array sz = Array::row({3, 3}), blk = Array::row({2, 2});
  for (int nlhs : {0, 1, 2}) {
    const mexcall::Result r = tilemerge().call(nlhs, {&t, &sz, &blk});
    expect_slots(r, nlhs, nlhs == 2 ? 2 : 1, nlhs == 2 ? 2 : 1);
    EXPECT_EQ(r.outputs[0].values(), (Values{1, 2, 1, 2, 4, 2, 1, 2, 1})) << nlhs;
  }
  // A three-element size makes a 3-D S and C; [h w 1] is the host's h x w.
  const Array t3 = Array::matrix(8, 2, Values(16, 1.0));
  // The 2 x 2 x 2 block fills a slice and starts at slice 0 and slice 1. The middle slice is
  // covered twice, the outer two once, and T is 8 x 2.
  const Array sz3 = Array::row({2, 2, 3}), blk3 = Array::row({2, 2, 2});
  const mexcall::Result r = tilemerge().call(2, {&t3, &sz3, &blk3});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.outputs[0].dims(), (Dims{2, 2, 3}));
  EXPECT_EQ(r.outputs[1].values(), (Values{1, 1, 1, 1, 2, 2, 2, 2, 1, 1, 1, 1}));
  const Array t1 = Array::matrix(4, 4, Values(16, 1.0));
  // The size is a column here while the block is a row: either orientation is taken.
  const Array sz1 = Array::matrix(3, 1, {3, 3, 1}), blk1 = Array::row({2, 2, 1});
  const mexcall::Result one = tilemerge().call(1, {&t1, &sz1, &blk1});
  ASSERT_TRUE(one.ok) << one.error;
  EXPECT_EQ(one.outputs[0].dims(), (Dims{3, 3}));
  EXPECT_EQ(one.outputs[0].values(), (Values{1, 2, 1, 2, 4, 2, 1, 2, 1}));
}

// Sizes convert as tilestrip's do: add 0.01, truncate.
TEST(Tilemerge, SizesConvertAsTilestripsDo) {
  const Array t = Array::matrix(6, 2, Values(12, 1.0));
  // Only block and step carry fractions here; a fractional extent in the size is refused, as the
  // error table has it. The step of 5 is wider than S, which leaves one position along the
  // columns.
  const Array sz = Array::row({4, 2}), blk = Array::row({2.99, 2}), step = Array::row({1.99, 5});
  // A 3 x 2 block at rows 0 and 1; with the step 1.99, counted as 2, at row 0 only.
  const mexcall::Result r = tilemerge().call(1, {&t, &sz, &blk});
  ASSERT_TRUE(r.ok) << r.error;
  // The 3-row blocks at rows 0 and 1 share rows 1 and 2, hence 1, 2, 2, 1 in each column.
  EXPECT_EQ(r.outputs[0].values(), (Values{1, 2, 2, 1, 1, 2, 2, 1}));
  const Array t1 = Array::matrix(6, 1, Values(6, 1.0));
  const mexcall::Result s = tilemerge().call(1, {&t1, &sz, &blk, &step});
  ASSERT_TRUE(s.ok) << s.error;
  // With step 2 a second block would need rows 2 to 4 of a 4-row S, so row 3 is never covered and
  // stays 0.
  EXPECT_EQ(s.outputs[0].values(), (Values{1, 1, 1, 0, 1, 1, 1, 0}));
}

// Tables of sizes: 2-D, 3-D, steps below, at and beyond the block.
class OverSizes : public ::testing::TestWithParam<Call> {};

// gtest needs names that are unique within a suite. Two cases with block 2x2 in 5x5 differ only in
// their step, so the step must be part of the name.
std::string name_of(const Call& c) {
  const auto box = [](Box b) { return dims_name({b.h, b.w, b.d}); };
  return "Block" + box(c.blk) + "In" + box(c.s) + (c.has_step() ? "Step" + box(c.step) : "");
}
// gtest finds this overload through the namespace of Call and prints the name in failure messages
// instead of the raw bytes.
void PrintTo(const Call& c, std::ostream* os) {
  *os << name_of(c);
}

// tilemerge(tilestrip(X)) is X times its coverage, so S ./ C is X wherever C
// is not 0, and S is 0 elsewhere; C is the count of blocks found by listing
// them. Integer data: every sum is exact.
TEST_P(OverSizes, RoundTripRestoresXWhereCovered) {
  const Call& c = GetParam();
  const Values xs = small_integers(c.elements(), 17);
  const auto [s, cover] = merged(c, stripped(c, Array::doubles(dims_of(c.s, c.three_d()), xs)));
  // merged() returns empty arrays after a failure, so the test stops here, before their values are
  // read.
  ASSERT_TRUE(s && cover);
  Values count(c.elements(), 0.0);
  const Box st = c.has_step() ? c.step : Box{1, 1, 1};
  // The bounds add the block to the start instead of subtracting it from the extent, so nothing
  // unsigned can wrap. This listing does not use grid_values: for extent 5, block 2, step 3 it
  // visits 0 and 3, leaving index 2 uncovered.
  for (std::size_t z = 0; z + c.blk.d <= c.s.d; z += st.d)
    for (std::size_t j = 0; j + c.blk.w <= c.s.w; j += st.w)
      for (std::size_t i = 0; i + c.blk.h <= c.s.h; i += st.h)
        for (std::size_t k = 0; k < c.blk.d; ++k)
          for (std::size_t l = 0; l < c.blk.w; ++l)
            for (std::size_t r = 0; r < c.blk.h; ++r)
              count[(i + r) + (j + l) * c.s.h + (z + k) * c.s.h * c.s.w] += 1;
  EXPECT_EQ(cover.values(), count);
  const Values sv = s.values();
  for (std::size_t p = 0; p < c.elements(); ++p) {
    // An uncovered element is handled apart, because 0 / 0 would give NaN and compare equal to
    // nothing.
    if (count[p] == 0) {
      EXPECT_EQ(sv[p], 0.0) << p;
    } else {
      // The quotient is exact because S holds count[p] copies of one integer: 7 covered four times
      // is 28, and 28 / 4 is 7 again.
      EXPECT_EQ(sv[p] / count[p], xs[p]) << p;
    }
  }
}

// <tilestrip(X), T> = <X, tilemerge(T)> for random integer X and T: each side
// sums the same products, exact in double for these magnitudes.
TEST_P(OverSizes, IsTheAdjointOfTilestrip) {
  const Call& c = GetParam();
  const Values xs = small_integers(c.elements(), 23);
  const Values ts = small_integers(c.rows() * c.cols(), 29);
  const Values strip = stripped(c, Array::doubles(dims_of(c.s, c.three_d()), xs)).values();
  const Values back = merged(c, Array::matrix(c.rows(), c.cols(), ts)).first.values();
  // Both sizes are checked before the sums, which index two vectors with one counter and would run
  // past the end of a shorter one.
  ASSERT_EQ(strip.size(), ts.size());
  ASSERT_EQ(back.size(), xs.size());
  // The largest T in the table has 720 values (block 5x9 in 20x9). With products of at most 81 a
  // sum stays within 58320, so the order of addition cannot change it.
  double left = 0, right = 0;
  for (std::size_t k = 0; k < ts.size(); ++k) left += strip[k] * ts[k];
  for (std::size_t k = 0; k < xs.size(); ++k) right += xs[k] * back[k];
  EXPECT_EQ(left, right);
}

// Every bit of S and C as the literal loop gives them from +0, for T drawn
// among NaN payloads of both signs, signalling and quiet, ±0, ±Inf.
TEST_P(OverSizes, EveryBitAsTheLiteralLoop) {
  const Call& c = GetParam();
  const Values ts = kerneltest::nan_mix(c.rows() * c.cols(), 31);
  const Box st = c.has_step() ? c.step : Box{1, 1, 1};
  // The module hands back newly made arrays, so the reference starts from +0 too. A start at -0
  // could leave -0 where the module gives +0, and the bits would differ.
  Values want_s(c.elements(), 0.0), want_c(c.elements(), 0.0);
  const auto i = [](std::size_t v) { return static_cast<int>(v); };
  reference::grid_merge(ts.data(), i(c.s.h), i(c.s.w), i(c.s.d), i(c.blk.h), i(c.blk.w), i(c.blk.d),
                        i(st.h), i(st.w), i(st.d), want_s.data(), want_c.data());
  const auto [s, cover] = merged(c, Array::matrix(c.rows(), c.cols(), ts));
  // Bits are compared because == on doubles fails for equal NaNs and takes -0 and +0 as the same.
  EXPECT_EQ(kerneltest::bits(s.values()), kerneltest::bits(want_s));
  EXPECT_EQ(kerneltest::bits(cover.values()), kerneltest::bits(want_c));
}

// The step of 20 in a 10x10 S is larger than S itself: one 3x3 block fits, and the other 91
// elements test the uncovered branch. Blocks as large as S, or as deep, give a single position
// along those axes.
INSTANTIATE_TEST_SUITE_P(
    Sizes, OverSizes,
    ::testing::Values(Call{{1, 1, 1}, {1, 1, 1}, {}}, Call{{3, 3, 1}, {2, 2, 1}, {}},
                      Call{{5, 5, 1}, {2, 2, 1}, {2, 2, 1}}, Call{{5, 5, 1}, {2, 2, 1}, {3, 3, 1}},
                      Call{{6, 4, 1}, {2, 2, 1}, {2, 1, 1}}, Call{{9, 7, 1}, {4, 3, 1}, {1, 1, 1}},
                      Call{{16, 12, 1}, {8, 8, 1}, {3, 2, 1}}, Call{{20, 9, 1}, {5, 9, 1}, {}},
                      Call{{13, 11, 1}, {13, 11, 1}, {}}, Call{{10, 10, 1}, {3, 3, 1}, {20, 20, 1}},
                      Call{{2, 2, 2}, {1, 1, 2}, {}}, Call{{6, 5, 4}, {3, 2, 2}, {}},
                      Call{{8, 5, 7}, {5, 2, 3}, {2, 3, 2}}, Call{{4, 4, 4}, {4, 1, 1}, {5, 2, 3}},
                      Call{{3, 3, 9}, {1, 1, 9}, {1, 1, 1}}),
    [](const ::testing::TestParamInfo<Call>& p) { return name_of(p.param); });

// Errors: each call fails at one check, and most would fail later ones too,
// which shows the order.
TEST(TilemergeErrors, EveryMessageInItsOrder) {
  // A valid T for the base sizes: 2 * 2 = 4 rows, and 3 positions along each axis give 9 columns.
  // Rows of the table that start from it fail only through the arguments they replace.
  const Array t = Array::matrix(4, 9, Values(36, 1.0));  // tilestrip of 4 x 4, block 2 x 2
  const Array sz = Array::row({4, 4}), blk = Array::row({2, 2}), step = Array::row({1, 1});
  const Array single_t = Array::of_class(ClassId::Single, {4, 9});
  const Array int_t = Array::of_class(ClassId::Int32, {4, 9});
  const Array logical_t = Array::of_class(ClassId::Logical, {4, 9});
  const Array char_t = Array::of_class(ClassId::Char, {4, 9});
  const Array complex_t = Array::complex({4, 9}, Values(36, 1.0), Values(36, 0.0));
  const Array sparse_t = Array::sparse(4, 9, 3);
  const Array cube_t = Array::doubles({4, 3, 3}, Values(36, 1.0));
  const Array cell = Array::of_class(ClassId::Cell, {1, 2});
  const Array fn = Array::of_class(ClassId::Function, {1, 1});
  const Array single_sz = Array::of_class(ClassId::Single, {1, 2});
  const Array complex_sz = Array::complex({1, 2}, {4, 4}, {0, 0});
  const Array sparse_sz = Array::sparse(1, 2, 2);
  const Array sz1 = Array::scalar(4), sz4 = Array::row({4, 4, 1, 1});
  // Two elements are not enough to make a size: 1x1x2 has the right count but is neither a row nor
  // a column.
  const Array sz_cube = Array::doubles({1, 1, 2}, {4, 4}),
              sz_square = Array::matrix(2, 2, {4, 4, 1, 1});
  const Array sz_neg = Array::row({4, -1}), sz_frac = Array::row({4, 4.5});
  const Array sz_nan = Array::row({kNaN, 4}), sz_inf = Array::row({4, kInf});
  // 2^31 is one more than an int can hold. The -0 is not taken as negative: it passes as an extent
  // of 0 and fails only later, where a block of 2 does not fit.
  const Array sz_big = Array::row({2147483648.0, 4}), sz_negzero = Array::row({-0.0, 4});
  const Array sz3 = Array::row({4, 4, 2}), blk3 = Array::row({2, 2, 2});
  const Array int_blk = Array::of_class(ClassId::Int32, {1, 2});
  const Array complex_step = Array::complex({1, 2}, {1, 1}, {1, 0});
  const Array blk_zero = Array::row({0, 2}), step_zero = Array::row({1, 0});
  // Adding 0.01 to 0.999 and truncating would give 1, yet the value is refused, so the lower limit
  // applies to the value as given.
  const Array blk_999 = Array::row({0.999, 2}), blk_nan = Array::row({2, kNaN});
  // The upper limit applies after the addition: 2147483647.995 + 0.01 truncates to 2^31, one too
  // many.
  const Array blk_big = Array::row({2147483647.995, 2}), blk_nine = Array::row({9, 9});
  const Array blk_5 = Array::row({5, 2}), blk3_deep = Array::row({2, 2, 3});
  const Array col_blk = Array::matrix(2, 1, {2, 2});
  // The 9 x 4 T has the 36 elements wanted, as has the 36 x 1 one below, so a check of the element
  // count alone would let both through.
  const Array t_4x8 = Array::matrix(4, 8, Values(32, 0.0)),
              t_9x4 = Array::matrix(9, 4, Values(36, 0.0));
  const Array t_36 = Array::matrix(36, 1, Values(36, 0.0)), t_empty = Array::matrix(0, 0, {});
  const Array step2 = Array::row({2, 2});
  // Used as both size and block, so one position fits and T would need a single column of (2^31 -
  // 1)^3 rows.
  const Array sz_max = Array::row({2147483647, 2147483647, 2147483647});
  const Array one = Array::scalar(1);

  // Each row gives a label, the number of outputs asked for, the inputs and the message. The order
  // it fixes is: input count, output count, T's class and form, size, form of block, form of step,
  // block values, step values, block against size, and last T's shape. A check moved in the module
  // changes the message wherever an input has two faults.
  expect_errors(
      tilemerge(),
      {
          {"no inputs", 1, {}, kInputCount},
          {"two inputs", 1, {&t, &sz}, kInputCount},
          {"five inputs", 1, {&t, &sz, &blk, &step, &step}, kInputCount},
          {"two bad inputs, three outputs", 3, {&cell, &cell}, kInputCount},
          {"three outputs", 3, {&t, &sz, &blk}, kTooManyOutputs},
          {"three outputs, bad T and size", 3, {&single_t, &cell, &cell, &cell}, kTooManyOutputs},
          {"single T", 1, {&single_t, &sz, &blk}, kBadT},
          {"int32 T", 1, {&int_t, &sz, &blk}, kBadT},
          {"logical T", 1, {&logical_t, &sz, &blk}, kBadT},
          {"char T", 1, {&char_t, &sz, &blk}, kBadT},
          {"complex T", 1, {&complex_t, &sz, &blk}, kBadT},
          {"sparse T", 1, {&sparse_t, &sz, &blk}, kBadT},
          {"3-D T", 1, {&cube_t, &sz, &blk}, kBadT},
          {"cell T, bad size", 2, {&cell, &cell, &blk}, kBadT},
          {"function handle T", 1, {&fn, &sz, &blk}, kBadT},
          {"cell size, bad block", 1, {&t, &cell, &int_blk}, kBadSize},
          {"function handle size", 1, {&t, &fn, &blk}, kBadSize},
          {"single size", 1, {&t, &single_sz, &blk}, kBadSize},
          {"complex size", 1, {&t, &complex_sz, &blk}, kBadSize},
          {"sparse size", 1, {&t, &sparse_sz, &blk}, kBadSize},
          {"one-element size", 1, {&t, &sz1, &blk}, kBadSize},
          {"four-element size", 1, {&t, &sz4, &blk}, kBadSize},
          {"1x1x2 size", 1, {&t, &sz_cube, &blk}, kBadSize},
          {"2x2 size", 1, {&t, &sz_square, &blk}, kBadSize},
          {"negative extent", 1, {&t, &sz_neg, &blk}, kBadSize},
          {"fractional extent", 1, {&t, &sz_frac, &blk}, kBadSize},
          {"NaN extent", 1, {&t, &sz_nan, &blk}, kBadSize},
          {"Inf extent", 1, {&t, &sz_inf, &blk}, kBadSize},
          {"extent 2^31, bad block", 1, {&t, &sz_big, &blk_zero}, kBadSize},
          {"int32 block, bad step", 1, {&t, &sz, &int_blk, &complex_step}, kBadBlock},
          {"cell block", 1, {&t, &sz, &cell}, kBadBlock},
          {"three values for two", 1, {&t, &sz, &blk3}, kBadBlock},
          {"two values for three", 1, {&t, &sz3, &blk}, kBadBlock},
          {"complex step, block value 0", 1, {&t, &sz, &blk_zero, &complex_step}, kBadStep},
          {"step of three values", 1, {&t, &sz, &blk, &blk3}, kBadStep},
          {"cell step", 1, {&t, &sz, &blk, &cell}, kBadStep},
          {"block value 0, step value 0", 1, {&t, &sz, &blk_zero, &step_zero}, kBadBlock},
          {"block value 0.999", 1, {&t, &sz, &blk_999}, kBadBlock},
          {"block value NaN", 1, {&t, &sz, &blk_nan}, kBadBlock},
          {"block value 2^31 after 0.01", 1, {&t, &sz, &blk_big}, kBadBlock},
          {"step value 0, block too large", 1, {&t, &sz, &blk_nine, &step_zero}, kBadStep},
          {"block too large, T of another shape", 1, {&t_4x8, &sz, &blk_5}, kBlockTooLarge},
          {"deeper than the size", 1, {&t, &sz3, &blk3_deep}, kBlockTooLarge},
          {"zero extent", 1, {&t, &sz_negzero, &blk}, kBlockTooLarge},
          {"4 x 8 T", 1, {&t_4x8, &sz, &blk}, shape_message("4", "9")},
          {"9 x 4 T", 2, {&t_9x4, &sz, &col_blk}, shape_message("4", "9")},
          {"36 x 1 T", 1, {&t_36, &sz, &blk}, shape_message("4", "9")},
          {"0 x 0 T", 0, {&t_empty, &sz, &blk}, shape_message("4", "9")},
          {"steps 2", 1, {&t, &sz, &blk, &step2}, shape_message("4", "4")},
          {"3-D", 1, {&t, &sz3, &blk3}, shape_message("8", "9")},
          // (2^31 - 1)^3 rows: 93 bits, written out in full.
          {"block of (2^31-1)^3 elements",
           1,
           {&one, &sz_max, &sz_max},
           shape_message("9903520300447984150353281023", "1")},
      });
}

// The stand-in maps these arrays lazily; each runs under both host
// behaviours for extents of 2^31 or more.

using TilemergeHuge = HugeHostTest;

// Column 32768 of a 65537 x 32769 S starts at element 2^31 + 2^15.
TEST_P(TilemergeHuge, OffsetsPast32Bits) {
  // The row step equals the height, so there is one grid row; the column step of 32768 in 32769
  // columns gives two positions. T is therefore 2 x 2, with 1, 2 for column 0 and 3, 4 for column
  // 32768.
  const Array t = Array::matrix(2, 2, {1, 2, 3, 4});
  const Array sz = Array::row({65537, 32769}), blk = Array::row({2, 1});
  const Array step = Array::row({65537, 32768});
  const mexcall::Result r = tilemerge().call(2, {&t, &sz, &blk, &step});
  ASSERT_TRUE(r.ok) << r.error;
  // The factor is a std::size_t from the start, since the product does not fit a 32-bit int.
  const std::size_t far_column = std::size_t{32768} * 65537;
  for (int k = 0; k < 2; ++k) {
    // Elements are read through the pointer, because a copy of all the values would touch about 17
    // GB of the lazily mapped array.
    const double* s = mxGetPr(r.outputs[k].get());
    const Values want = k == 0 ? Values{1, 2, 3, 4} : Values{1, 1, 1, 1};
    EXPECT_EQ((Values{s[0], s[1], s[far_column], s[far_column + 1]}), want) << k;
    // The direct neighbours of both blocks must still be 0: the element after the first, and those
    // just before and after the second.
    EXPECT_EQ((Values{s[2], s[far_column - 1], s[far_column + 2]}), (Values{0, 0, 0})) << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, TilemergeHuge, both_hosts(), HostName());

// T with an extent of 2^31 or more is refused, never read by its low 32
// bits (2 x (2^32 + 5) reads as 2 x 5, the shape wanted), and T's shape is
// not compared before: a T of 2^31 rows or columns is what these sizes ask.
struct HugeCase {
  const char* name;
  Dims t;
  Values sz, blk;
  // Repeats the extent of T that is 2^31 or more, from which the expected refusal is worked out.
  std::size_t wide;
  friend void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }
};

// In the last two cases T has just the shape its sizes call for, 65536 * 32768 = 2^31 block
// elements or block positions, so a comparison of shapes could not refuse it.
const HugeCase kHugeCases[] = {
    {"TColumnsTwo32Plus5", {2, kTwo32 + 5}, {2, 5}, {2, 1}, kTwo32 + 5},
    {"TRowsTwo31", {kTwo31, 1}, {65536, 32768}, {65536, 32768}, kTwo31},
    {"TColumnsTwo31", {1, kTwo31}, {65536, 32768}, {1, 1}, kTwo31},
};

using TilemergeHugeErrors = HugeTest<HugeCase>;

TEST_P(TilemergeHugeErrors, AreRefused) {
  const HugeCase& c = huge_case();
  const Array t = huge(c.t), sz = Array::row(c.sz), blk = Array::row(c.blk);
  // The expected text depends on the host behaviour as well as on the wide extent, so it is worked
  // out for each run instead of being fixed in the table.
  EXPECT_EQ(moduletest::failure(tilemerge(), 1, {&t, &sz, &blk}),
            expected_refusal(mode(), c.wide, kTTooLarge));
}

INSTANTIATE_TEST_SUITE_P(Cases, TilemergeHugeErrors, under_both_hosts(kHugeCases), HugeName());

}  // namespace
