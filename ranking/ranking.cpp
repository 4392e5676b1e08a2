#include "ranking/ranking.h"

#include <cstddef>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PATCHMEX_RANKING_SSE2 1
#endif

namespace ranking {
namespace {

// Index arithmetic is signed; 64 bits so that 2h + 2 cannot wrap.
using Index = std::ptrdiff_t;

inline bool less(const Candidate& x, const Candidate& y) {
  return ComparaisonFirst({x.first, static_cast<std::int32_t>(x.second)},
                          {y.first, static_cast<std::int32_t>(y.second)});
}

// Puts v into the heap L[0 .. len-1] in which position h is a hole. The
// descent does not look at v and moves the right child up on ties; only the
// push-up compares with v. These exact steps fix the order of equal distances.
void sift(Candidate* L, Index h, Index len, Candidate v) {
  const Index top = h;
  Index k = 2 * h + 2;
  while (k < len) {
    if (less(L[k], L[k - 1])) --k;
    L[h] = L[k];
    h = k;
    k = 2 * h + 2;
  }
  if (k == len) {
    L[h] = L[len - 1];
    h = len - 1;
  }
  while (h > top) {
    const Index p = (h - 1) / 2;
    if (!less(L[p], v)) break;
    L[h] = L[p];
    h = p;
  }
  L[h] = v;
}

// The first index from i on, below count, whose candidate is closer than
// top (less(L[k], top)), or count when there is none. Groups of four
// distances are first tested at once with the same ordered less-than (false
// on NaN and between zeros of either sign); a group that has one is then
// searched with less() itself.
Index next_closer(const Candidate* L, Index i, Index count, const Candidate& top) {
#ifdef PATCHMEX_RANKING_SSE2
  static_assert(sizeof(Candidate) == 8, "candidates are (float, position) pairs, unpadded");
  const __m128 t = _mm_set1_ps(top.first);
  for (; i + 4 <= count; i += 4) {
    // Loads of whole pairs; the positions are shuffled out before the test.
    const __m128 a = _mm_loadu_ps(&L[i].first), b = _mm_loadu_ps(&L[i + 2].first);
    const int closer = _mm_movemask_ps(_mm_cmplt_ps(_mm_shuffle_ps(a, b, 0x88), t));
    if (closer != 0)
      for (Index k = i; k < i + 4; ++k)
        if (less(L[k], top)) return k;
  }
#endif
  for (; i < count; ++i)
    if (less(L[i], top)) return i;
  return count;
}

}  // namespace

std::int32_t rank_candidates(CandidateList& list, std::int32_t N2) {
  const auto count = static_cast<std::int32_t>(list.size());
  std::int32_t n = N2 < count ? N2 : count;
  if (n < 0) n = 0;
  Candidate* L = list.data();

  // Max-heap over the first n entries.
  for (Index p = (static_cast<Index>(n) - 2) / 2; n >= 2 && p >= 0; --p) sift(L, p, n, L[p]);

  // Only an entry strictly closer than the current top replaces it.
  if (n >= 1) {
    for (Index i = next_closer(L, n, count, L[0]); i < count;
         i = next_closer(L, i + 1, count, L[0])) {
      const Candidate v = L[i];
      L[i] = L[0];
      sift(L, 0, n, v);
    }
  }

  // Sort-heap: increasing distance in L[0 .. n-1].
  for (Index m = n; m >= 2; --m) {
    const Candidate v = L[m - 1];
    L[m - 1] = L[0];
    sift(L, 0, m - 1, v);
  }
  return n;
}

}  // namespace ranking
