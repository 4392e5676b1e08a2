// tilepick through the stand-in host, loaded from the shipped tilepick.mexa64,
// against plain indexing, and with tileadd.mexa64, whose adjoint it is.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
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
using kerneltest::bits;

// Expected when r and c differ in their number of elements, whatever the shapes: two values of c
// for three of r, or none for three.
const std::string kCounts = "r and c must hold one value for each block.";
// Expected for 2^31 blocks with matching counts; when the counts differ, kCounts is the message
// even if one of them is past 32 bits.
const std::string kTooManyBlocks = "Too many blocks.";

// k counts from 1, so an offset at index 1 of r or c is reported as block 2.
std::string misfit(int k) {
  return "Block " + std::to_string(k) + " does not fit in X.";
}

// The static reference is bound on the first call, so the module is loaded once and later tests
// reuse it; tileadd() works the same way.
const mexcall::Module& tilepick() {
  static const mexcall::Module& module = load("tilepick");
  return module;
}
const mexcall::Module& tileadd() {
  static const mexcall::Module& module = load("tileadd");
  return module;
}

// B of a call that must succeed.
Array picked(std::initializer_list<const Array*> inputs) {
  // One output is requested here; tests that need another nlhs, or an error text, do not go
  // through this helper.
  mexcall::Result r = tilepick().call(1, inputs);
  EXPECT_TRUE(r.ok) << r.error;
  // EXPECT_TRUE records a failure but does not stop, and ASSERT_TRUE cannot be used in a function
  // that returns a value. Without this return the next line would read an output the failed call
  // may not have made; the empty Array is what the ASSERT_TRUE(B) of the callers catches.
  if (!r.ok) return {};
  return std::move(r.outputs[0]);
}

// Blocks at positions drawn from few, so that they overlap and repeat.
struct Positions {
  // Offsets counted from 0 and kept as doubles, as the module takes them; r[k] and c[k] together
  // place block k, so both must have the same length.
  Values r, c;
};

// The block must be no larger than X, or the bounds of the distributions would be reversed, which
// the standard library does not allow. A fixed seed repeats the same blocks on each run, and n = 0
// gives two empty lists.
Positions positions(int n, int h_x, int w_x, int h_blk, int w_blk, unsigned seed) {
  std::mt19937 rng(seed);
  // Both bounds are inclusive, so the last start still fits: 6 rows and a block of 2 give offsets
  // 0 to 4, and offset 4 covers rows 4 and 5. A block as large as X leaves only offset 0.
  std::uniform_int_distribution<int> row(0, h_x - h_blk), col(0, w_x - w_blk);
  Positions p;
  for (int k = 0; k < n; ++k) {
    p.r.push_back(row(rng));
    p.c.push_back(col(rng));
  }
  return p;
}

// B(:, :, k) = X(r_k + (0 : h_blk-1), c_k + (0 : w_blk-1)), read element by
// element.
Values by_indexing(const Values& X, int h_x, const Positions& p, int h_blk, int w_blk) {
  Values B;
  for (std::size_t k = 0; k < p.r.size(); ++k) {
    // The offsets were drawn as ints, so converting them from double loses nothing.
    const Values block = reference::sub_array(X.data(), h_x, std::int64_t(p.r[k]),
                                              std::int64_t(p.c[k]), h_blk, w_blk);
    // Appending whole blocks puts slice k after slice k-1, the storage order of an h x w x n
    // array, so the result can be compared with the values of B directly.
    B.insert(B.end(), block.begin(), block.end());
  }
  return B;
}

struct Shape {
  int h_x, w_x, h_blk, w_blk, n;
  // Defined inside the class, it is found through its Shape argument alone. Shape{6, 9, 2, 3, 7}
  // becomes 7Blocks2x3Of6x9: letters and digits, as a test name requires.
  friend std::string name_of(const Shape& s) {
    return std::to_string(s.n) + "Blocks" + std::to_string(s.h_blk) + "x" +
           std::to_string(s.w_blk) + "Of" + std::to_string(s.h_x) + "x" + std::to_string(s.w_x);
  }
  // GoogleTest calls this to print the parameter, which would otherwise appear as raw bytes.
  friend void PrintTo(const Shape& s, std::ostream* os) { *os << name_of(s); }
  // Gives three extents even for n = 1; the comparison with the host's dims passes them through
  // host_dims first.
  Dims b_dims() const { return {std::size_t(h_blk), std::size_t(w_blk), std::size_t(n)}; }
};

class OverShapes : public ::testing::TestWithParam<Shape> {};

// Every bit as indexing gives it: NaN payloads (signalling ones too), -0,
// infinities, subnormals. B is h x w x n; the host shows n = 1 as h x w.
TEST_P(OverShapes, EveryBitAsPlainIndexing) {
  const Shape& s = GetParam();
  const Values X = kerneltest::nan_mix(std::size_t(s.h_x) * std::size_t(s.w_x), 17);
  const Positions p = positions(s.n, s.h_x, s.w_x, s.h_blk, s.w_blk, 19);
  const Array x = Array::matrix(std::size_t(s.h_x), std::size_t(s.w_x), X), r = Array::row(p.r),
              c = Array::row(p.c), blk = Array::row({double(s.h_blk), double(s.w_blk)});
  // This setting outlives the call, so it is put back right after it and before the ASSERT_TRUE,
  // which leaves the test on failure and would otherwise carry the setting into later tests.
  standin::set_new_data(standin::NewData::Marked);
  const Array B = picked({&x, &r, &c, &blk});
  standin::set_new_data(standin::NewData::Zeros);
  ASSERT_TRUE(B);
  EXPECT_EQ(B.dims(), host_dims(s.b_dims()));
  // Bit patterns are compared because == would reject equal NaNs and accept -0 for 0.
  EXPECT_EQ(bits(B.values()), bits(by_indexing(X, s.h_x, p, s.h_blk, s.w_blk)));
}

// tileadd(tilepick(X, r, c, b), r, c, size(X)) adds every picked block back
// where it came from: the literal sum, bit for bit, NaNs included.
TEST_P(OverShapes, TileaddOfThePickedBlocksIsTheLiteralSum) {
  const Shape& s = GetParam();
  const Values X = kerneltest::nan_mix(std::size_t(s.h_x) * std::size_t(s.w_x), 23);
  const Positions p = positions(s.n, s.h_x, s.w_x, s.h_blk, s.w_blk, 29);
  const Array x = Array::matrix(std::size_t(s.h_x), std::size_t(s.w_x), X), r = Array::row(p.r),
              c = Array::row(p.c), blk = Array::row({double(s.h_blk), double(s.w_blk)}),
              sz = Array::row({double(s.h_x), double(s.w_x)});
  const Array B = picked({&x, &r, &c, &blk});
  ASSERT_TRUE(B);
  const mexcall::Result S = tileadd().call(1, {&B, &r, &c, &sz});
  ASSERT_TRUE(S.ok) << S.error;
  // The expected sum starts from blocks read by plain indexing, not from B, so an error in the
  // picked blocks cannot appear on both sides and cancel.
  const Values blocks = by_indexing(X, s.h_x, p, s.h_blk, s.w_blk);
  // Elements that no block covers stay 0.0, and one covered by several blocks collects a term from
  // each.
  Values want(X.size(), 0.0);
  reference::position_add(blocks.data(), s.h_blk, s.w_blk, s.n, p.r.data(), p.c.data(), nullptr, 0,
                          s.h_x, want.data(), nullptr);
  EXPECT_EQ(bits(S.outputs[0].values()), bits(want));
}

// <tilepick(X), B> = <X, tileadd(B)> for any B of the stack's shape; on
// small integers both sides are exact.
TEST_P(OverShapes, IsTheAdjointOfTileadd) {
  const Shape& s = GetParam();
  std::mt19937 rng(31);
  // Small integers keep every partial sum exact in a double. The largest stack, 8 x 8 x 40, has
  // 2560 products of at most 64, so its sum stays within 163840, far below 2^53, and the order of
  // addition cannot change it.
  std::uniform_int_distribution<int> v(-8, 8);
  // The element count of b is multiplied as int before the cast, which is enough for the small
  // shapes listed below.
  Values X(std::size_t(s.h_x) * std::size_t(s.w_x)), b(std::size_t(s.h_blk * s.w_blk * s.n));
  for (double& e : X) e = v(rng);
  for (double& e : b) e = v(rng);
  const Positions p = positions(s.n, s.h_x, s.w_x, s.h_blk, s.w_blk, 37);
  const Array x = Array::matrix(std::size_t(s.h_x), std::size_t(s.w_x), X), r = Array::row(p.r),
              c = Array::row(p.c), blk = Array::row({double(s.h_blk), double(s.w_blk)}),
              sz = Array::row({double(s.h_x), double(s.w_x)}), B = Array::doubles(s.b_dims(), b);
  const Array P = picked({&x, &r, &c, &blk});
  ASSERT_TRUE(P);
  const mexcall::Result S = tileadd().call(1, {&B, &r, &c, &sz});
  ASSERT_TRUE(S.ok) << S.error;
  const Values pv = P.values(), sv = S.outputs[0].values();
  double left = 0, right = 0;
  // For a single 1 x 1 block at element e, left is X[e] * b[0]; tileadd puts b[0] at e, so right
  // is the same product. Overlapping blocks add up in sv, and with no blocks both sums are 0.
  for (std::size_t k = 0; k < b.size(); ++k) left += pv[k] * b[k];
  for (std::size_t k = 0; k < X.size(); ++k) right += X[k] * sv[k];
  EXPECT_EQ(left, right);
}

// The shapes include the edges: a block as large as X, so both blocks coincide; no blocks at all;
// and a 1 x 1 X picked three times. 8 x 8 blocks in a 12 x 12 X have 5 x 5 = 25 positions, so 40
// of them must repeat.
INSTANTIATE_TEST_SUITE_P(Shapes, OverShapes,
                         ::testing::Values(Shape{3, 4, 1, 1, 5}, Shape{6, 9, 2, 3, 7},
                                           Shape{5, 4, 5, 4, 2}, Shape{12, 12, 8, 8, 40},
                                           Shape{3, 10, 1, 6, 9}, Shape{9, 4, 7, 1, 6},
                                           Shape{16, 11, 5, 3, 30}, Shape{5, 5, 3, 2, 1},
                                           Shape{4, 4, 2, 2, 0}, Shape{1, 1, 1, 1, 3}),
                         ByName());

// r and c of any shape with n elements, read in storage order; a square
// block from one value, a block size given as a column.
TEST(Tilepick, ShapesOfTheInputs) {
  // Stored by columns, this is [1 2 3 4; 5 6 7 8; 9 10 11 12], so a mix-up of rows and columns
  // changes the picked values.
  const Array x = Array::matrix(3, 4, {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12});
  // The first block starts at row 1, column 1 (from 0) and reads 6, 10 down its first column, then
  // 7, 11. The others start at (0, 0), (1, 2) and (0, 1).
  const Values want = {6, 10, 7, 11, 1, 5, 2, 6, 7, 11, 8, 12, 2, 6, 3, 7};
  const Values r = {1, 0, 1, 0}, c = {1, 0, 2, 1};
  const Array blk = Array::scalar(2), blk_column = Array::matrix(2, 1, {2, 2});
  // The first pair is spelled out because the type of the braced list is deduced from it; the bare
  // braces after it convert to that type. The last two pairs give r and c different shapes with
  // the same four elements.
  for (const std::pair<Dims, Dims>& d : {std::pair<Dims, Dims>{{1, 4}, {1, 4}},
                                         {{4, 1}, {4, 1}},
                                         {{2, 2}, {2, 2}},
                                         {{1, 1, 4}, {1, 1, 4}},
                                         {{1, 4}, {4, 1}},
                                         {{2, 2}, {1, 1, 2, 2}}}) {
    const Array ra = Array::doubles(d.first, r), ca = Array::doubles(d.second, c);
    for (const Array* b : {&blk, &blk_column}) {
      const Array B = picked({&x, &ra, &ca, b});
      ASSERT_TRUE(B);
      EXPECT_EQ(B.values(), want) << dims_name(d.first) << ", " << dims_name(d.second);
      EXPECT_EQ(B.dims(), (Dims{2, 2, 4}));
    }
  }
}

TEST(Tilepick, Slots) {
  // X is [1 3; 2 4]; row offset 0 and column offset 1 pick the 3, while swapped offsets would pick
  // the 2.
  const Array x = Array::matrix(2, 2, {1, 2, 3, 4}), zero = Array::scalar(0),
              one = Array::scalar(1);
  // With nlhs = 0 the result must still arrive in the first slot, as it does with one output
  // requested.
  for (int nlhs : {0, 1}) {
    const mexcall::Result r = tilepick().call(nlhs, {&x, &zero, &one, &one});
    expect_slots(r, nlhs, 1, 1);
    EXPECT_EQ(r.outputs[0].values(), (Values{3})) << nlhs;
  }
}

// Offsets: whole numbers >= 0 (-0 is 0) with the block inside X, compared
// exactly; the first block that is not is named, counted from 1.
TEST(Tilepick, BlocksThatDoNotFit) {
  // A 2 x 3 block in a 5 x 6 X can start at rows 0 to 3 and columns 0 to 3.
  const Array x = Array::matrix(5, 6, Values(30, 1.0)), blk = Array::row({2, 3});
  for (const OffsetFit& f : offset_fits()) {
    const Array r = Array::row(f.r), c = Array::row(f.c);
    // A misfit of 0 means that the offsets are valid; another value is the number of the block the
    // message must name. The valid cases hold three blocks each, hence the last extent of 3.
    if (f.misfit == 0) {
      const Array B = picked({&x, &r, &c, &blk});
      ASSERT_TRUE(B) << f.name();
      EXPECT_EQ(B.dims(), (Dims{2, 3, 3})) << f.name();
    } else {
      EXPECT_EQ(moduletest::failure(tilepick(), 1, {&x, &r, &c, &blk}), misfit(f.misfit))
          << f.name();
    }
  }
}

// Errors: each call fails at one check, and most would fail later ones too,
// which shows the order.
TEST(TilepickErrors, EveryMessageInItsOrder) {
  const Array x = Array::matrix(5, 6, Values(30, 1.0));
  // A valid set that reaches the limits: block 2 starts at row 3, column 4 and ends on the last
  // row and column of X. The calls below replace single arguments, so their errors come from what
  // was replaced.
  const Array r = Array::row({0, 3, 1}), c = Array::row({0, 4, 2}), blk = Array::scalar(2);
  const Array cell = Array::of_class(ClassId::Cell, {1, 1});
  const Array st = Array::of_class(ClassId::Struct, {1, 1});
  const Array single_x = Array::of_class(ClassId::Single, {5, 6});
  const Array int_x = Array::of_class(ClassId::Int16, {5, 6});
  const Array logical_x = Array::of_class(ClassId::Logical, {5, 6});
  const Array char_x = Array::of_class(ClassId::Char, {5, 6});
  const Array complex_x = Array::complex({5, 6}, Values(30, 1.0), Values(30, 0.0));
  const Array sparse_x = Array::sparse(5, 6, 2);
  const Array cube_x = Array::doubles({5, 6, 2}, Values(60, 1.0));
  const Array single_r = Array::of_class(ClassId::Single, {1, 3});
  const Array int_r = Array::of_class(ClassId::Int32, {1, 3});
  const Array logical_r = Array::of_class(ClassId::Logical, {1, 3});
  const Array char_r = Array::of_class(ClassId::Char, {1, 3});
  const Array complex_r = Array::complex({1, 3}, {0, 0, 0}, {0, 0, 1});
  const Array sparse_r = Array::sparse(1, 3, 3);
  const Array cell_r = Array::of_class(ClassId::Cell, {1, 3});
  const Array two = Array::row({0, 0}), empty = Array::matrix(0, 0, {});
  const Array three = Array::row({2, 2, 1}), zero = Array::scalar(0), minus = Array::scalar(-1),
              half = Array::scalar(1.5), nan = Array::scalar(kNaN), inf = Array::scalar(kInf),
              two31 = Array::scalar(2147483648.0);
  const Array int32 = Array::of_class(ClassId::Int32, {1, 1});
  const Array yes = logical_true(), a = char_a();
  const Array complex1 = Array::complex({1, 1}, {2}, {0});
  const Array tall = Array::row({6, 2}), wide = Array::row({2, 7});
  const Array far_r = Array::row({0, 4, 9});  // block 2 one row past

  // The order pinned here is input count, output count, X, r, c, matching counts, the block size
  // itself, the block size against X, then the offsets. Moving a check in the module makes the
  // calls with two faults fail: far_r with a cell block size must report the block size, and with
  // a block taller than X the size again.
  expect_errors(
      tilepick(),
      {
          {"no inputs", 1, {}, kInputCount},
          {"three inputs", 1, {&x, &r, &c}, kInputCount},
          {"five inputs", 1, {&x, &r, &c, &blk, &blk}, kInputCount},
          {"three cells, two outputs", 2, {&cell, &cell, &cell}, kInputCount},
          {"two outputs", 2, {&x, &r, &c, &blk}, kTooManyOutputs},
          {"two outputs, bad X", 2, {&cell, &cell, &cell, &cell}, kTooManyOutputs},
          {"single X, bad r", 1, {&single_x, &cell, &c, &blk}, kBadMatrixX},
          {"int16 X", 1, {&int_x, &r, &c, &blk}, kBadMatrixX},
          {"logical X", 1, {&logical_x, &r, &c, &blk}, kBadMatrixX},
          {"char X", 1, {&char_x, &r, &c, &blk}, kBadMatrixX},
          {"complex X", 1, {&complex_x, &r, &c, &blk}, kBadMatrixX},
          {"sparse X", 1, {&sparse_x, &r, &c, &blk}, kBadMatrixX},
          {"3-D X", 1, {&cube_x, &r, &c, &blk}, kBadMatrixX},
          {"cell X", 0, {&cell, &r, &c, &blk}, kBadMatrixX},
          {"struct X", 1, {&st, &r, &c, &blk}, kBadMatrixX},
          {"single r, bad c", 1, {&x, &single_r, &cell, &blk}, kBadRows},
          {"int32 r", 1, {&x, &int_r, &c, &blk}, kBadRows},
          {"logical r", 1, {&x, &logical_r, &c, &blk}, kBadRows},
          {"char r", 1, {&x, &char_r, &c, &blk}, kBadRows},
          {"complex r", 1, {&x, &complex_r, &c, &blk}, kBadRows},
          {"sparse r", 1, {&x, &sparse_r, &c, &blk}, kBadRows},
          {"cell r", 1, {&x, &cell_r, &c, &blk}, kBadRows},
          {"single c, two values", 1, {&x, &r, &single_r, &blk}, kBadColumns},
          {"int32 c", 1, {&x, &r, &int_r, &blk}, kBadColumns},
          {"complex c", 1, {&x, &r, &complex_r, &blk}, kBadColumns},
          {"cell c", 1, {&x, &r, &cell, &blk}, kBadColumns},
          {"two c for three r, bad block size", 1, {&x, &r, &two, &cell}, kCounts},
          {"no c for three r", 1, {&x, &r, &empty, &blk}, kCounts},
          {"no r for two c", 1, {&x, &empty, &two, &blk}, kCounts},
          {"cell block size, a misfit", 1, {&x, &far_r, &c, &cell}, kBadBlockSize},
          {"three block extents", 1, {&x, &r, &c, &three}, kBadBlockSize},
          {"no block extent", 1, {&x, &r, &c, &empty}, kBadBlockSize},
          {"block size 0", 1, {&x, &r, &c, &zero}, kBadBlockSize},
          {"block size -1", 1, {&x, &r, &c, &minus}, kBadBlockSize},
          {"block size 1.5", 1, {&x, &r, &c, &half}, kBadBlockSize},
          {"block size NaN", 1, {&x, &r, &c, &nan}, kBadBlockSize},
          {"block size Inf", 1, {&x, &r, &c, &inf}, kBadBlockSize},
          {"block size 2^31", 1, {&x, &r, &c, &two31}, kBadBlockSize},
          {"int32 block size", 1, {&x, &r, &c, &int32}, kBadBlockSize},
          {"logical block size", 1, {&x, &r, &c, &yes}, kBadBlockSize},
          {"char block size", 1, {&x, &r, &c, &a}, kBadBlockSize},
          {"complex block size", 1, {&x, &r, &c, &complex1}, kBadBlockSize},
          {"block taller than X, a misfit", 1, {&x, &far_r, &c, &tall}, kBlockSizeTooLarge},
          {"block wider than X", 1, {&x, &r, &c, &wide}, kBlockSizeTooLarge},
          {"block 2 one row past", 1, {&x, &far_r, &c, &blk}, misfit(2)},
          {"block 2 one row past, no output", 0, {&x, &far_r, &c, &blk}, misfit(2)},
      });
}

// Arrays the stand-in maps lazily (untouched, they cost no memory), under
// both host behaviours for extents of 2^31 or more.
struct HugeCase {
  const char* name;
  Dims x, r, c;
  std::size_t wide;  // the first extent of 2^31 or more the entry asks for, or 0
  // A reference to a message string that must outlive the table; building the table binds it
  // without reading its text.
  const std::string& message;
  friend void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }
};

// The sizes are chosen so that their low 32 bits look harmless: 2^32 + 2 columns would read as 2,
// and 2^32 + 1 rows against one column offset would read as equal counts of 1. The block count
// cases have wide = 0, since their message comes from the number of elements.
const HugeCase kHugeCases[] = {
    {"XRowsTwo31", {kTwo31, 1}, {1, 1}, {1, 1}, kTwo31, kXTooLarge},
    {"XColumnsTwo32Plus2", {1, kTwo32 + 2}, {1, 1}, {1, 1}, kTwo32 + 2, kXTooLarge},
    // Counted at full width, whatever the shape.
    {"BlocksTwo31InARow", {4, 4}, {1, kTwo31}, {kTwo31, 1}, 0, kTooManyBlocks},
    {"BlocksTwo31InAMatrix", {4, 4}, {65536, 32768}, {65536, 32768}, 0, kTooManyBlocks},
    {"BlockCountsDifferPast32Bits", {4, 4}, {1, kTwo32 + 1}, {1, 1}, 0, kCounts},
};

using TilepickHugeErrors = HugeTest<HugeCase>;

TEST_P(TilepickHugeErrors, AreRefused) {
  const HugeCase& cs = huge_case();
  const Array x = huge(cs.x), r = huge(cs.r), c = huge(cs.c), blk = Array::scalar(1);
  // The expected text depends on the host mode as well as on the case, so it is worked out for
  // each run.
  EXPECT_EQ(moduletest::failure(tilepick(), 1, {&x, &r, &c, &blk}),
            expected_refusal(mode(), cs.wide, cs.message));
}

INSTANTIATE_TEST_SUITE_P(Cases, TilepickHugeErrors, under_both_hosts(kHugeCases), HugeName());

using TilepickHuge = HugeHostTest;

// Column 32768 of a 65536 x 32770 X starts at element 2^31: offsets past 32
// bits, for a block's first element and for a column within a block.
TEST_P(TilepickHuge, OffsetsPast32Bits) {
  constexpr std::size_t kH = 65536, kW = 32770;
  const Array x = huge({kH, kW});
  double* p = mxGetPr(x.get());
  // kH is a std::size_t, so the product is formed in 64 bits; as an int it would overflow.
  const std::size_t start = 32768 * kH;  // 2^31
  // Only a handful of elements are written, which keeps the memory used small; the rest read as 0.
  p[0] = 1;
  p[start - 2] = 2;
  p[start + kH - 2] = 3;
  p[start + kH - 1] = 4;
  p[start + 2 * kH - 1] = 5;
  // Block 1 reads p[0] and the untouched p[kH]. Block 2 starts at p[start - 2], just below 2^31,
  // and its second column is p[start + kH - 2], past it. Block 3 starts past 2^31 and ends on the
  // last element of X.
  const Array r = Array::row({0, double(kH - 2), double(kH - 1)}),
              c = Array::row({0, 32767, 32768}), blk = Array::row({1, 2});
  const Array B = picked({&x, &r, &c, &blk});
  ASSERT_TRUE(B);
  EXPECT_EQ(B.values(), (Values{1, 0, 2, 3, 4, 5}));
}

// B of 2^20 x 2^10 x 2^17 doubles (2^50 bytes) fits in no address space:
// the host's creation fails ("out of memory" from the stand-in) and nothing
// is left behind.
TEST_P(TilepickHuge, OutputTooLargeToCreate) {
  constexpr std::size_t kH = std::size_t{1} << 20, kW = std::size_t{1} << 10,
                        kN = std::size_t{1} << 17;
  // Untouched r and c read as zeros, and each block is as large as X, so every offset is valid and
  // the call gets as far as creating B.
  const Array x = huge({kH, kW}), r = huge({1, kN}), c = huge({kN, 1}),
              blk = Array::row({double(kH), double(kW)});
  EXPECT_EQ(moduletest::failure(tilepick(), 1, {&x, &r, &c, &blk}), "out of memory");
}

INSTANTIATE_TEST_SUITE_P(Hosts, TilepickHuge, both_hosts(), HostName());

// An empty X that hides an extent of 2^31 or more is refused.
using TilepickHiddenWide = WideTest<HiddenMatrix>;

TEST_P(TilepickHiddenWide, EmptyXIsRefused) {
  // The one empty array serves as both r and c, so the counts agree at 0 and no offset can fail;
  // the refusal has to come from the extents of X.
  const Array x = huge(wide_case().dims), r = Array::matrix(0, 0, {}), blk = Array::scalar(1);
  EXPECT_EQ(moduletest::failure(tilepick(), 1, {&x, &r, &r, &blk}),
            expected_refusal(mode(), wide_case().wide, kXTooLarge));
}

INSTANTIATE_TEST_SUITE_P(Cases, TilepickHiddenWide, under_both_hosts(kHiddenMatrices), HugeName());

}  // namespace
