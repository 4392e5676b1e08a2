// [S, C] = tilemerge(T, sz, blocksize [, stepsize]) against the literal loop.
#include <cstdint>
#include <vector>

#include "fuzz/harness.h"
#include "tests/reference.h"

namespace {

using fuzz::Call;
using fuzz::Finding;
using fuzz::Verdict;

constexpr int kT = 0, kSize = 1, kBlockSize = 2, kStepSize = 3;

struct Extents {
  std::int64_t h, w, d;
};

// out = a * b * c, false when it does not fit in 64 bits.
bool product3(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t& out) {
  std::int64_t ab = 0;
  return !__builtin_mul_overflow(a, b, &ab) && !__builtin_mul_overflow(ab, c, &out);
}

Verdict oracle(const Call& c) {
  Verdict v;
  if (c.nrhs != 3 && c.nrhs != 4) return v;
  if (c.nlhs > 2) return v;
  // T is taken at full width: a wide extent is refused, never cut.
  if (c.wide(kT)) v.findings.push_back(Finding::Wide);
  if (!c.real_full_double(kT) || c.ndims(kT) > 2 || c.wide(kT)) return v;
  const int axes = static_cast<int>(c.elements(kSize));
  std::int64_t e[3];
  if ((axes != 2 && axes != 3) || !fuzz::array_size(c, kSize, axes, e)) return v;
  const Extents s{e[0], e[1], e[2]};
  // Block and step sizes as tilestrip reads them, one value per element of sz.
  const bool has_step = c.nrhs == 4;
  const std::uint64_t values = static_cast<std::uint64_t>(axes);
  if (!fuzz::size_vector(c, kBlockSize, values)) return v;
  if (has_step && !fuzz::size_vector(c, kStepSize, values)) return v;
  std::int64_t b[3], st[3] = {1, 1, 1};
  if (!fuzz::size_values(c, kBlockSize, axes, b)) return v;
  if (has_step && !fuzz::size_values(c, kStepSize, axes, st)) return v;
  const Extents blk{b[0], b[1], b[2]}, step{st[0], st[1], st[2]};
  if (blk.h > s.h || blk.w > s.w || blk.d > s.d) return v;
  // Up to three factors below 2^31 each: a product past 64 bits matches no T.
  std::int64_t rows = 0, cols = 0;
  if (!product3(blk.h, blk.w, blk.d, rows) ||
      !product3((s.h - blk.h) / step.h + 1, (s.w - blk.w) / step.w + 1, (s.d - blk.d) / step.d + 1,
                cols))
    return v;
  if (c.rows(kT) != static_cast<std::uint64_t>(rows) ||
      c.cols(kT) != static_cast<std::uint64_t>(cols))
    return v;
  const bool coverage = c.nlhs == 2;
  const std::uint64_t cells =
      static_cast<std::uint64_t>(s.h * s.w) * static_cast<std::uint64_t>(s.d);
  if (c.elements(kT) + cells * (coverage ? 2 : 1) > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }

  std::vector<double> sum(cells, 0.0), count(coverage ? cells : 0, 0.0);
  reference::grid_merge(c.data(kT), static_cast<int>(s.h), static_cast<int>(s.w),
                        static_cast<int>(s.d), static_cast<int>(blk.h), static_cast<int>(blk.w),
                        static_cast<int>(blk.d), static_cast<int>(step.h), static_cast<int>(step.w),
                        static_cast<int>(step.d), sum.data(), coverage ? count.data() : nullptr);
  std::vector<std::size_t> dims = {static_cast<std::size_t>(s.h), static_cast<std::size_t>(s.w)};
  if (axes == 3) dims.push_back(static_cast<std::size_t>(s.d));
  v.kind = Verdict::Succeed;
  // S is stored in slot 1 also when no output was requested. Every NaN's
  // bits are fixed.
  v.outputs.push_back({fuzz::host_dims(dims), sum, true});
  if (coverage) v.outputs.push_back({fuzz::host_dims(dims), count, true});
  return v;
}

const fuzz::Target kTarget{"tilemerge", 3, 4, 2, {}, oracle};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::run(kTarget, data, size);
}
