// [S, C] = tileadd(B, r, c, sz [, weights]) against the literal loop.
#include <cmath>
#include <cstdint>
#include <string>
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
  if (c.nrhs != 4 && c.nrhs != 5) return fuzz::refused(v, "Invalid number of input arguments.");
  if (c.nlhs > 2) return fuzz::refused(v, "Too many output arguments.");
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
  if (!c.real_full_double(kB) || c.ndims(kB) > 3)
    return fuzz::refused(v, "B should be a 2-D or 3-D double array.");
  if (c.wide(kB)) return fuzz::refused(v, "B is too large.");
  const std::vector<std::size_t> b = c.dims(kB);
  const std::int64_t h_blk = static_cast<std::int64_t>(b[0]);
  const std::int64_t w_blk = static_cast<std::int64_t>(b[1]);
  const std::int64_t n = b.size() == 3 ? static_cast<std::int64_t>(b[2]) : 1;
  // The kind of each before its count.
  if (!c.real_full_double(kRows)) return fuzz::refused(v, "r must be a real double array.");
  if (!holds(c, kRows, static_cast<std::uint64_t>(n)))
    return fuzz::refused(v, "r must hold one row offset for each block.");
  if (!c.real_full_double(kCols)) return fuzz::refused(v, "c must be a real double array.");
  if (!holds(c, kCols, static_cast<std::uint64_t>(n)))
    return fuzz::refused(v, "c must hold one column offset for each block.");
  if (!fuzz::array_size(c, kSize, 2, sz)) return fuzz::refused(v, "Invalid array size.");
  const std::int64_t h_s = sz[0], w_s = sz[1];
  const bool weighted = c.nrhs == 5;
  std::uint64_t weights = 0;
  if (weighted) {
    weights = c.elements(kWeights);
    if (!c.real_full_double(kWeights))
      return fuzz::refused(v, "weights must be a real double array.");
    if (!holds(c, kWeights, 1) && !holds(c, kWeights, static_cast<std::uint64_t>(n)))
      return fuzz::refused(v, "weights must hold one value for each block, or a single value.");
  }
  // Every block is checked before anything is created.
  if (static_cast<std::uint64_t>(n) > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }
  const double* r = c.data(kRows);
  const double* col = c.data(kCols);
  for (std::int64_t k = 0; k < n; ++k) {
    if (!whole(r[k]) || !whole(col[k]) ||
        r[k] + static_cast<double>(h_blk) > static_cast<double>(h_s) ||
        col[k] + static_cast<double>(w_blk) > static_cast<double>(w_s))
      return fuzz::refused(v, "Block " + std::to_string(k + 1) + " does not fit in the array.");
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
