#include "ranking/ranking.h"

#include <cstddef>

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
    for (Index i = n; i < count; ++i) {
      if (less(L[i], L[0])) {
        const Candidate v = L[i];
        L[i] = L[0];
        sift(L, 0, n, v);
      }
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
