// Which NaN a sum gives, held to one rule on every processor: x86's. x86
// returns the first NaN operand, quieted, and for an invalid sum of two
// numbers (Inf - Inf) the negative default NaN. ARM64 returns a signalling
// NaN before a quiet one and a positive default NaN, and a compiler may swap
// the operands of a commutative add; so the rule is written out, not left to
// the addition.
#pragma once

#include <cstdint>
#include <cstring>

namespace dispatch {

// x86's default NaN.
inline double default_nan() {
  const std::uint64_t bits = 0xfff8000000000000u;
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// a + b, with the NaN that x86 gives for a + b, where b is not infinite, so
// that no sum is invalid. A NaN a is added to itself, which quiets it and
// nothing else; a NaN b alone comes through quieted on every processor.
inline double add_to_finite_or_nan(double a, double b) {
  return a + (a != a ? a : b);
}

// a + b, with the NaN that x86 gives for a + b: as above, and for a sum of
// two numbers that is NaN (Inf - Inf), x86's default NaN. The extra tests
// keep a loop from being vectorized: where b is fixed and finite, the
// function above serves.
inline double add(double a, double b) {
  const double sum = add_to_finite_or_nan(a, b);
  return sum != sum && a == a && b == b ? default_nan() : sum;
}

}  // namespace dispatch
