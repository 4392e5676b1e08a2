// The vecshift kernel on plain buffers: which NaN survives when X and V are
// both NaN, whatever part of the loop (vectorized or not) an element falls in.
#include <gtest/gtest.h>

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

class VecshiftNaN : public ::testing::TestWithParam<Shape> {};

// Every element of X is a NaN with its own payload, and so is every element
// of V: each result keeps X's. Where only V(j) is NaN, V(j)'s comes through.
TEST_P(VecshiftNaN, BothNaNKeepsTheNaNOfX) {
  const auto [m, n] = GetParam();
  const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  std::vector<double> x(count), v(static_cast<std::size_t>(n)), out(count);
  for (std::size_t k = 0; k < count; ++k) x[k] = nan_with(0x1000 + k);
  for (int j = 0; j < n; ++j)
    v[static_cast<std::size_t>(j)] = nan_with(0x9000 + static_cast<unsigned>(j));
  vecshift::column_offset(x.data(), m, n, v.data(), out.data());
  EXPECT_EQ(kerneltest::bits(out), kerneltest::bits(x));

  std::vector<double> finite(count, 2.5), want(count);
  for (std::size_t k = 0; k < count; ++k) want[k] = v[k / static_cast<std::size_t>(m)];
  vecshift::column_offset(finite.data(), m, n, v.data(), out.data());
  EXPECT_EQ(kerneltest::bits(out), kerneltest::bits(want));
}

INSTANTIATE_TEST_SUITE_P(Shapes, VecshiftNaN,
                         ::testing::Values(Shape{1, 1}, Shape{2, 1}, Shape{3, 2}, Shape{4, 3},
                                           Shape{5, 2}, Shape{7, 1}, Shape{8, 2}, Shape{9, 3},
                                           Shape{17, 2}),
                         shape_name);

}  // namespace
