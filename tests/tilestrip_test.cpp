// tilestrip through the stand-in host, loaded from the shipped tilestrip.mexa64.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/huge.h"
#include "tests/module_test.h"

namespace {

using namespace moduletest;

// Runs a loaded module that copies every block of a 2-D or 3-D array on a regular grid into one
// column of its output, and checks the values, shape and error text it gives back. A call that
// must succeed goes through strip, which yields the output, and one that must be refused goes
// through failure, which yields the message. Inputs made by iota hold their own linear index, so
// expected columns read as element positions. The parametrized size tables are compared with
// reference, which works out the same columns by plain loops. The error tests pass inputs with two
// faults at once to pin down which check comes first. The module is loaded on first use and shared
// by the tests.
const mexcall::Module& tilestrip() {
  static const mexcall::Module& module = load("tilestrip");
  return module;
}

// 0, 1, 2, ... in storage order, so an element's value is its linear index.
Array iota(const Dims& dims) {
  // The product starts at 1, and an extent of 0 makes it 0, which gives an array with no elements.
  std::size_t n = 1;
  for (std::size_t d : dims) n *= d;
  Values v(n);
  std::iota(v.begin(), v.end(), 0.0);
  return Array::doubles(dims, v);
}

// The output of a call that must succeed.
Array strip(const Array& x, const Array& blocksize) {
  // EXPECT_TRUE records a refusal but does not stop the test, so outputs is indexed only when the
  // call succeeded. After a refusal the caller gets a default Array.
  mexcall::Result r = tilestrip().call(1, {&x, &blocksize});
  EXPECT_TRUE(r.ok) << r.error;
  return r.ok ? std::move(r.outputs[0]) : Array();
}
Array strip(const Array& x, const Array& blocksize, const Array& stepsize) {
  mexcall::Result r = tilestrip().call(1, {&x, &blocksize, &stepsize});
  EXPECT_TRUE(r.ok) << r.error;
  return r.ok ? std::move(r.outputs[0]) : Array();
}

std::string failure(int nlhs, std::initializer_list<const Array*> inputs) {
  return moduletest::failure(tilestrip(), nlhs, inputs);
}

// Independent reference: grid values found by stepping, every block read out
// element by element in its own column-major order.
struct Box {
  std::size_t h, w, d;
};

// Offsets at which a whole block still fits along one axis. Extent 5, block 2, step 2 gives 0 and
// 2, because 4 + 2 is past 5. The test adds to g instead of subtracting blk from extent, since an
// unsigned difference would wrap for a block larger than the extent; as written, that case gives
// an empty list. A step of 0 would loop forever once the block fits.
std::vector<std::size_t> grid_values(std::size_t extent, std::size_t blk, std::size_t step) {
  std::vector<std::size_t> v;
  for (std::size_t g = 0; g + blk <= extent; g += step) v.push_back(g);
  return v;
}

struct Expected {
  Dims dims;
  Values values;
};

// The outer three loops pick the block, with the row offset changing fastest, and so fix the order
// of the columns. The inner three walk one block, with its rows fastest, and so fix the order
// within a column. In a 3 x 3 X, the 2 x 2 block at i = 1, j = 0 reads indices 1, 2, 4, 5.
Expected reference(const Values& x, Box ext, Box blk, Box step) {
  const auto is = grid_values(ext.h, blk.h, step.h);
  const auto js = grid_values(ext.w, blk.w, step.w);
  const auto zs = grid_values(ext.d, blk.d, step.d);
  Expected e;
  // One row per element of a block and one column per grid position. A 2 x 2 block in a 3 x 3 X
  // has 2 x 2 positions, so the result is 4 x 4.
  e.dims = {blk.h * blk.w * blk.d, is.size() * js.size() * zs.size()};
  for (std::size_t z : zs)
    for (std::size_t j : js)
      for (std::size_t i : is)
        for (std::size_t k = 0; k < blk.d; ++k)
          for (std::size_t l = 0; l < blk.w; ++l)
            for (std::size_t r = 0; r < blk.h; ++r)
              e.values.push_back(x[(i + r) + (j + l) * ext.h + (z + k) * ext.h * ext.w]);
  return e;
}

// A row of sizes, two values for a 2-D X (d == 1), three otherwise.
Array sizes(Box b, bool three_d) {
  // The number of sizes has to agree with the dimensions of X: the module refuses three values for
  // a 2-D X and two for a 3-D one, even when the values would fit.
  return three_d ? Array::row({double(b.h), double(b.w), double(b.d)})
                 : Array::row({double(b.h), double(b.w)});
}

// One check for every size: module output against the reference, input untouched.
void check_against_reference(std::mt19937& rng, Box ext, Box blk, const Box* step) {
  std::uniform_real_distribution<double> value(-100.0, 100.0);
  // A depth of 1 means X is built with two dimensions and gets two sizes, so tables that list a
  // 2-D case as {h, w, 1} exercise the two-value form.
  const bool three_d = ext.d > 1;
  Values xs(ext.h * ext.w * ext.d);
  for (double& v : xs) v = value(rng);
  const Array x = Array::doubles(three_d ? Dims{ext.h, ext.w, ext.d} : Dims{ext.h, ext.w}, xs);
  const Array out =
      step ? strip(x, sizes(blk, three_d), sizes(*step, three_d)) : strip(x, sizes(blk, three_d));
  // A null step is a call without stepsize, whose result has to equal that of steps of 1 on every
  // axis.
  const Expected e = reference(xs, ext, blk, step ? *step : Box{1, 1, 1});
  // A refused call in strip returns an empty handle, so this stops here before dims and values are
  // read from it. ASSERT_TRUE leaves only this function, not the calling test.
  ASSERT_TRUE(out);
  EXPECT_EQ(out.dims(), e.dims);
  EXPECT_EQ(out.values(), e.values);
  // The module gets a pointer to x itself, so a write into its input would show up here.
  EXPECT_EQ(x.values(), xs);
}

// Worked examples

TEST(Tilestrip, WorkedExample2D) {
  // The values fill X column by column, so its first column is 1, 2, 3. The block at the top left
  // therefore reads 1, 2, 4, 5, and the next block is one row down, not one column across.
  const Array x = Array::matrix(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  const Array out = strip(x, Array::row({2, 2}));
  EXPECT_EQ(out.dims(), (Dims{4, 4}));
  EXPECT_EQ(out.values(), (Values{1, 2, 4, 5, 2, 3, 5, 6, 4, 5, 7, 8, 5, 6, 8, 9}));
}

TEST(Tilestrip, WorkedExample3D) {
  // A 1 x 1 x 2 block pairs each element of the first slice with the one behind it, 4 places
  // further in storage: 1 with 5, 2 with 6 and so on.
  const Array x = Array::doubles({2, 2, 2}, {1, 2, 3, 4, 5, 6, 7, 8});
  const Array out = strip(x, Array::row({1, 1, 2}));
  EXPECT_EQ(out.dims(), (Dims{2, 4}));
  EXPECT_EQ(out.values(), (Values{1, 5, 2, 6, 3, 7, 4, 8}));
}

// Conversion of sizes: add 0.01, truncate.

struct Conversion {
  double value;
  std::size_t integer;
};

// Values on both sides of the limit: 2.985 becomes 2.995 and is cut to 2, while 2.99 reaches 3.
// Rounding to nearest would fail on 2.985, and plain truncation on 2.99.
constexpr Conversion kConversions[] = {{1, 1},     {1.5, 1},  {1.99, 2},  {2.5, 2},
                                       {2.985, 2}, {2.99, 3}, {7.989, 7}, {7.99, 8}};

TEST(Tilestrip, BlockValuesConvertOnEveryAxis) {
  const Array x = iota({10, 10, 10});
  for (const Conversion& c : kConversions) {
    for (int axis = 0; axis < 3; ++axis) {
      Values b{1, 1, 1};
      b[axis] = c.value;
      const Array out = strip(x, Array::row(b));
      // Only the axis under test loses positions. A value of 2.99 counts as 3 and leaves 10 - 3 +
      // 1 = 8 offsets there, so the output is 3 x 800.
      EXPECT_EQ(out.dims(), (Dims{c.integer, 10 * 10 * (10 - c.integer + 1)}))
          << c.value << " on axis " << axis;
    }
  }
}

TEST(Tilestrip, StepValuesConvertOnEveryAxis) {
  const Array x = iota({10, 10, 10});
  for (const Conversion& c : kConversions) {
    for (int axis = 0; axis < 3; ++axis) {
      Values s{1, 1, 1};
      s[axis] = c.value;
      const Array out = strip(x, Array::row({1, 1, 1}), Array::row(s));
      // With blocks of one element the step alone sets the number of columns. A step of 2.99
      // counts as 3 and visits 0, 3, 6, 9, giving 4 x 100 = 400 columns.
      EXPECT_EQ(out.dims(), (Dims{1, 10 * 10 * grid_values(10, 1, c.integer).size()}))
          << c.value << " on axis " << axis;
    }
  }
}

TEST(Tilestrip, SizesConvertAlsoInTwoDimensions) {
  const Array x = iota({6, 4});
  // [2.99 2] is a 3 x 2 block, [2.5 2] a 2 x 2 one.
  EXPECT_EQ(strip(x, Array::row({2.99, 2})).dims(), (Dims{6, 4 * 3}));
  // A block of 2 rows has 6 - 2 + 1 = 5 row offsets and 4 - 2 + 1 = 3 column offsets, hence 15
  // columns of 4.
  EXPECT_EQ(strip(x, Array::row({2.5, 2})).dims(), (Dims{4, 5 * 3}));
  EXPECT_EQ(strip(x, Array::row({1, 1})).dims(), (Dims{1, 24}));
}

// The largest values with a 32-bit form are accepted.
TEST(Tilestrip, LargestStepsPass) {
  const Array x = iota({4, 5});
  // 2147483647.5 plus 0.01 is cut to 2147483647, the largest signed 32-bit value. Adding the block
  // size to an offset that large no longer fits in 32 bits, yet the grid must simply end after
  // offset 0.
  for (double s : {2147483647.0, 2147483647.5}) {
    const Array out = strip(x, Array::row({2, 2}), Array::row({s, s}));
    EXPECT_EQ(out.values(), (Values{0, 1, 4, 5})) << s;
  }
}

// Grid and steps

TEST(Tilestrip, StepsCombinePerAxis) {
  // Rows start at 0, 2, 4 and columns at 0, 1, 2, which makes 9 blocks. Different steps on the two
  // axes would expose a swap, as steps of 1 and 2 give 5 x 2 = 10 blocks.
  const Array out = strip(iota({6, 4}), Array::row({2, 2}), Array::row({2, 1}));
  EXPECT_EQ(out.dims(), (Dims{4, 9}));
  const Values v = out.values();
  // Blocks at (0, 0), (2, 0), (4, 0), then (0, 1).
  EXPECT_EQ(Values(v.begin(), v.begin() + 16),
            (Values{0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, 6, 7, 12, 13}));
}

TEST(Tilestrip, OnlyWholeBlocksOnTheGrid) {
  const Array x = iota({5, 5});  // element (r, q) is r + 5q
  struct Case {
    double step;
    Values values;
    std::set<double> missing;  // elements in no column
  };
  // Steps 2: grid 0, 2; row 4 and column 4 are left out. Steps 3: grid 0, 3;
  // the blocks skip row 2 and column 2.
  for (const Case& c : {Case{2,
                             {0, 1, 5, 6, 2, 3, 7, 8, 10, 11, 15, 16, 12, 13, 17, 18},
                             {4, 9, 14, 19, 20, 21, 22, 23, 24}},
                        Case{3,
                             {0, 1, 5, 6, 3, 4, 8, 9, 15, 16, 20, 21, 18, 19, 23, 24},
                             {2, 7, 10, 11, 12, 13, 14, 17, 22}}}) {
    const Array out = strip(x, Array::row({2, 2}), Array::row({c.step, c.step}));
    EXPECT_EQ(out.dims(), (Dims{4, 4}));
    EXPECT_EQ(out.values(), c.values) << "steps " << c.step;
    const Values v = out.values();
    const std::set<double> present(v.begin(), v.end());
    for (double m : c.missing) EXPECT_EQ(present.count(m), 0u) << m;
    // Elements of X are distinct, so the two sets can add up to 25 only if the list of missing
    // elements is complete. Here 16 are present and 9 missing for both steps.
    EXPECT_EQ(present.size() + c.missing.size(), 25u);
  }
}

TEST(Tilestrip, StepBeyondTheFreeRangeGivesOneGridValue) {
  // Free ranges 2 and 3; steps just beyond them, beyond the extents, far beyond.
  const Array x = iota({4, 5});
  for (const Values& s : {Values{3, 4}, Values{10, 10}, Values{1e9, 1e9}}) {
    const Array out = strip(x, Array::row({2, 2}), Array::row(s));
    EXPECT_EQ(out.values(), (Values{0, 1, 4, 5})) << s[0];
  }
  // Only along the slices: one grid value there, every row and column offset.
  const Array cube = iota({2, 2, 3});
  // Three slices and a block two deep allow slice offsets 0 and 1, and a step of 2 reaches only 0.
  // The block spans all rows and columns, so the one output column is the first two slices in
  // storage order.
  const Array out = strip(cube, Array::row({2, 2, 2}), Array::row({1, 1, 2}));
  EXPECT_EQ(out.values(), (Values{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(Tilestrip, TwoInputsStepByOne) {
  for (const Dims& d : {Dims{5, 4}, Dims{4, 3, 3}}) {
    const Array x = iota(d);
    const bool three_d = d.size() == 3;
    const Array blk = three_d ? Array::row({2, 2, 2}) : Array::row({2, 3});
    const Array ones = three_d ? Array::row({1, 1, 1}) : Array::row({1, 1});
    // Leaving out stepsize has to give the same values as passing ones explicitly.
    EXPECT_EQ(strip(x, blk).values(), strip(x, blk, ones).values());
  }
}

// Blocks

TEST(Tilestrip, BlockEqualToXIsOneColumn) {
  for (const Dims& d : {Dims{3, 4}, Dims{2, 3, 4}}) {
    const Array x = iota(d);
    Values blk(d.begin(), d.end());
    const Array out = strip(x, Array::row(blk));
    EXPECT_EQ(out.dims(), (Dims{x.values().size(), 1}));
    // The only block is X itself, and both are read in column-major order, so the values come back
    // unchanged.
    EXPECT_EQ(out.values(), x.values());
  }
}

TEST(Tilestrip, UnitBlockIsOneRow) {
  for (const Dims& d : {Dims{3, 4}, Dims{2, 3, 4}}) {
    const Array x = iota(d);
    const Array out = strip(x, d.size() == 3 ? Array::row({1, 1, 1}) : Array::row({1, 1}));
    EXPECT_EQ(out.dims(), (Dims{1, x.values().size()}));
    // Blocks follow each other with rows fastest, then columns, then slices. That is the storage
    // order of X, so blocks of one element give X back as a row.
    EXPECT_EQ(out.values(), x.values());
  }
}

TEST(Tilestrip, FullDepthBlockStacksItsSlices) {
  const Array x = iota({2, 3, 2});  // element (r, q, s) is r + 2q + 6s
  const Array out = strip(x, Array::row({2, 2, 2}));
  EXPECT_EQ(out.dims(), (Dims{8, 2}));
  // Slice k of each block fills rows 4k to 4k + 3.
  EXPECT_EQ(out.values(), (Values{0, 1, 2, 3, 6, 7, 8, 9, 2, 3, 4, 5, 8, 9, 10, 11}));
}

TEST(Tilestrip, SingleRowBlocksTakeElementsApart) {
  // Elements of a one-row block lie a full column of X apart, here 3 places, so the first column
  // is 0, 3, 6. There are 3 row offsets and 2 column offsets, hence 6 columns.
  const Array out = strip(iota({3, 4}), Array::row({1, 3}));
  EXPECT_EQ(out.dims(), (Dims{3, 6}));
  EXPECT_EQ(out.values(), (Values{0, 3, 6, 1, 4, 7, 2, 5, 8, 3, 6, 9, 4, 7, 10, 5, 8, 11}));
}

TEST(Tilestrip, ColumnSizesAreAcceptedLikeRows) {
  const Array x = iota({6, 5, 4});
  // The three sizes differ from axis to axis where it matters, so reading a 3 x 1 argument in
  // another order than a 1 x 3 one would change the values.
  EXPECT_EQ(strip(x, Array::matrix(3, 1, {2, 3, 2}), Array::matrix(3, 1, {2, 1, 3})).values(),
            strip(x, Array::row({2, 3, 2}), Array::row({2, 1, 3})).values());
  const Array y = iota({6, 5});
  EXPECT_EQ(strip(y, Array::matrix(2, 1, {4, 4})).values(), strip(y, Array::row({4, 4})).values());
}

TEST(Tilestrip, OutputIsStoredInTheFirstSlotAlsoWithoutRequest) {
  const Array x = Array::matrix(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}), blk = Array::row({2, 2});
  // A MEX function may set its first output even when the caller asks for none, as MATLAB then
  // assigns it to ans. Both counts must give the same result.
  for (int nlhs : {0, 1}) {
    const mexcall::Result r = tilestrip().call(nlhs, {&x, &blk});
    expect_slots(r, nlhs, 1, 1);
    EXPECT_EQ(r.outputs[0].values(), (Values{1, 2, 4, 5, 2, 3, 5, 6, 4, 5, 7, 8, 5, 6, 8, 9}));
  }
}

// Independent oracle over tables of sizes

// X, block and steps; a step of {0, 0, 0} stands for a call without stepsize.
std::string box_name(Box b) {
  return dims_name({b.h, b.w, b.d});
}

struct Size {
  Box x, blk, step;
  // Names within a suite have to be unique, so block, X and step all take part. Being a friend
  // defined inside the struct, this is found through the type of its argument.
  friend std::string name_of(const Size& s) {
    return "Block" + box_name(s.blk) + "In" + box_name(s.x) +
           (s.step.h == 0 ? std::string("StepOne") : "Step" + box_name(s.step));
  }
  friend void PrintTo(const Size& s, std::ostream* os) { *os << name_of(s); }
};

class OverSizes : public ::testing::TestWithParam<Size> {};

TEST_P(OverSizes, MatchesTheReference) {
  const Size& s = GetParam();
  // The seed is fixed, so a failing size fails again with the same values.
  std::mt19937 rng(2024);
  // A step written as {} is all zeros, and testing its h is enough because a real step is at least
  // 1. It becomes a null pointer, which selects the call with two inputs.
  check_against_reference(rng, s.x, s.blk, s.step.h == 0 ? nullptr : &s.step);
}

// Includes single rows and columns, a block as large as X and blocks of one element. The largest
// case, 16 x 16 in 64 x 33, has 49 x 18 = 882 columns of 256 values.
INSTANTIATE_TEST_SUITE_P(
    WithoutSteps, OverSizes,
    ::testing::Values(Size{{1, 1, 1}, {1, 1, 1}, {}}, Size{{3, 3, 1}, {2, 2, 1}, {}},
                      Size{{5, 7, 1}, {1, 1, 1}, {}}, Size{{7, 5, 1}, {3, 2, 1}, {}},
                      Size{{8, 8, 1}, {8, 8, 1}, {}}, Size{{9, 4, 1}, {1, 4, 1}, {}},
                      Size{{1, 9, 1}, {1, 4, 1}, {}}, Size{{9, 1, 1}, {3, 1, 1}, {}},
                      Size{{16, 12, 1}, {5, 3, 1}, {}}, Size{{30, 20, 1}, {7, 9, 1}, {}},
                      Size{{64, 33, 1}, {16, 16, 1}, {}}, Size{{6, 5, 4}, {3, 2, 2}, {}}),
    ByName());

// Steps smaller than, equal to and larger than the block give overlapping, touching and separated
// blocks. In 9 x 7 x 5 with block 2 x 2 x 1 and steps 7, 6, 4, rows start at 0 and 7, columns only
// at 0 and slices at 0 and 4, so there are 4 columns.
INSTANTIATE_TEST_SUITE_P(
    WithSteps, OverSizes,
    ::testing::Values(Size{{6, 4, 1}, {2, 2, 1}, {2, 1, 1}}, Size{{10, 9, 1}, {3, 2, 1}, {4, 3, 1}},
                      Size{{7, 7, 1}, {1, 1, 1}, {3, 5, 1}},
                      Size{{20, 17, 1}, {8, 8, 1}, {4, 4, 1}},
                      Size{{5, 6, 4}, {2, 3, 2}, {1, 2, 1}}, Size{{8, 5, 7}, {3, 2, 3}, {2, 3, 2}},
                      Size{{4, 4, 4}, {4, 1, 1}, {5, 2, 3}}, Size{{3, 3, 9}, {1, 1, 9}, {1, 1, 1}},
                      Size{{9, 7, 5}, {2, 2, 1}, {7, 6, 4}},
                      Size{{12, 10, 6}, {5, 4, 3}, {3, 3, 1}}),
    ByName());

// Errors, in the order they are tested

TEST(TilestripErrors, InputCountComesFirst) {
  const Array x = iota({4, 4}), blk = Array::row({2, 2}), step = Array::row({1, 1});
  const std::string message = "Invalid number of input arguments.";
  EXPECT_EQ(failure(1, {}), message);
  EXPECT_EQ(failure(1, {&x}), message);
  EXPECT_EQ(failure(1, {&x, &blk, &step, &step}), message);
  // Both counts are wrong here and in the next call, and the message about the inputs wins.
  EXPECT_EQ(failure(2, {&x}), message);
  EXPECT_EQ(failure(3, {&x, &blk, &step, &step}), message);
}

TEST(TilestripErrors, AtMostOneOutput) {
  const Array x = iota({4, 4}), blk = Array::row({2, 2}), step = Array::row({1, 1});
  // A 4-D char array is wrong as X and as a size argument, so getting the output message shows
  // that no argument was examined before it.
  const Array junk = Array::of_class(ClassId::Char, {2, 2, 2, 2});
  const std::string message = "Too many output arguments.";
  EXPECT_EQ(failure(2, {&x, &blk}), message);
  EXPECT_EQ(failure(2, {&x, &blk, &step}), message);
  EXPECT_EQ(failure(3, {&junk, &junk}), message);
  EXPECT_EQ(failure(2, {&junk, &junk, &junk}), message);
}

TEST(TilestripErrors, XThatIsNotARealDoubleArrayOfTwoOrThreeDimensions) {
  const Array blk = Array::row({1, 1});
  const std::string message = "X should be a 2-D or 3-D double matrix.";
  for (ClassId cls : {ClassId::Single, ClassId::Int32, ClassId::UInt8, ClassId::Int64,
                      ClassId::Logical, ClassId::Char}) {
    const Array x = Array::of_class(cls, {4, 4});
    EXPECT_EQ(failure(1, {&x, &blk}), message);
  }
  // The imaginary parts are all zero, so X is refused for being stored as complex and not for its
  // values.
  const Array complex = Array::complex({4, 4}, Values(16, 1.0), Values(16, 0.0));
  const Array four_d = iota({2, 2, 2, 2});
  const Array four = Array::row({1, 1, 1, 1});
  const Array sparse = Array::sparse(4, 4, 3);
  EXPECT_EQ(failure(1, {&complex, &blk}), message);
  // A 4-D X is refused whether the block has four sizes or two, so a matching number of sizes does
  // not help it.
  EXPECT_EQ(failure(1, {&four_d, &four}), message);
  EXPECT_EQ(failure(1, {&four_d, &blk}), message);
  EXPECT_EQ(failure(1, {&sparse, &blk}), message);
  // X is tested before blocksize.
  const Array bad_blk = Array::of_class(ClassId::Int32, {1, 3});
  const Array single = Array::of_class(ClassId::Single, {4, 4});
  // Both arguments are at fault, and the message about X shows which is tested first.
  EXPECT_EQ(failure(1, {&single, &bad_blk}), message);
  EXPECT_EQ(failure(1, {&sparse, &bad_blk, &bad_blk}), message);
}

// Kind and shape failures of a size argument, each with a fitting X.
struct BadShape {
  const char* what;
  // A lambda without captures converts to this pointer. The table thus holds recipes, and each
  // array is built inside the test that calls make, not during static initialization.
  Array (*make)();
  bool three_d;
};

// Entries with a wrong class or storage have the right number of values for their X, so only the
// kind can be at fault. The 1x1x2 entry also has the right count and shows that counting elements
// is not enough; the argument has to be a row or column.
const BadShape kBadShapes[] = {
    {"int32",
     [] {
       return Array::of_class(ClassId::Int32, {1, 2});
     },
     false},
    {"single",
     [] {
       return Array::of_class(ClassId::Single, {1, 2});
     },
     false},
    {"uint8 3-D",
     [] {
       return Array::of_class(ClassId::UInt8, {1, 3});
     },
     true},
    {"complex",
     [] {
       return Array::complex({1, 2}, {2, 2}, {0, 0});
     },
     false},
    {"sparse", [] { return Array::sparse(1, 2, 2); }, false},
    {"1x1x2",
     [] {
       return Array::doubles({1, 1, 2}, {2, 2});
     },
     false},
    {"[4 4 1] for 2-D",
     [] {
       return Array::row({4, 4, 1});
     },
     false},
    {"[2 2] for 3-D",
     [] {
       return Array::row({2, 2});
     },
     true},
    {"empty", [] { return Array::matrix(1, 0, {}); }, false},
    {"2x2",
     [] {
       return Array::matrix(2, 2, {1, 1, 1, 1});
     },
     false},
    {"scalar", [] { return Array::scalar(1); }, false},
};

TEST(TilestripErrors, BlockSizeOfTheWrongKindOrShape) {
  const Array x2 = iota({4, 4}), x3 = iota({4, 4, 4});
  for (const BadShape& b : kBadShapes) {
    const Array blk = b.make();
    const Array* x = b.three_d ? &x3 : &x2;
    EXPECT_EQ(failure(1, {x, &blk}), "Invalid block size.") << b.what;
    // Before the kinds of stepsize.
    const Array step = b.make();
    // The same fault sits in both size arguments, and the block is the one reported.
    EXPECT_EQ(failure(1, {x, &blk, &step}), "Invalid block size.") << b.what;
  }
}

TEST(TilestripErrors, StepSizeOfTheWrongKindOrShape) {
  const Array x2 = iota({4, 4}), x3 = iota({4, 4, 4});
  const Array blk2 = Array::row({2, 2}), blk3 = Array::row({2, 2, 2});
  for (const BadShape& b : kBadShapes) {
    const Array step = b.make();
    // X and the block are valid here, which leaves the step as the only possible cause.
    EXPECT_EQ(failure(1, {b.three_d ? &x3 : &x2, b.three_d ? &blk3 : &blk2, &step}),
              "Invalid step size.")
        << b.what;
  }
}

// Values refused: below 1 (before 0.01 is added), NaN, +Inf, no 32-bit form.
const double kBadValues[] = {0.999,          0.99,         0,    -1, -kInf, std::nan(""), kInf,
                             2147483647.995, 2147483648.0, 1e300};

TEST(TilestripErrors, BlockSizeValues) {
  const Array x2 = iota({4, 4}), x3 = iota({4, 4, 4});
  for (double v : kBadValues) {
    for (int axis = 0; axis < 3; ++axis) {
      Values b{1, 1, 1};
      b[axis] = v;
      const Array blk3 = Array::row(b);
      EXPECT_EQ(failure(1, {&x3, &blk3}), "Invalid block size.") << v << " on axis " << axis;
      // A 2-D X has no third size, so for that axis only the 3-D call above applies.
      if (axis == 2) continue;
      const Array blk2 = Array::row({b[0], b[1]});
      EXPECT_EQ(failure(1, {&x2, &blk2}), "Invalid block size.") << v << " on axis " << axis;
    }
  }
}

TEST(TilestripErrors, StepSizeValues) {
  const Array x2 = iota({4, 4}), x3 = iota({4, 4, 4});
  const Array blk2 = Array::row({2, 2}), blk3 = Array::row({2, 2, 2});
  for (double v : kBadValues) {
    for (int axis = 0; axis < 3; ++axis) {
      Values s{1, 1, 1};
      s[axis] = v;
      const Array step3 = Array::row(s);
      EXPECT_EQ(failure(1, {&x3, &blk3, &step3}), "Invalid step size.") << v << " on " << axis;
      if (axis == 2) continue;
      const Array step2 = Array::row({s[0], s[1]});
      EXPECT_EQ(failure(1, {&x2, &blk2, &step2}), "Invalid step size.") << v << " on " << axis;
    }
  }
}

TEST(TilestripErrors, KindsComeBeforeValuesAndValuesBeforeTheFit) {
  const Array x = iota({4, 4});
  const Array zero_two = Array::row({0, 2}), nan_two = Array::row({std::nan(""), 2});
  const Array nine_nine = Array::row({9, 9});
  const Array complex_step = Array::complex({1, 2}, {1, 1}, {1, 0});
  const Array sparse_step = Array::sparse(1, 2, 2);
  const Array zero_one = Array::row({0, 1}), nan_one = Array::row({std::nan(""), 1});
  // The block has a bad value and the step a bad kind. Reporting the step shows that the kinds of
  // both arguments are tested before the values of either.
  EXPECT_EQ(failure(1, {&x, &zero_two, &complex_step}), "Invalid step size.");
  EXPECT_EQ(failure(1, {&x, &nan_two, &sparse_step}), "Invalid step size.");
  // A 9 x 9 block does not fit a 4 x 4 X, yet the zero in the step is reported, so the fit is
  // tested after the step values.
  EXPECT_EQ(failure(1, {&x, &nine_nine, &zero_one}), "Invalid step size.");
  EXPECT_EQ(failure(1, {&x, &nine_nine, &nan_one}), "Invalid step size.");
  // Block values before step values.
  EXPECT_EQ(failure(1, {&x, &zero_two, &zero_one}), "Invalid block size.");
}

struct TooLarge {
  Dims x;
  Values blk;
  friend std::string name_of(const TooLarge& c) {
    return "Block" + values_name(c.blk) + "InX" + dims_name(c.x);
  }
  friend void PrintTo(const TooLarge& c, std::ostream* os) { *os << name_of(c); }
};

class BlockLargerThanX : public ::testing::TestWithParam<TooLarge> {};

TEST_P(BlockLargerThanX, IsRefused) {
  const TooLarge& c = GetParam();
  const std::string message = "Block size too large.";
  // The third extent counts only when there is one. For an X with an extent of 0 the product is 0
  // and no values are supplied.
  const Array x = Array::doubles(c.x, Values(c.x[0] * c.x[1] * (c.x.size() > 2 ? c.x[2] : 1)));
  const Array blk = Array::row(c.blk);
  EXPECT_EQ(failure(1, {&x, &blk}), message);
  // The steps are not compared with X.
  const Array step = Array::row(Values(c.blk.size(), 1e6));
  // Steps of a million are valid however small X is, so they must not change the message.
  EXPECT_EQ(failure(1, {&x, &blk, &step}), message);
}

// The fit is tested axis by axis: a 5 x 1 block has fewer elements than a 4 x 4 X but is still
// refused. It uses the converted size, so 4.99 counts as 5. An empty X refuses even a 1 x 1 block,
// because 1 exceeds its extent of 0.
INSTANTIATE_TEST_SUITE_P(Sizes, BlockLargerThanX,
                         ::testing::Values(TooLarge{{4, 4}, {5, 1}}, TooLarge{{4, 4}, {1, 5}},
                                           TooLarge{{4, 4}, {4.99, 4}},
                                           TooLarge{{2, 2, 2}, {1, 1, 3}},
                                           TooLarge{{2, 2, 2}, {3, 2, 2}},
                                           TooLarge{{4, 4}, {2147483647, 1}},
                                           TooLarge{{0, 5}, {1, 1}}, TooLarge{{3, 0}, {1, 1}},
                                           TooLarge{{2, 2, 0}, {1, 1, 1}}),
                         ByName());

// The stand-in leaves the untouched pages of these arrays unallocated. Each
// runs under both host behaviours for extents of 2^31 or more.

using TilestripHuge = HugeHostTest;

TEST_P(TilestripHuge, OffsetsPast32Bits) {
  // Column 32768 of a 65537 x 32769 X starts at element 2^31 + 2^15.
  Array x = huge({65537, 32769});
  double* p = mxGetPr(x.get());
  // The product is 2^31 + 2^15, too large for an int, so the multiplication has to be done in
  // size_t.
  const std::size_t far_column = std::size_t{32768} * 65537;
  p[0] = 1;
  p[1] = 2;
  p[far_column] = 3;
  p[far_column + 1] = 4;
  // The row step equals the number of rows and leaves row offset 0 only. The column step reaches 0
  // and 32768, the last column, so the two blocks read just the four elements written above.
  const Array out = strip(x, Array::row({2, 1}), Array::row({65537, 32768}));
  EXPECT_EQ(out.dims(), (Dims{2, 2}));
  EXPECT_EQ(out.values(), (Values{1, 2, 3, 4}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, TilestripHuge, both_hosts(), HostName());

// X with an extent of 2^31 or more is refused as too large, never read by its
// low 32 bits (2 x (2^32 + 3) is not 2 x 3, and its block fits), before the
// fit of the block is tested. An output of 2^31 rows or columns has no 32-bit
// extents.
struct HugeCase {
  const char* name;
  Dims x;
  // An empty step is what marks the call with two inputs, so a case with steps has to list them
  // all.
  Values blk, step;  // no step: a call with two inputs
  std::size_t wide;  // X's first extent of 2^31 or more, or 0
  const char* message;
  friend void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }
};

// In the cases with an extent above 2^32, the block would fit the low 32 bits: 2^32 + 5 rows would
// look like 5, and the block has 3. The case with 2^31 rows and no columns shows that an empty X
// is refused for its extent too. In the output cases each extent of X is small and only a product
// reaches 2^31, as 65536 x 32768 does.
const HugeCase kHugeCases[] = {
    {"XColumnsTwo32Plus3", {2, kTwo32 + 3}, {1, 1}, {845, 501}, kTwo32 + 3, "X is too large."},
    {"XRowsTwo32Plus5", {kTwo32 + 5, 1}, {3, 1}, {}, kTwo32 + 5, "X is too large."},
    {"XRowsTwo31Plus40", {kTwo31 + 40, 2}, {1, 1}, {}, kTwo31 + 40, "X is too large."},
    {"XRowsTwo31", {kTwo31, 0}, {1, 1}, {}, kTwo31, "X is too large."},
    {"XSlicesTwo31", {1, 1, kTwo31}, {1, 1, 1}, {}, kTwo31, "X is too large."},
    // 2^31 rows (the block is all of X), or 2^31 columns (one per element).
    {"BlockOfTwo31Elements", {65536, 32768}, {65536, 32768}, {}, 0, "Output too large."},
    {"Two31Blocks", {65536, 32768}, {1, 1}, {}, 0, "Output too large."},
    {"ThreeDBlockOfTwo31Elements",
     {2, 32768, 32768},
     {2, 32768, 32768},
     {},
     0,
     "Output too large."},
    {"ThreeDTwo31Blocks", {2, 32768, 32768}, {1, 1, 1}, {}, 0, "Output too large."},
};

using TilestripHugeErrors = HugeTest<HugeCase>;

TEST_P(TilestripHugeErrors, AreRefused) {
  const HugeCase& c = huge_case();
  const Array x = huge(c.x), blk = Array::row(c.blk), step = Array::row(c.step);
  // The expected text depends on the host behaviour as well as on the case, so it is worked out
  // from both. A wide of 0 says that no extent of X reaches 2^31.
  const std::string want = expected_refusal(mode(), c.wide, c.message);
  // The step array was built from an empty list in this case and must not be passed, since an
  // empty stepsize is an error of its own.
  if (c.step.empty())
    EXPECT_EQ(failure(1, {&x, &blk}), want);
  else
    EXPECT_EQ(failure(1, {&x, &blk, &step}), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, TilestripHugeErrors, under_both_hosts(kHugeCases), HugeName());

// An empty 3-D X with no columns or no slices and an extent of 2^32 + 2: every
// count a truncating host gives agrees with its cut extents, so X is taken at
// those, as the help says, and no block fits in them. A refusing host
// refuses it. It has no element, so nothing is mapped.
struct HiddenCase {
  const char* name;
  Dims x;
  friend void PrintTo(const HiddenCase& c, std::ostream* os) { *os << c.name; }
};

// Cut to 32 bits, 2^32 + 2 becomes 2, so these look like 5 x 0 x 2 and 5 x 2 x 0. Both still have
// no elements, so the element count cannot reveal the cut.
const HiddenCase kHiddenCases[] = {
    {"NoColumnsSlicesTwo32Plus2", {5, 0, kTwo32 + 2}},
    {"ColumnsTwo32Plus2NoSlices", {5, kTwo32 + 2, 0}},
};

using TilestripHiddenWide = WideTest<HiddenCase>;

TEST_P(TilestripHiddenWide, EmptyXIsTakenAtItsCutExtents) {
  const Array x = huge(wide_case().x), blk = Array::row({1, 1, 1});
  // Even a 1 x 1 x 1 block is larger than the extent of 0, so where X is taken at its cut extents
  // the ordinary fit test refuses it.
  EXPECT_EQ(failure(1, {&x, &blk}), expected_refusal(mode(), kTwo32 + 2, "Block size too large."));
}

INSTANTIATE_TEST_SUITE_P(Cases, TilestripHiddenWide, under_both_hosts(kHiddenCases), HugeName());

}  // namespace
