// tileadd through the stand-in host, loaded from the shipped tileadd.mexa64,
// and with simscan.mexa64, whose outputs it takes as they come.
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

// These texts are compared whole with what the module reports, so a change of wording or
// punctuation there has to be made here too. Apart from kBTooLarge, which only the huge cases
// expect, they stand in the order in which the error table shows the checks being made.
const std::string kBadB = "B should be a 2-D or 3-D double array.";
const std::string kBTooLarge = "B is too large.";
const std::string kRKind = "r must be a real double array.";
const std::string kBadR = "r must hold one row offset for each block.";
const std::string kCKind = "c must be a real double array.";
const std::string kBadC = "c must hold one column offset for each block.";
const std::string kBadSize = "Invalid array size.";
const std::string kWeightsKind = "weights must be a real double array.";
const std::string kBadWeights = "weights must hold one value for each block, or a single value.";

// k counts blocks from 1, while the offsets in r and c count rows and columns from 0.
std::string misfit(int k) {
  return "Block " + std::to_string(k) + " does not fit in the array.";
}

// The function-local static loads the module on the first call and hands the same one to every
// later test in the process. simscan() below works the same way.
const mexcall::Module& tileadd() {
  static const mexcall::Module& module = load("tileadd");
  return module;
}
const mexcall::Module& simscan() {
  static const mexcall::Module& module = load("simscan");
  return module;
}

// S and C of a call that must succeed.
std::pair<Array, Array> added(std::initializer_list<const Array*> inputs) {
  // Two outputs are asked for even where a test reads only S, so C is built on each of these
  // calls.
  mexcall::Result r = tileadd().call(2, inputs);
  EXPECT_TRUE(r.ok) << r.error;
  // A helper that returns a value cannot use ASSERT, so a failed call is recorded by the EXPECT
  // above and a pair of default arrays goes back. The early return also keeps the moves below from
  // reaching into outputs that a failed call need not have.
  if (!r.ok) return {};
  return {std::move(r.outputs[0]), std::move(r.outputs[1])};
}

// Worked examples

TEST(Tileadd, WorkedExamples) {
  // Offsets count from 0: row 1, column 0 puts the 2 x 2 block on rows 1 and 2 of columns 0 and 1,
  // which are the column-major elements 1, 2, 4 and 5 of the nine.
  const Array ones = Array::matrix(2, 2, {1, 1, 1, 1}), r = Array::scalar(1), c = Array::scalar(0);
  const Array sz = Array::row({3, 3});
  // S = [0 0 0; 1 1 0; 1 1 0], column-major.
  EXPECT_EQ(added({&ones, &r, &c, &sz}).first.values(), (Values{0, 1, 1, 0, 1, 1, 0, 0, 0}));

  // Column-major again: the first block is [1 2; 3 4] and the second [10 20; 30 40]. They go to
  // (0,0) and (1,1), so they share only the element (1,1), where S gets 1 * 4 + 0.5 * 10 = 9.
  const Array b = Array::doubles({2, 2, 2}, {1, 3, 2, 4, 10, 30, 20, 40});
  const Array rs = Array::row({0, 1}), cs = Array::row({0, 1}), w = Array::row({1, 0.5});
  const auto [s, cover] = added({&b, &rs, &cs, &sz, &w});
  // S = [1 2 0; 3 9 10; 0 15 20], C = [1 1 0; 1 1.5 0.5; 0 0.5 0.5].
  EXPECT_EQ(s.values(), (Values{1, 3, 0, 2, 9, 15, 0, 10, 20}));
  // C sums the weights of the blocks that cover an element and does not count the blocks: the
  // shared element has 1 + 0.5 = 1.5.
  EXPECT_EQ(cover.values(), (Values{1, 1, 0, 1, 1.5, 0.5, 0, 0.5, 0.5}));
}

// Slot 1 is always filled, C is created only when it is asked for.
TEST(Tileadd, Slots) {
  const Array b = Array::matrix(2, 2, {1, 1, 1, 1}), r = Array::scalar(1), c = Array::scalar(0);
  const Array sz = Array::row({3, 3}), w = Array::scalar(2);
  // A host may take the first output even when none is asked for, as MATLAB does for ans, so nlhs
  // = 0 must give the same S as nlhs = 1.
  for (int nlhs : {0, 1, 2}) {
    for (bool weighted : {false, true}) {
      const mexcall::Result res = weighted ? tileadd().call(nlhs, {&b, &r, &c, &sz, &w})
                                           : tileadd().call(nlhs, {&b, &r, &c, &sz});
      expect_slots(res, nlhs, nlhs == 2 ? 2 : 1, nlhs == 2 ? 2 : 1);
      // The block is all ones, so each covered element of S is the weight itself, or 1 without
      // weights.
      const double v = weighted ? 2 : 1;
      EXPECT_EQ(res.outputs[0].values(), (Values{0, v, v, 0, v, v, 0, 0, 0})) << nlhs;
      EXPECT_EQ(res.outputs[0].dims(), (Dims{3, 3}));
    }
  }
}

// r, c and weights of any shape with n elements; sz a row or a column; n = 0.
TEST(Tileadd, ShapesOfTheOffsetsAndEmptyStacks) {
  // Three 1 x 1 blocks with the values 1, 2 and 3 go to (0,0), (0,1) and (1,1) of a 2 x 2 array,
  // the elements 0, 2 and 3. Element 1 is never covered and stays 0.
  const Array b = Array::doubles({1, 1, 3}, {1, 2, 3});
  const Array sz = Array::matrix(2, 1, {2, 2});
  const Values want = {1, 0, 2, 3};
  for (const Dims& d : {Dims{1, 3}, Dims{3, 1}, Dims{1, 1, 3}}) {
    const Array r = Array::doubles(d, {0, 0, 1}), c = Array::doubles(d, {0, 1, 1});
    // Weights of 1 must give the same S as no weights, so both calls below share one expected
    // result.
    const Array w = Array::doubles(d, {1, 1, 1});
    EXPECT_EQ(added({&b, &r, &c, &sz}).first.values(), want) << dims_name(d);
    EXPECT_EQ(added({&b, &r, &c, &sz, &w}).first.values(), want) << dims_name(d);
  }
  // No blocks: zeros of the size; a single weight or none at all.
  const Array none = Array::doubles({2, 2, 0}, {}), empty = Array::matrix(1, 0, {});
  const Array one = Array::scalar(5), sz3 = Array::row({3, 2});
  // With n = 0 an empty weights array holds one value for each block and is accepted; with three
  // blocks the error table has the same kind of argument refused. A single weight is accepted for
  // any n, even though there is nothing here for it to scale.
  for (const Array* w : {&empty, &one}) {
    const auto [s, cover] = added({&none, &empty, &empty, &sz3, w});
    EXPECT_EQ(s.values(), Values(6, 0.0));
    EXPECT_EQ(cover.values(), Values(6, 0.0));
  }
  // Blocks without rows add nothing, and fit at the last row.
  const Array flat = Array::doubles({0, 2, 2}, {}), r = Array::row({3, 0}), c = Array::row({0, 0});
  // The first block has row offset 3 in an array of 3 rows. The fit is offset + height <= rows,
  // and 3 + 0 <= 3 holds; a block of one row at that offset would be refused.
  EXPECT_EQ(added({&flat, &r, &c, &sz3}).second.values(), Values(6, 0.0));
  // An empty S.
  const Array zero_sz = Array::row({0, 4});
  // The extents must survive although the array has no elements: 0 x 4 and not 0 x 0.
  EXPECT_EQ(added({&none, &empty, &empty, &zero_sz}).first.dims(), (Dims{0, 4}));
}

// Every bit of S and C as the literal loop gives them from +0, with blocks
// piled on a few positions, and values, weights among NaN payloads of both
// signs, signalling and quiet, ±0, ±Inf.
struct Random {
  // Having no weights argument (-1) is kept apart from having an empty one, which would be an
  // error for the stacks below, as they all hold blocks.
  int h_blk, w_blk, n, h_s, w_s, n_weights;  // n_weights: -1 none, else 1 or n
  // GoogleTest needs a distinct name for each case of a suite. Shapes that differ only in their
  // weights are told apart by the suffix, such as 12Blocks2x2In4x4 and 12Blocks2x2In4x4Weights1.
  friend std::string name_of(const Random& c) {
    return std::to_string(c.n) + "Blocks" + std::to_string(c.h_blk) + "x" +
           std::to_string(c.w_blk) + "In" + std::to_string(c.h_s) + "x" + std::to_string(c.w_s) +
           (c.n_weights < 0 ? "" : "Weights" + std::to_string(c.n_weights));
  }
  // GoogleTest finds this by argument-dependent lookup and prints the name when a case fails;
  // without it the parameter would appear as raw bytes.
  friend void PrintTo(const Random& c, std::ostream* os) { *os << name_of(c); }
};

class OverShapes : public ::testing::TestWithParam<Random> {};

TEST_P(OverShapes, EveryBitAsTheLiteralLoop) {
  const Random& c = GetParam();
  // The fixed seed is set anew for each case, so a failing case can be run alone and still draws
  // the same positions.
  std::mt19937 rng(41);
  // The upper bound keeps each block inside S, and it must not be negative, so a case needs h_blk
  // <= h_s and, for the columns, w_blk <= w_s. For 8 x 8 blocks in 12 x 12 the rows are 0 to 2 and
  // the columns 0 to 4: 15 positions for 40 blocks, so some must repeat.
  std::uniform_int_distribution<int> row(0, std::min(2, c.h_s - c.h_blk));
  std::uniform_int_distribution<int> col(0, c.w_s - c.w_blk);
  const std::size_t n = static_cast<std::size_t>(c.n);
  Values r(n), cl(n);
  for (std::size_t k = 0; k < n; ++k) {
    r[k] = row(rng);
    cl[k] = col(rng);
  }
  const Values b = kerneltest::nan_mix(static_cast<std::size_t>(c.h_blk * c.w_blk) * n, 43);
  // At least one value is made even without weights, so that the buffer handed to the reference is
  // never empty. The reference learns that there are none from a count of 0, hence the
  // std::max(c.n_weights, 0) in its call.
  const Values w = kerneltest::nan_mix(static_cast<std::size_t>(std::max(c.n_weights, 1)), 47);
  const std::size_t elements = static_cast<std::size_t>(c.h_s) * c.w_s;
  // The module creates S and C itself, so the reference has to begin with zeros as well. The
  // kernel test, which passes its own buffers, can begin with other values.
  Values want_s(elements, 0.0), want_c(elements, 0.0);
  reference::position_add(b.data(), c.h_blk, c.w_blk, c.n, r.data(), cl.data(), w.data(),
                          std::max(c.n_weights, 0), c.h_s, want_s.data(), want_c.data());
  const Array ba =
      Array::doubles({static_cast<std::size_t>(c.h_blk), static_cast<std::size_t>(c.w_blk), n}, b);
  const Array ra = Array::row(r), ca = Array::row(cl),
              sz = Array::row({double(c.h_s), double(c.w_s)});
  // The clamp matters for -1, where begin() - 1 would lie before the buffer. The array is then
  // empty, and the call below leaves it out.
  const Array wa = Array::row(Values(w.begin(), w.begin() + std::max(c.n_weights, 0)));
  const auto [s, cover] =
      c.n_weights < 0 ? added({&ba, &ra, &ca, &sz}) : added({&ba, &ra, &ca, &sz, &wa});
  // Bit patterns are compared because == on doubles would fail for equal NaNs and would let -0
  // pass for +0.
  EXPECT_EQ(kerneltest::bits(s.values()), kerneltest::bits(want_s));
  EXPECT_EQ(kerneltest::bits(cover.values()), kerneltest::bits(want_c));
}

// Heights 8, 9 and 13 fill registers of four doubles exactly, or leave a tail of one row, and
// heights 1 to 3 never fill one. In the last case the 3 x 7 blocks are as large as S, so all six
// land on the same position.
INSTANTIATE_TEST_SUITE_P(Shapes, OverShapes,
                         ::testing::Values(Random{1, 1, 9, 2, 2, -1}, Random{2, 2, 12, 4, 4, -1},
                                           Random{2, 2, 12, 4, 4, 1}, Random{5, 3, 20, 8, 6, 20},
                                           Random{8, 8, 40, 12, 12, -1},
                                           Random{8, 8, 40, 12, 12, 40}, Random{9, 2, 15, 11, 5, 1},
                                           Random{13, 4, 10, 16, 9, 10}, Random{3, 7, 6, 3, 7, 6}),
                         [](const ::testing::TestParamInfo<Random>& p) {
                           return name_of(p.param);
                         });

// simscan's blocks are copies of the window's, so adding them back at their
// offsets plus the window's origin gives the image again wherever a block
// lies, divided by the coverage; nothing lands outside the window.
TEST(Tileadd, TakesSimscansOutputsAtTheWindowsOrigin) {
  // The window covers rows 3 to 9 and columns 2 to 7 of a 12 x 10 image, so there is a margin on
  // every side where a misplaced block would show.
  constexpr std::size_t kH = 12, kW = 10, kI0 = 3, kJ0 = 2, kWinH = 7, kWinW = 6;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> v(0, 255);
  Values image(kH * kW);
  // Whole numbers keep the check exact: an element covered m times holds m * v without rounding,
  // and dividing by m gives v back, so EXPECT_EQ needs no tolerance.
  for (double& e : image) e = v(rng);
  Values window;
  // Rows run in the inner loop because the window has to be column-major like the image. Its
  // element (1,1) comes from (3 + 1) + (2 + 1) * 12 = 40.
  for (std::size_t j = 0; j < kWinW; ++j)
    for (std::size_t i = 0; i < kWinH; ++i) window.push_back(image[(kI0 + i) + (kJ0 + j) * kH]);
  const Array ref = Array::matrix(3, 3, Values(9, 100.0)),
              win = Array::matrix(kWinH, kWinW, window);
  const Array n2 = Array::scalar(7), tau = Array::scalar(0);
  mexcall::Result found = simscan().call(3, {&ref, &win, &n2, &tau});
  ASSERT_TRUE(found.ok) << found.error;
  Values r = found.outputs[1].values(), c = found.outputs[2].values();
  // simscan counts its offsets from the window's corner and tileadd from the corner of S, so the
  // origin is added to both before the call.
  for (double& e : r) e += kI0;
  for (double& e : c) e += kJ0;
  const Array ra = Array::doubles({1, 1, r.size()}, r), ca = Array::doubles({1, 1, c.size()}, c);
  const Array sz = Array::row({double(kH), double(kW)});
  const auto [s, cover] = added({&found.outputs[0], &ra, &ca, &sz});
  const Values sv = s.values(), cv = cover.values();
  double covered = 0;
  for (std::size_t p = 0; p < image.size(); ++p) {
    // p is a column-major index into a 12-row image, so the remainder is the row and the quotient
    // the column: p = 40 is row 4, column 3.
    const std::size_t i = p % kH, j = p / kH;
    const bool inside = i >= kI0 && i < kI0 + kWinH && j >= kJ0 && j < kJ0 + kWinW;
    if (!inside) {
      EXPECT_EQ(cv[p], 0.0) << p;
    } else if (cv[p] != 0) {
      // Elements inside the window that no block reached are skipped, since their quotient would
      // be 0 / 0.
      EXPECT_EQ(sv[p] / cv[p], image[p]) << p;
    }
    covered += cv[p];
  }
  // Seven blocks of 3 x 3 must add 63 to C in all. Without this total the loop above would also
  // pass if nothing had been added at all.
  EXPECT_EQ(covered, 7 * 9.0);
}

// Offsets: whole numbers >= 0 with the block inside; the first block that
// is not is named, counted from 1.
TEST(Tileadd, BlocksThatDoNotFit) {
  // A 2 x 3 block in a 5 x 6 array fits at row offsets 0 to 3 and column offsets 0 to 3. The 30
  // elements expected below are just 5 * 6, which shows that the call went through.
  const Array b = Array::doubles({2, 3, 3}, Values(18, 1.0)), sz = Array::row({5, 6});
  for (const OffsetFit& f : offset_fits()) {
    const Array r = Array::row(f.r), c = Array::row(f.c);
    if (f.misfit == 0)
      EXPECT_EQ(added({&b, &r, &c, &sz}).second.values().size(), 30u) << f.name();
    else
      EXPECT_EQ(moduletest::failure(tileadd(), 2, {&b, &r, &c, &sz}), misfit(f.misfit)) << f.name();
  }
}

// Errors: each call fails at one check, and most would fail later ones too,
// which shows the order.
TEST(TileaddErrors, EveryMessageInItsOrder) {
  // The base arguments are valid together: three 2 x 2 blocks at (0,0), (1,0) and (2,1) of a 4 x 4
  // array, with three weights. Each case swaps in one or more bad arguments.
  const Array b = Array::doubles({2, 2, 3}, Values(12, 1.0));
  const Array r = Array::row({0, 1, 2}), c = Array::row({0, 0, 1}), sz = Array::row({4, 4});
  const Array w = Array::row({1, 2, 3});
  const Array single_b = Array::of_class(ClassId::Single, {2, 2, 3});
  // A 2 x 2 B is one block, while r and c hold three offsets, so these would fail the count of r
  // too. Getting the message for B shows that its class is checked first.
  const Array int_b = Array::of_class(ClassId::Int16, {2, 2});
  const Array logical_b = Array::of_class(ClassId::Logical, {2, 2});
  const Array char_b = Array::of_class(ClassId::Char, {2, 2});
  const Array complex_b = Array::complex({2, 2}, Values(4, 1.0), Values(4, 1.0));
  const Array sparse_b = Array::sparse(2, 2, 1);
  const Array four_d = Array::doubles({2, 2, 1, 2}, Values(8, 1.0));
  const Array cell = Array::of_class(ClassId::Cell, {1, 3});
  const Array st = Array::of_class(ClassId::Struct, {1, 1});
  const Array obj = Array::of_class(ClassId::Object, {1, 1});
  const Array two = Array::row({0, 0}), four = Array::row({0, 0, 0, 0}),
              empty = Array::matrix(0, 0, {});
  const Array single3 = Array::of_class(ClassId::Single, {1, 3});
  const Array complex3 = Array::complex({1, 3}, {0, 0, 0}, {0, 0, 1});
  const Array sparse3 = Array::sparse(1, 3, 3);
  const Array int3 = Array::of_class(ClassId::Int32, {3, 1});
  // sz_cube has the right number of elements but is 1 x 1 x 2. The size must be a row or a column,
  // so its shape counts as well as its length.
  const Array sz1 = Array::scalar(4), sz3 = Array::row({4, 4, 1}),
              sz_cube = Array::doubles({1, 1, 2}, {4, 4});
  const Array sz_neg = Array::row({-1, 4}), sz_frac = Array::row({4, 4.5}),
              sz_nan = Array::row({kNaN, 4});
  // 2147483648 is 2^31, one more than the largest 32-bit signed integer, and must be refused
  // before it is narrowed to one.
  const Array sz_big = Array::row({4, 2147483648.0}),
              single_sz = Array::of_class(ClassId::Single, {1, 2});
  // Block 1 fills this 2 x 2 array exactly. With r_far, blocks 2 and 3 both start outside it, so
  // the message has to name the first of them.
  const Array sz_small = Array::row({2, 2});
  const Array w2 = Array::row({1, 2}), single_w = Array::of_class(ClassId::Single, {1, 1});
  const Array complex_w = Array::complex({1, 1}, {1}, {1});
  // Row 3 plus a height of 2 is 5, past the 4 rows of sz, so block 2 of r_far does not fit. In
  // c_half the second offset is inside the array but is not a whole number, and it gets the same
  // message.
  const Array r_far = Array::row({0, 3, 2}), c_half = Array::row({0, 0.5, 0});
  // Both the class and the length are wrong for three blocks. The message about the kind is
  // expected, so the class comes before the count; single_w2 does the same for the weights.
  const Array int2 = Array::of_class(ClassId::Int32, {1, 2});
  const Array logical3 = Array::of_class(ClassId::Logical, {1, 3});
  const Array char3 = Array::of_class(ClassId::Char, {1, 3});
  const Array single_w2 = Array::of_class(ClassId::Single, {1, 2});

  // Each row gives a name, the number of outputs asked for, the inputs and the message. The order
  // they pin down is input count, output count, B, r, c, size, weights, and last the fit of the
  // blocks, with class before length for r, c and the weights. A new check needs a row that also
  // breaks a later one, or its place is not tested.
  expect_errors(
      tileadd(),
      {
          {"no inputs", 1, {}, kInputCount},
          {"three inputs", 1, {&b, &r, &c}, kInputCount},
          {"six inputs", 1, {&b, &r, &c, &sz, &w, &w}, kInputCount},
          {"three bad inputs, three outputs", 3, {&cell, &cell, &cell}, kInputCount},
          {"three outputs", 3, {&b, &r, &c, &sz}, kTooManyOutputs},
          {"three outputs, bad B", 3, {&single_b, &cell, &cell, &cell, &cell}, kTooManyOutputs},
          {"single B", 1, {&single_b, &r, &c, &sz}, kBadB},
          {"int16 B", 1, {&int_b, &r, &c, &sz}, kBadB},
          {"logical B", 1, {&logical_b, &r, &c, &sz}, kBadB},
          {"char B", 1, {&char_b, &r, &c, &sz}, kBadB},
          {"complex B", 1, {&complex_b, &r, &c, &sz}, kBadB},
          {"sparse B", 1, {&sparse_b, &r, &c, &sz}, kBadB},
          {"4-D B", 1, {&four_d, &r, &c, &sz}, kBadB},
          {"cell B, bad r", 2, {&cell, &cell, &c, &sz}, kBadB},
          {"struct B", 1, {&st, &r, &c, &sz}, kBadB},
          {"single r", 1, {&b, &single3, &c, &sz}, kRKind},
          {"int32 r", 1, {&b, &int3, &c, &sz}, kRKind},
          {"logical r", 1, {&b, &logical3, &c, &sz}, kRKind},
          {"complex r", 1, {&b, &complex3, &c, &sz}, kRKind},
          {"sparse r", 1, {&b, &sparse3, &c, &sz}, kRKind},
          {"cell r", 1, {&b, &cell, &c, &sz}, kRKind},
          {"object r", 1, {&b, &obj, &c, &sz}, kRKind},
          {"two int32 row offsets, bad c", 1, {&b, &int2, &cell, &sz}, kRKind},
          {"two row offsets, bad c", 1, {&b, &two, &cell, &sz}, kBadR},
          {"two row offsets, single c", 1, {&b, &two, &single3, &sz}, kBadR},
          {"four row offsets", 1, {&b, &four, &c, &sz}, kBadR},
          {"no row offsets", 1, {&b, &empty, &c, &sz}, kBadR},
          {"single c", 1, {&b, &r, &single3, &sz}, kCKind},
          {"sparse c", 1, {&b, &r, &sparse3, &sz}, kCKind},
          {"char c, bad size", 1, {&b, &r, &char3, &cell}, kCKind},
          {"two int32 column offsets", 1, {&b, &r, &int2, &sz}, kCKind},
          {"two column offsets, bad size", 1, {&b, &r, &two, &cell}, kBadC},
          {"cell size, bad weights", 1, {&b, &r, &c, &cell, &w2}, kBadSize},
          {"one-element size", 1, {&b, &r, &c, &sz1}, kBadSize},
          {"three-element size", 1, {&b, &r, &c, &sz3}, kBadSize},
          {"1x1x2 size", 1, {&b, &r, &c, &sz_cube}, kBadSize},
          {"single size", 1, {&b, &r, &c, &single_sz}, kBadSize},
          {"negative extent", 1, {&b, &r, &c, &sz_neg}, kBadSize},
          {"fractional extent", 1, {&b, &r, &c, &sz_frac}, kBadSize},
          {"NaN extent", 1, {&b, &r, &c, &sz_nan}, kBadSize},
          {"extent 2^31", 1, {&b, &r, &c, &sz_big}, kBadSize},
          {"single weight", 1, {&b, &r, &c, &sz, &single_w}, kWeightsKind},
          {"complex weight", 1, {&b, &r, &c, &sz, &complex_w}, kWeightsKind},
          {"cell weights", 1, {&b, &r, &c, &sz, &cell}, kWeightsKind},
          {"logical weights", 1, {&b, &r, &c, &sz, &logical3}, kWeightsKind},
          {"two single weights for three, misfit",
           1,
           {&b, &r_far, &c, &sz, &single_w2},
           kWeightsKind},
          {"two weights for three, misfit", 1, {&b, &r_far, &c, &sz, &w2}, kBadWeights},
          {"no weights for three", 1, {&b, &r, &c, &sz, &empty}, kBadWeights},
          {"block 2 one row past", 1, {&b, &r_far, &c, &sz, &w}, misfit(2)},
          {"block 2 at half a column", 0, {&b, &r, &c_half, &sz}, misfit(2)},
          {"block 2 first past a 2 x 2 array", 2, {&b, &r_far, &c, &sz_small}, misfit(2)},
      });
}

// The stand-in maps these arrays lazily; each runs under both host
// behaviours for extents of 2^31 or more.

using TileaddHuge = HugeHostTest;

// Column 32768 of a 65537 x 32769 S starts at element 2^31 + 2^15.
TEST_P(TileaddHuge, OffsetsPast32Bits) {
  // The second block sits on the last two rows of the last column, so it ends on the very last
  // element of S. The weight of 2 turns 1, 2, 3, 4 into 2, 4, 6, 8, and C is 2 under both blocks.
  const Array b = Array::doubles({2, 1, 2}, {1, 2, 3, 4});
  const Array r = Array::row({0, 65535}), c = Array::row({0, 32768});
  const Array sz = Array::row({65537, 32769}), w = Array::scalar(2);
  const mexcall::Result res = tileadd().call(2, {&b, &r, &c, &sz, &w});
  ASSERT_TRUE(res.ok) << res.error;
  // The size_t operand makes the product 64 bits wide: 32768 * 65537 is 2147516416, which would
  // overflow an int.
  const std::size_t far_element = std::size_t{32768} * 65537 + 65535;
  // S and C each span a little over 16 GiB, so only a few elements are read through the raw
  // pointers and the arrays are never compared whole.
  const double* s = mxGetPr(res.outputs[0].get());
  const double* cover = mxGetPr(res.outputs[1].get());
  EXPECT_EQ((Values{s[0], s[1], s[far_element], s[far_element + 1]}), (Values{2, 4, 6, 8}));
  EXPECT_EQ((Values{cover[0], cover[1], cover[far_element], cover[far_element + 1]}),
            (Values{2, 2, 2, 2}));
  // The elements next to the blocks, one after the first and one before the second, must still be
  // 0.
  EXPECT_EQ((Values{s[2], s[far_element - 1]}), (Values{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, TileaddHuge, both_hosts(), HostName());

// B with an extent of 2^31 or more is refused, never read by its low 32 bits
// (2 x (2^32 + 2) reads as 2 x 2, one block); r and c are counted at full
// width, so 2^32 + 1 offsets are not one.
struct HugeCase {
  const char* name;
  Dims b, r;
  std::size_t wide;  // the first extent of 2^31 or more that the host is asked for, or 0
  const std::string& message;
  friend void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }
};

// In the slices case r holds one offset for 2^31 blocks, which would also be a wrong count, so the
// extents of B are checked before the length of r. In the last case B is a valid single block and
// only the length of r is wrong; its low 32 bits are 1, which would match that block.
const HugeCase kHugeCases[] = {
    {"BColumnsTwo32Plus2", {2, kTwo32 + 2}, {1, 1}, kTwo32 + 2, kBTooLarge},
    {"BSlicesTwo31", {1, 1, kTwo31}, {1, 1}, kTwo31, kBTooLarge},
    {"BRowsTwo31", {kTwo31, 1}, {1, 1}, kTwo31, kBTooLarge},
    {"ROffsetsTwo32Plus1", {2, 2}, {1, kTwo32 + 1}, 0, kBadR},
};

using TileaddHugeErrors = HugeTest<HugeCase>;

TEST_P(TileaddHugeErrors, AreRefused) {
  const HugeCase& c = huge_case();
  // The column offset and the size are valid for one small block, which leaves B or r as the only
  // reason to refuse.
  const Array b = huge(c.b), r = huge(c.r), cs = Array::scalar(0), sz = Array::row({4, 4});
  EXPECT_EQ(moduletest::failure(tileadd(), 1, {&b, &r, &cs, &sz}),
            expected_refusal(mode(), c.wide, c.message));
}

INSTANTIATE_TEST_SUITE_P(Cases, TileaddHugeErrors, under_both_hosts(kHugeCases), HugeName());

// A B without columns has counts that a truncating host cannot tell from its
// cut extents: 1 x 0 x (2^32 + 2) is taken as 1 x 0 x 2, two blocks, and
// 2 x 0 x (2^32 + 1) as one block, which then does not fit at column 7 of
// 3. Nothing is read from either, as the help says; a refusing host refuses
// both. They have no element, so nothing is mapped.
using TileaddHiddenWide = WideHostTest;

TEST_P(TileaddHiddenWide, EmptyBIsTakenAtItsCutExtents) {
  const Array two_blocks = huge({1, 0, kTwo32 + 2}), one_block = huge({2, 0, kTwo32 + 1});
  // The offsets are chosen for the cut extents: two of them for two blocks, at column 5 of 6,
  // where a block of width 0 fits since 5 + 0 <= 6.
  const Array r2 = Array::row({0, 0}), c2 = Array::row({5, 5}), sz2 = Array::row({13, 6});
  const Array r1 = Array::scalar(0), c1 = Array::scalar(7), sz1 = Array::row({3, 3});
  // A refusing host is expected to name the full extent, 2^32 + 2 or 2^32 + 1, and not the cut
  // one.
  if (GetParam() == WideExtents::Refuse) {
    EXPECT_EQ(failure(tileadd(), 2, {&two_blocks, &r2, &c2, &sz2}), host_refusal(kTwo32 + 2));
    EXPECT_EQ(failure(tileadd(), 1, {&one_block, &r1, &c1, &sz1}), host_refusal(kTwo32 + 1));
    return;
  }
  const auto [s, cover] = added({&two_blocks, &r2, &c2, &sz2});
  EXPECT_EQ(s.dims(), (Dims{13, 6}));
  // 78 is 13 * 6: blocks without columns leave all of S and C at zero.
  EXPECT_EQ(s.values(), Values(78, 0.0));
  EXPECT_EQ(cover.values(), Values(78, 0.0));
  // A block without columns still has to lie inside the array: 7 + 0 is past the 3 columns, so
  // block 1 is reported although it would add nothing.
  EXPECT_EQ(failure(tileadd(), 1, {&one_block, &r1, &c1, &sz1}), misfit(1));
}

INSTANTIATE_TEST_SUITE_P(Hosts, TileaddHiddenWide, both_hosts(), HostName());

}  // namespace
