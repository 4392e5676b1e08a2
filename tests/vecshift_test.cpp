// vecshift through the stand-in host, loaded from the shipped vecshift.mexa64.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/huge.h"
#include "tests/module_test.h"

namespace {

using namespace moduletest;

const std::string kTwoInputs = "Two input arguments required.";
const std::string kBadX = "VECSHIFT requires that X be a double matrix.";
const std::string kBadV = "VECSHIFT requires that V be a double vector.";
const std::string kMismatch = "Error in VECSHIFT: dimensions of V and X must agree.";

const mexcall::Module& vecshift() {
  static const mexcall::Module& module = load("vecshift");
  return module;
}

Array column(const Values& v) {
  return Array::matrix(v.size(), 1, v);
}

// The output of a call that must succeed; it creates exactly that one array.
Array shift(const Array& x, const Array& v, int nlhs = 1) {
  mexcall::Result r = vecshift().call(nlhs, {&x, &v});
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.created, 1u);
  if (!r.ok) return Array();
  return std::move(r.outputs[0]);
}

std::string failure(int nlhs, std::initializer_list<const Array*> inputs) {
  return moduletest::failure(vecshift(), nlhs, inputs);
}

// Equal as IEEE values and in the sign of zero; any NaN matches any NaN.
::testing::AssertionResult same_doubles(const Values& got, const Values& want) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " elements, want " << want.size();
  for (std::size_t k = 0; k < got.size(); ++k) {
    const bool same = (std::isnan(got[k]) && std::isnan(want[k])) ||
                      (got[k] == want[k] && std::signbit(got[k]) == std::signbit(want[k]));
    if (!same)
      return ::testing::AssertionFailure()
             << "element " << k << " is " << got[k] << ", want " << want[k];
  }
  return ::testing::AssertionSuccess();
}

// Obviously correct: every element by its definition X(i,j) + V(j).
Values reference(const Values& x, std::size_t m, std::size_t n, const Values& v) {
  Values out(m * n);
  for (std::size_t i = 0; i < m; ++i)
    for (std::size_t j = 0; j < n; ++j) out[i + j * m] = x[i + j * m] + v[j];
  return out;
}

// V as a row and as a column must both give the reference, leaving X and V as
// they were.
void check_shift(std::size_t m, std::size_t n, const Values& x, const Values& v) {
  const Values want = reference(x, m, n, v);
  const Array xa = Array::matrix(m, n, x);
  for (const Array& va : {Array::row(v), column(v)}) {
    SCOPED_TRACE(::testing::Message()
                 << m << " x " << n << ", V " << va.dims()[0] << " x " << va.dims()[1]);
    const Array out = shift(xa, va);
    ASSERT_TRUE(out);
    EXPECT_EQ(out.dims(), (Dims{m, n}));
    EXPECT_TRUE(same_doubles(out.values(), want));
    EXPECT_TRUE(same_doubles(xa.values(), x));
    EXPECT_TRUE(same_doubles(va.values(), v));
  }
}

TEST(Vecshift, WorkedExample) {
  // [1 2; 3 4] + [10 20] is [11 22; 13 24], column-major.
  const Array out = shift(Array::matrix(2, 2, {1, 3, 2, 4}), Array::row({10, 20}));
  EXPECT_EQ(out.dims(), (Dims{2, 2}));
  EXPECT_EQ(out.values(), (Values{11, 13, 22, 24}));
}

struct Size {
  std::size_t m, n;
  friend std::string name_of(const Size& s) { return "X" + dims_name({s.m, s.n}); }
  friend void PrintTo(const Size& s, std::ostream* os) { *os << name_of(s); }
};

class OverSizes : public ::testing::TestWithParam<Size> {};

TEST_P(OverSizes, MatchesTheReference) {
  const auto [m, n] = GetParam();
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> value(-1e3, 1e3);
  Values x(m * n), v(n);
  for (double& e : x) e = value(rng);
  for (double& e : v) e = value(rng);
  check_shift(m, n, x, v);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverSizes,
                         ::testing::Values(Size{1, 1}, Size{1, 7}, Size{7, 1}, Size{2, 2},
                                           Size{3, 5}, Size{16, 9}, Size{33, 17}, Size{100, 3},
                                           Size{5, 64}, Size{257, 2}),
                         ByName());

struct IeeeCase {
  std::size_t m, n;
  Values x, v, want;
};

// Ordinary IEEE additions: infinities and NaNs propagate, signed zeros add as
// IEEE says.
TEST(Vecshift, NaNAndInfPropagate) {
  const IeeeCase cases[] = {
      {3, 2, {1, kInf, -0.0, kNaN, -kInf, 5}, {kInf, -0.0}, {kInf, kInf, kInf, kNaN, -kInf, 5}},
      {3,
       2,
       {1, kInf, -0.0, kNaN, -kInf, 5},
       {-kInf, kNaN},
       {-kInf, kNaN, -kInf, kNaN, kNaN, kNaN}},
      {1, 2, {-0.0, -0.0}, {-0.0, 0.0}, {-0.0, 0.0}},
      {2, 1, {1e308, -1e308}, {1e308}, {kInf, 0.0}},
  };
  for (const IeeeCase& c : cases) {
    EXPECT_TRUE(same_doubles(reference(c.x, c.m, c.n, c.v), c.want));
    check_shift(c.m, c.n, c.x, c.v);
  }
}

TEST(Vecshift, OneByOneV) {
  // One column: the value goes to every element.
  EXPECT_EQ(shift(column({1, 2, 3}), Array::scalar(5)).values(), (Values{6, 7, 8}));
  const Array sum = shift(Array::scalar(2), Array::scalar(3));
  EXPECT_EQ(sum.dims(), (Dims{1, 1}));
  EXPECT_EQ(sum.values(), (Values{5}));
  // Both length clauses apply to a 1 x 1 V, so two or more columns fail.
  const Array v = Array::scalar(5), wide = Array::row({1, 2});
  const Array square = Array::matrix(2, 2, {1, 2, 3, 4});
  EXPECT_EQ(failure(1, {&wide, &v}), kMismatch);
  EXPECT_EQ(failure(1, {&square, &v}), kMismatch);
}

struct EmptyCase {
  Dims x, v;
  std::string error;  // empty when the call succeeds
  friend std::string name_of(const EmptyCase& c) {
    return "X" + dims_name(c.x) + "V" + dims_name(c.v);
  }
  friend void PrintTo(const EmptyCase& c, std::ostream* os) { *os << name_of(c); }
};

class EmptyX : public ::testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyX, StillNeedsVOfNElements) {
  const EmptyCase& c = GetParam();
  const Array x = Array::doubles(c.x, {});
  const Array v = Array::doubles(c.v, Values(c.v[0] * c.v[1], 1.0));
  if (c.error.empty()) {
    const Array out = shift(x, v);
    EXPECT_EQ(out.dims(), c.x);
    EXPECT_TRUE(out.values().empty());
  } else {
    EXPECT_EQ(failure(1, {&x, &v}), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, EmptyX,
    ::testing::Values(EmptyCase{{0, 3}, {1, 3}, ""}, EmptyCase{{0, 3}, {3, 1}, ""},
                      EmptyCase{{3, 0}, {1, 0}, ""}, EmptyCase{{3, 0}, {0, 1}, ""},
                      EmptyCase{{0, 0}, {1, 0}, ""}, EmptyCase{{0, 0}, {0, 1}, ""},
                      EmptyCase{{3, 0}, {0, 0}, kBadV}, EmptyCase{{0, 3}, {0, 0}, kBadV},
                      EmptyCase{{0, 3}, {1, 2}, kMismatch}, EmptyCase{{0, 3}, {4, 1}, kMismatch},
                      EmptyCase{{3, 0}, {1, 1}, kMismatch}),
    ByName());

TEST(Vecshift, ResultGoesToTheFirstSlotAlsoWithNoOutputRequested) {
  const Array x = Array::matrix(2, 2, {1, 3, 2, 4}), v = Array::row({10, 20});
  for (int nlhs : {0, 1}) {
    const mexcall::Result r = vecshift().call(nlhs, {&x, &v});
    expect_slots(r, nlhs, 1, 1);
    EXPECT_EQ(r.outputs[0].values(), (Values{11, 13, 22, 24}));
  }
}

// Only V's row count and mxGetN are looked at: one row of any shape is a row.
TEST(Vecshift, DimensionsOfVAreNotExamined) {
  const Values x = {1, 2, 3, 4, 5, 6}, v = {10, 20, 30, 40, 50, 60};
  const Array xa = Array::row(x);
  const Array row3d = Array::doubles({1, 2, 3}, v);
  EXPECT_EQ(shift(xa, row3d).values(), reference(x, 1, 6, v));
  const Array col3d = Array::doubles({2, 1, 3}, v);
  EXPECT_EQ(failure(1, {&xa, &col3d}), kBadV);
}

// Every message, and which one wins when several checks would fail: inputs
// count, then outputs, then X, then V, then the lengths.
TEST(VecshiftErrors, EveryMessageInItsOrder) {
  const Array x = Array::matrix(2, 3, {1, 2, 3, 4, 5, 6}), v = Array::row({1, 2, 3});
  const Array complex_x = Array::complex({2, 3}, Values(6, 1.0), Values(6, 1.0));
  const Array single_x = Array::of_class(ClassId::Single, {2, 3});
  const Array int_x = Array::of_class(ClassId::Int32, {2, 3});
  const Array logical_x = Array::of_class(ClassId::Logical, {2, 3});
  const Array char_x = Array::of_class(ClassId::Char, {2, 3});
  const Array sparse_x = Array::sparse(2, 3, 2);
  // mxGetN folds the slices into 4 columns; the dimension test refuses it.
  const Array cube_x = Array::doubles({2, 2, 2}, Values(8, 1.0));
  const Array v4 = Array::row({1, 2, 3, 4});
  const Array x6 = Array::matrix(1, 6, Values(6, 1.0));
  const Array v2x3 = Array::matrix(2, 3, Values(6, 1.0));
  const Array complex_v = Array::complex({1, 3}, Values(3, 1.0), Values(3, 1.0));
  const Array single_v = Array::of_class(ClassId::Single, {1, 3});
  const Array sparse_v = Array::sparse(1, 3, 3);
  const Array empty_v = Array::matrix(0, 0, {});
  const Array v2 = Array::row({1, 2}), col_v2 = column({1, 2}), v4col = column({1, 2, 3, 4});

  expect_errors(vecshift(),
                {
                    {"no inputs", 1, {}, kTwoInputs},
                    {"one input", 1, {&x}, kTwoInputs},
                    {"three inputs", 1, {&x, &v, &v}, kTwoInputs},
                    {"one input, two outputs", 2, {&x}, kTwoInputs},
                    {"three bad inputs, three outputs", 3, {&single_x, &v2x3, &v2x3}, kTwoInputs},
                    {"two outputs", 2, {&x, &v}, kTooManyOutputs},
                    {"two outputs, bad X", 2, {&complex_x, &v}, kTooManyOutputs},
                    {"complex X", 1, {&complex_x, &v}, kBadX},
                    {"single X", 1, {&single_x, &v}, kBadX},
                    {"int32 X", 1, {&int_x, &v}, kBadX},
                    {"logical X", 1, {&logical_x, &v}, kBadX},
                    {"char X", 1, {&char_x, &v}, kBadX},
                    {"3-D X", 1, {&cube_x, &v4}, kBadX},
                    {"sparse X", 1, {&sparse_x, &v}, kBadX},
                    {"bad X, bad V", 1, {&single_x, &v2x3}, kBadX},
                    {"sparse X, sparse V", 0, {&sparse_x, &sparse_v}, kBadX},
                    {"2x3 V, X of 6 columns", 1, {&x6, &v2x3}, kBadV},
                    {"2x3 V, X of 3 columns", 1, {&x, &v2x3}, kBadV},
                    {"complex V", 1, {&x, &complex_v}, kBadV},
                    {"single V", 1, {&x, &single_v}, kBadV},
                    {"sparse V", 1, {&x, &sparse_v}, kBadV},
                    {"0x0 V", 1, {&x, &empty_v}, kBadV},
                    {"row V of n - 1", 1, {&x, &v2}, kMismatch},
                    {"column V of n - 1", 1, {&x, &col_v2}, kMismatch},
                    {"row V of n + 1", 1, {&x, &v4}, kMismatch},
                    {"column V of n + 1", 0, {&x, &v4col}, kMismatch},
                });
}

// Arrays of 2^31 elements or extents; the stand-in maps them without using
// memory. Each case runs under both host behaviours for extents of 2^31 or
// more. V's extents are never asked in 32 bits, only its full-width counts.
struct HugeCase {
  const char* name;
  Dims x, v;
  std::size_t wide;  // X's first extent of 2^31 or more, or 0
  const std::string& message;
  friend void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }
};

const HugeCase kHugeCases[] = {
    // 2^31 elements, each extent within 32 bits: X passes its own check.
    {"XOfTwo31ElementsVShort", {65536, 32768}, {1, 32767}, 0, kMismatch},
    {"XOfTwo31ElementsVNoVector", {65536, 32768}, {2, 3}, 0, kBadV},
    {"XRowsTwo31", {kTwo31, 0}, {1, 0}, kTwo31, kBadX},
    {"XColumnsTwo31", {0, kTwo31}, {1, 0}, kTwo31, kBadX},
    // 2^32 + 3 elements would pass as 3 on their low bits.
    {"VLengthTwo32Plus3", {2, 3}, {1, kTwo32 + 3}, 0, kMismatch},
    // (2^32 + 1) x 2 is no vector, although its low bits read 1 x 2.
    {"VRowsTwo32Plus1", {2, 3}, {kTwo32 + 1, 2}, 0, kBadV},
};

using VecshiftHuge = HugeTest<HugeCase>;

TEST_P(VecshiftHuge, IsRefused) {
  const HugeCase& c = huge_case();
  const Array x = huge(c.x), v = huge(c.v);
  EXPECT_EQ(failure(1, {&x, &v}), expected_refusal(mode(), c.wide, c.message));
}

INSTANTIATE_TEST_SUITE_P(Cases, VecshiftHuge, under_both_hosts(kHugeCases), HugeName());

}  // namespace
