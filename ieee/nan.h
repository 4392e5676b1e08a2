// IEEE double results with x86's NaN on every processor and compiler: the
// first NaN operand, in the written order, with its quiet bit set; and from
// an invalid operation on numbers (Inf - Inf, 0 * Inf) the NaN whose bits are
// 0xFFF8000000000000. ARM64 returns a signalling NaN before a quiet one and
// a positive default NaN, and a compiler may swap the operands of a
// commutative addition or product, so the NaN is written out here, never
// left to either: only where the hardware's result is NaN is it replaced,
// one unordered comparison on the common path.
#pragma once

#include <cstdint>
#include <cstring>

namespace ieee {

constexpr std::uint64_t kQuietBit = 0x0008000000000000u;
constexpr std::uint64_t kDefaultNaN = 0xFFF8000000000000u;

inline double from_bits(std::uint64_t b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

inline double quieted(double a) {
  std::uint64_t b;
  std::memcpy(&b, &a, sizeof b);
  return from_bits(b | kQuietBit);
}

// Out of the loops, which then keep only the test of the result.
#ifdef __GNUC__
#define PATCHMEX_RARELY __attribute__((cold, noinline))
#else
#define PATCHMEX_RARELY
#endif

// The NaN an operation on (a, b) gives when its result is NaN.
PATCHMEX_RARELY inline double nan_of(double a, double b) {
  if (a != a) return quieted(a);
  if (b != b) return quieted(b);
  return from_bits(kDefaultNaN);
}

// a + b, a first.
inline double sum(double a, double b) {
  const double r = a + b;
  return r == r ? r : nan_of(a, b);
}

// w * b, w first.
inline double product(double w, double b) {
  const double r = w * b;
  return r == r ? r : nan_of(w, b);
}

// sum(a, b) where b is not infinite, so that no sum is invalid, in a form a
// compiler keeps vectorized: a NaN a is added to itself, which quiets it and
// nothing else; a NaN b alone comes through quieted on every processor.
inline double sum_finite(double a, double b) {
  return a + (a != a ? a : b);
}

}  // namespace ieee
