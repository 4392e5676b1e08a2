// Blocks added into an array, run by run, with every bit of every result
// fixed: shared by tilemerge and tileadd. An addition s + v is one IEEE
// addition with s as its first operand, a product w * b one multiplication,
// rounded before it is added (no fused multiply-add). A NaN result is the
// first NaN operand in that order with its quiet bit set, or, from an invalid
// operation on operands that are not NaN, the NaN 0xFFF8000000000000.
//
// Compilers swap the operands of a commutative addition or product, and
// processors differ in which NaN they give (ARM64 prefers a signalling one and
// gives a positive default NaN), so the NaN is not left to either: only where
// the hardware's result is NaN is it replaced, which costs one unordered
// comparison on the common path. Every other result does not depend on the
// order of the operands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dispatch/path.h"

namespace accumulate {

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

inline double sum(double a, double b) {
  const double r = a + b;
  return r == r ? r : nan_of(a, b);
}

inline double product(double w, double b) {
  const double r = w * b;
  return r == r ? r : nan_of(w, b);
}

// A box of h x w x d elements of an array whose columns are `column` apart
// and slices `slice` apart, given by its first element: each run of h
// elements (one column of one slice) is contiguous. Offsets are 64-bit.
struct Box {
  double* first;
  std::ptrdiff_t column, slice;
  std::int32_t h, w, d;

  double* run(std::int32_t l, std::int32_t k) const { return first + l * column + k * slice; }
};

// The reference path: one element at a time.
struct Plain {
  // box(r, l, k) <- box(r, l, k) + v[r + l*h + k*h*w]: v holds the box's
  // elements in its own column-major order.
  static void add(const Box& box, const double* v) {
    for (std::int32_t k = 0; k < box.d; ++k)
      for (std::int32_t l = 0; l < box.w; ++l, v += box.h) {
        double* s = box.run(l, k);
        for (std::int32_t r = 0; r < box.h; ++r) s[r] = sum(s[r], v[r]);
      }
  }

  // box <- box + weight * v, element by element, for a box of one slice.
  static void add_weighted(const Box& box, double weight, const double* v) {
    for (std::int32_t l = 0; l < box.w; ++l, v += box.h) {
      double* s = box.run(l, 0);
      for (std::int32_t r = 0; r < box.h; ++r) s[r] = sum(s[r], product(weight, v[r]));
    }
  }

  // box <- box + value in every element.
  static void add_value(const Box& box, double value) {
    for (std::int32_t k = 0; k < box.d; ++k)
      for (std::int32_t l = 0; l < box.w; ++l) {
        double* s = box.run(l, k);
        for (std::int32_t r = 0; r < box.h; ++r) s[r] = sum(s[r], value);
      }
  }
};

#ifdef PATCHMEX_AVX2_PATH
PATCHMEX_AVX2_BEGIN

// Four elements of a run at once, eight where the run has them, the rest as
// the plain path does. The elements of one run are distinct elements of the
// array, so this gives the plain path's bits; runs and blocks still go in
// their order. A NaN in a product makes the sum NaN, so one test of the sums
// of eight elements finds every lane to fix.
struct Avx2 {
  static __m256d unordered(__m256d r) { return _mm256_cmp_pd(r, r, _CMP_UNORD_Q); }

  // The NaN lanes of r = a op b replaced as nan_of(a, b) does.
  static __m256d fixed(__m256d a, __m256d b, __m256d r) {
    const __m256d nan_r = unordered(r);
    if (_mm256_testz_pd(nan_r, nan_r)) return r;
    const __m256d quiet =
        _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(kQuietBit)));
    const __m256d dflt =
        _mm256_castsi256_pd(_mm256_set1_epi64x(static_cast<long long>(kDefaultNaN)));
    r = _mm256_blendv_pd(r, dflt, nan_r);
    r = _mm256_blendv_pd(r, _mm256_or_pd(b, quiet), unordered(b));
    return _mm256_blendv_pd(r, _mm256_or_pd(a, quiet), unordered(a));
  }

  // s[0 .. 4n-1] <- s + b for n = 1 or 2 groups of four, where weighted,
  // s + w * b: each group's operands loaded, the sums tested at once.
  template <int N>
  static void put(double* s, const double* v, const __m256d* w) {
    __m256d a[N], b[N], r[N];
    __m256d nan = _mm256_setzero_pd();
    for (int g = 0; g < N; ++g) {
      a[g] = _mm256_loadu_pd(s + 4 * g);
      b[g] = _mm256_loadu_pd(v + 4 * g);
      r[g] = _mm256_add_pd(a[g], w != nullptr ? _mm256_mul_pd(*w, b[g]) : b[g]);
      nan = _mm256_or_pd(nan, unordered(r[g]));
    }
    if (!_mm256_testz_pd(nan, nan)) {
      for (int g = 0; g < N; ++g) {
        const __m256d added = w != nullptr ? fixed(*w, b[g], _mm256_mul_pd(*w, b[g])) : b[g];
        r[g] = fixed(a[g], added, _mm256_add_pd(a[g], added));
      }
    }
    for (int g = 0; g < N; ++g) _mm256_storeu_pd(s + 4 * g, r[g]);
  }

  // One run of h elements: s <- s + v (w null) or s + w * v, in order.
  static void add_run(double* s, const double* v, std::int32_t h, const __m256d* w) {
    std::int32_t r = 0;
    for (; r <= h - 8; r += 8) put<2>(s + r, v + r, w);
    if (r <= h - 4) {
      put<1>(s + r, v + r, w);
      r += 4;
    }
    for (; r < h; ++r)
      s[r] = accumulate::sum(s[r],
                             w != nullptr ? accumulate::product(_mm256_cvtsd_f64(*w), v[r]) : v[r]);
  }

  static void add(const Box& box, const double* v) {
    for (std::int32_t k = 0; k < box.d; ++k)
      for (std::int32_t l = 0; l < box.w; ++l, v += box.h)
        add_run(box.run(l, k), v, box.h, nullptr);
  }

  static void add_weighted(const Box& box, double weight, const double* v) {
    const __m256d w = _mm256_set1_pd(weight);
    for (std::int32_t l = 0; l < box.w; ++l, v += box.h) add_run(box.run(l, 0), v, box.h, &w);
  }

  // The value as the added operand of every element: a run of it.
  static void add_value(const Box& box, double value) {
    const __m256d v4 = _mm256_set1_pd(value);
    for (std::int32_t k = 0; k < box.d; ++k)
      for (std::int32_t l = 0; l < box.w; ++l) {
        double* s = box.run(l, k);
        std::int32_t r = 0;
        for (; r <= box.h - 4; r += 4)
          _mm256_storeu_pd(
              s + r, fixed(_mm256_loadu_pd(s + r), v4, _mm256_add_pd(_mm256_loadu_pd(s + r), v4)));
        for (; r < box.h; ++r) s[r] = accumulate::sum(s[r], value);
      }
  }
};

PATCHMEX_AVX2_END
#endif

}  // namespace accumulate
