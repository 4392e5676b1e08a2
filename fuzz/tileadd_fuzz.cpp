// [S, C] = tileadd(B, r, c, sz [, weights]) against the literal loop.
#include <cmath>
#include <cstdint>
#include <vector>

#include "fuzz/harness.h"
#include "tests/reference.h"

namespace {

using fuzz::Call;
using fuzz::Finding;
using fuzz::Verdict;

constexpr int kB = 0, kRows = 1, kCols = 2, kSize = 3, kWeights = 4;

// Real and full with this many elements, of any shape: judged by the
// full-width counts alone, so a wide array without elements holds none.
bool holds(const Call& c, int i, std::uint64_t n) {
  return c.real_full_double(i) && c.elements(i) == n;
}

bool whole(double v) {
  return v >= 0.0 && v == std::floor(v);
}

Verdict oracle(const Call& c) {
  Verdict v;
  if (c.nrhs != 4 && c.nrhs != 5) return v;
  if (c.nlhs > 2) return v;
  // B is taken at full width: a wide extent is refused, never cut.
  if (c.wide(kB)) v.findings.push_back(Finding::Wide);
  // A B whose wide extent the host hides leaves the call open, and the module
  // may go on to ask the host for S: when that alone is too costly (or more
  // than the host can give), the call is not made.
  std::int64_t sz[3];
  if (c.hides_wide(kB) && fuzz::array_size(c, kSize, 2, sz) &&
      static_cast<std::uint64_t>(sz[0] * sz[1]) > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }
  if (!c.real_full_double(kB) || c.ndims(kB) > 3 || c.wide(kB)) return v;
  const std::vector<std::size_t> b = c.dims(kB);
  const std::int64_t h_blk = static_cast<std::int64_t>(b[0]);
  const std::int64_t w_blk = static_cast<std::int64_t>(b[1]);
  const std::int64_t n = b.size() == 3 ? static_cast<std::int64_t>(b[2]) : 1;
  if (!holds(c, kRows, static_cast<std::uint64_t>(n))) return v;
  if (!holds(c, kCols, static_cast<std::uint64_t>(n))) return v;
  if (!fuzz::array_size(c, kSize, 2, sz)) return v;
  const std::int64_t h_s = sz[0], w_s = sz[1];
  const bool weighted = c.nrhs == 5;
  std::uint64_t weights = 0;
  if (weighted) {
    weights = c.elements(kWeights);
    if (!holds(c, kWeights, 1) && !holds(c, kWeights, static_cast<std::uint64_t>(n))) return v;
  }
  // Every block is checked before anything is created.
  if (static_cast<std::uint64_t>(n) > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }
  const double* r = c.data(kRows);
  const double* col = c.data(kCols);
  for (std::int64_t k = 0; k < n; ++k) {
    if (!whole(r[k]) || !whole(col[k])) return v;
    if (r[k] + static_cast<double>(h_blk) > static_cast<double>(h_s)) return v;
    if (col[k] + static_cast<double>(w_blk) > static_cast<double>(w_s)) return v;
  }
  const bool coverage = c.nlhs == 2;
  const std::uint64_t cells = static_cast<std::uint64_t>(h_s * w_s);
  if (static_cast<std::uint64_t>(n * h_blk * w_blk) + cells * (coverage ? 2 : 1) > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }

  std::vector<double> sum(cells, 0.0), count(coverage ? cells : 0, 0.0);
  reference::position_add(c.data(kB), static_cast<int>(h_blk), static_cast<int>(w_blk),
                          static_cast<int>(n), r, col, weighted ? c.data(kWeights) : nullptr,
                          static_cast<int>(weights), static_cast<int>(h_s), sum.data(),
                          coverage ? count.data() : nullptr);
  const std::vector<std::size_t> dims = {static_cast<std::size_t>(h_s),
                                         static_cast<std::size_t>(w_s)};
  v.kind = Verdict::Succeed;
  // Slot 1 exists also when no output was requested. Every NaN's bits are fixed.
  v.outputs.push_back({dims, sum, true});
  if (coverage) v.outputs.push_back({dims, count, true});
  return v;
}

const fuzz::Target kTarget{"tileadd", 4, 5, 2, {}, oracle};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::run(kTarget, data, size);
}
