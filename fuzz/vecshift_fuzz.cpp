// vecshift(X, V) against a small reference.
#include <cstdint>
#include <vector>

#include "fuzz/harness.h"

namespace {

using fuzz::Call;
using fuzz::Finding;
using fuzz::Verdict;

constexpr int kX = 0, kV = 1;

Verdict oracle(const Call& c) {
  Verdict v;
  if (c.nrhs != 2 || c.nlhs > 1) return v;
  // V is judged by its full-width counts alone: a 1 x 2^31 x 0 V has no
  // element and fits an X without columns.
  if (!c.real_full_double(kX) || c.ndims(kX) > 2 || c.wide(kX)) return v;
  const std::uint64_t m = c.rows(kX), n = c.cols(kX), p = c.rows(kV), q = c.cols(kV);
  if (!c.real_full_double(kV) || (p != 1 && q != 1)) return v;
  if ((p == 1 && q != n) || (q == 1 && p != n)) return v;
  if (m * n > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }
  const double* x = c.data(kX);
  const double* shift = c.data(kV);
  fuzz::Expected out{{m, n}, {}};
  for (std::uint64_t j = 0; j < n; ++j)
    for (std::uint64_t i = 0; i < m; ++i) out.values.push_back(x[i + j * m] + shift[j]);
  v.kind = Verdict::Succeed;
  v.outputs.push_back(out);
  return v;
}

const fuzz::Target kTarget{"vecshift", 2, 2, 1, {}, oracle};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::run(kTarget, data, size);
}
