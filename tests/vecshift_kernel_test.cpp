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

double from_bits(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

std::uint64_t to_bits(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

double nan_with(std::uint64_t payload) {
  return from_bits(0x7ff8000000000000u | payload);
}

// x + v as x86 adds them, written out: the first NaN operand with its quiet
// bit set; an infinity less the other the negative default NaN.
double x86_sum(double x, double v) {
  const std::uint64_t quiet = std::uint64_t{1} << 51;
  if (std::isnan(x)) return from_bits(to_bits(x) | quiet);
  if (std::isnan(v)) return from_bits(to_bits(v) | quiet);
  if (std::isinf(x) && std::isinf(v) && std::signbit(x) != std::signbit(v))
    return from_bits(0xfff8000000000000u);
  return x + v;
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
// each result is x + v(j) as x86 adds them (an infinity less the other is
// the negative default NaN), or x itself where x is NaN, bit for bit on
// every path and processor.
TEST_P(VecshiftKernel, EverySumAsWritten) {
  const auto [m, n] = GetParam();
  const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  const std::vector<double> x = kerneltest::values(count, kerneltest::Data::special, 11);
  const std::vector<double> v =
      kerneltest::values(static_cast<std::size_t>(n), kerneltest::Data::special, 12);
  std::vector<double> want(count), out(count);
  for (std::size_t k = 0; k < count; ++k) {
    const double a = x[k], b = v[k / static_cast<std::size_t>(m)];
    want[k] = x86_sum(a, b);
  }
  for (dispatch::Path p : kerneltest::every_path()) {
    vecshift::add_path = p;
    vecshift::column_offset(x.data(), m, n, v.data(), out.data());
    EXPECT_EQ(kerneltest::bits(out), kerneltest::bits(want)) << dispatch::name(p);
  }
}

struct NanCase {
  const char* name;
  std::uint64_t x, v, want;
};

// Where processors differ: a signalling NaN of V does not win over X's quiet
// one, every NaN comes out quiet, and Inf - Inf is x86's negative default
// NaN. Each case fills every column of every shape, body and tail of a path.
TEST_P(VecshiftKernel, NaNBitsAsOnX86) {
  const NanCase cases[] = {
      {"signalling X, quiet V", 0x7ff0000000000001u, 0x7ff8000000000123u, 0x7ff8000000000001u},
      {"quiet X, signalling V", 0x7ff8000000000001u, 0x7ff0000000000123u, 0x7ff8000000000001u},
      {"number X, signalling V", 0x3ff0000000000000u, 0xfff0000000000123u, 0xfff8000000000123u},
      {"negative quiet X, number V", 0xfff8000000000005u, 0x4000000000000000u, 0xfff8000000000005u},
      {"signalling X, Inf V", 0xfff0000000000009u, 0x7ff0000000000000u, 0xfff8000000000009u},
      {"Inf X, -Inf V", 0x7ff0000000000000u, 0xfff0000000000000u, 0xfff8000000000000u},
      {"-Inf X, Inf V", 0xfff0000000000000u, 0x7ff0000000000000u, 0xfff8000000000000u},
  };
  const auto [m, n] = GetParam();
  const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
  for (const NanCase& c : cases) {
    EXPECT_EQ(to_bits(x86_sum(from_bits(c.x), from_bits(c.v))), c.want) << c.name;
    const std::vector<double> x(count, from_bits(c.x)),
        v(static_cast<std::size_t>(n), from_bits(c.v));
    std::vector<double> out(count);
    for (dispatch::Path p : kerneltest::every_path()) {
      vecshift::add_path = p;
      vecshift::column_offset(x.data(), m, n, v.data(), out.data());
      EXPECT_EQ(kerneltest::bits(out), std::vector<std::uint64_t>(count, c.want))
          << c.name << ", " << dispatch::name(p);
    }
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
