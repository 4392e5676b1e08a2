// The vecshift kernel on plain buffers, on every path: which NaN survives when
// X and V are both NaN, whatever part of the loop (vectorized or not) an
// element falls in, and every bit of every sum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/kernel_test.h"
#include "vecshift/vecshift.h"

namespace {

double nan_with(std::uint64_t payload) {
  const std::uint64_t b = 0x7ff8000000000000u | payload;
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

struct Shape {
  int m, n;
};

void PrintTo(const Shape& s, std::ostream* os) {
  *os << s.m << "x" << s.n;
}

std::string shape_name(const ::testing::TestParamInfo<Shape>& p) {
  return std::to_string(p.param.m) + "x" + std::to_string(p.param.n);
}

class VecshiftKernel : public ::testing::TestWithParam<Shape> {
 protected:
  void TearDown() override { vecshift::add_path = dispatch::chosen(); }
};

// Every element of X is a NaN with its own payload, and so is every element
// of V: each result keeps X's. Where only V(j) is NaN, V(j)'s comes through.
TEST_P(VecshiftKernel, BothNaNKeepsTheNaNOfX) {
  const auto [m, n] = GetParam();
  const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  std::vector<double> x(count), v(static_cast<std::size_t>(n)), out(count);
  for (std::size_t k = 0; k < count; ++k) x[k] = nan_with(0x1000 + k);
  for (int j = 0; j < n; ++j)
    v[static_cast<std::size_t>(j)] = nan_with(0x9000 + static_cast<unsigned>(j));
  std::vector<double> finite(count, 2.5), want(count);
  for (std::size_t k = 0; k < count; ++k) want[k] = v[k / static_cast<std::size_t>(m)];
  for (dispatch::Path p : kerneltest::every_path()) {
    vecshift::add_path = p;
    vecshift::column_offset(x.data(), m, n, v.data(), out.data());
    EXPECT_EQ(kerneltest::bits(out), kerneltest::bits(x)) << dispatch::name(p);
    vecshift::column_offset(finite.data(), m, n, v.data(), out.data());
    EXPECT_EQ(kerneltest::bits(out), kerneltest::bits(want)) << dispatch::name(p);
  }
}

// Random values among NaN, signed zeros, infinities, subnormals and 1e300:
// each result is x + v(j) (an infinity less the other is NaN), or x itself
// where x is NaN, bit for bit on every path.
TEST_P(VecshiftKernel, EverySumAsWritten) {
  const auto [m, n] = GetParam();
  const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  const std::vector<double> x = kerneltest::values(count, kerneltest::Data::special, 11);
  const std::vector<double> v =
      kerneltest::values(static_cast<std::size_t>(n), kerneltest::Data::special, 12);
  std::vector<double> want(count), out(count);
  for (std::size_t k = 0; k < count; ++k) {
    const double a = x[k], b = v[k / static_cast<std::size_t>(m)];
    want[k] = std::isnan(a) ? a : a + b;
  }
  for (dispatch::Path p : kerneltest::every_path()) {
    vecshift::add_path = p;
    vecshift::column_offset(x.data(), m, n, v.data(), out.data());
    EXPECT_EQ(kerneltest::bits(out), kerneltest::bits(want)) << dispatch::name(p);
  }
}

TEST(VecshiftPath, ChosenAtLoad) {
  kerneltest::expect_chosen_at_load(vecshift::add_path);
}

// Columns of fewer than, exactly and more than the four rows of a register.
INSTANTIATE_TEST_SUITE_P(Shapes, VecshiftKernel,
                         ::testing::Values(Shape{1, 1}, Shape{2, 1}, Shape{3, 2}, Shape{4, 3},
                                           Shape{5, 2}, Shape{7, 1}, Shape{8, 2}, Shape{9, 3},
                                           Shape{17, 2}, Shape{64, 5}, Shape{1, 9}),
                         shape_name);

}  // namespace
