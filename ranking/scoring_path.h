// The exact four-lane sums and candidate stores that the AVX2 scoring paths
// of simscan and stackrank share.
#pragma once

#include <cstdint>

#include "dispatch/path.h"
#include "ranking/ranking.h"

#ifdef PATCHMEX_AVX2_PATH
PATCHMEX_AVX2_BEGIN
namespace scoring {

// Division of four sums by a block's element count n, as the plain path
// divides. Where n is a power of two, 1/n is exact, and the product rounds the
// same exact quotient as the division, so it has the same bits for every sum
// (NaN, infinities and subnormal quotients included) at a fraction of the cost.
class Divisor {
 public:
  // 0 < n < 2^31, so 1/n is a normal double.
  explicit Divisor(std::int64_t n)
      : n_(_mm256_set1_pd(static_cast<double>(n))),
        inverse_(_mm256_set1_pd(1.0 / static_cast<double>(n))),
        exact_inverse_((n & (n - 1)) == 0) {}

  __m256d divide(__m256d sum) const {
    return exact_inverse_ ? _mm256_mul_pd(sum, inverse_) : _mm256_div_pd(sum, n_);
  }

 private:
  __m256d n_, inverse_;
  bool exact_inverse_;
};

// N independent sums of four lanes, each sum in a register of its own (an
// array indexed in a loop would be kept in memory). Each lane adds its
// squares one at a time in the order they are given: subtract, square, add,
// each rounded to double, no fused multiply-add; so a lane's sum has the bits
// of the plain path's sum for the same terms.
template <int N>
struct Sums {
  __m256d sum;
  Sums<N - 1> rest;

  // Adds the squares of x(n) - r to sum n, for n = 0 .. N-1. The difference
  // is taken as r - x(n), so that a load of x(n) folds into the subtraction
  // (one instruction less per term). Rounding is symmetric, so r - x is
  // exactly -(x - r) and its square has the same bits; NaN stays NaN, and
  // which NaN does not matter, since a NaN distance is never less than any.
  template <class Lanes>
  void add(const Lanes& x, __m256d r, int n = 0) {
    const __m256d d = _mm256_sub_pd(r, x(n));
    sum = _mm256_add_pd(sum, _mm256_mul_pd(d, d));
    if constexpr (N > 1) rest.add(x, r, n + 1);
  }

  // Calls put(n, m) for n = 0 .. N-1 with the four means of sum n, each
  // divided by the element count in double and rounded to float.
  template <class Put>
  void put_means(const Divisor& divisor, const Put& put, int n = 0) const {
    put(n, _mm256_cvtpd_ps(divisor.divide(sum)));
    if constexpr (N > 1) rest.put_means(divisor, put, n + 1);
  }
};
template <>
struct Sums<0> {};

// The four candidates (distance t of d, position first + t), t = 0 .. 3, at
// to[t * stride], each written whole by one 8-byte store.
inline void store_candidates(__m128 d, std::uint32_t first, ranking::Candidate* to,
                             std::ptrdiff_t stride) {
  static_assert(sizeof(ranking::Candidate) == 8,
                "candidates are (float, position) pairs, unpadded");
  const __m128 positions = _mm_castsi128_ps(
      _mm_add_epi32(_mm_set1_epi32(static_cast<int>(first)), _mm_setr_epi32(0, 1, 2, 3)));
  const __m128 low = _mm_unpacklo_ps(d, positions), high = _mm_unpackhi_ps(d, positions);
  _mm_storel_pi(reinterpret_cast<__m64*>(to), low);
  _mm_storeh_pi(reinterpret_cast<__m64*>(to + stride), low);
  _mm_storel_pi(reinterpret_cast<__m64*>(to + 2 * stride), high);
  _mm_storeh_pi(reinterpret_cast<__m64*>(to + 3 * stride), high);
}

}  // namespace scoring
PATCHMEX_AVX2_END
#endif
