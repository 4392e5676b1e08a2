// blocks = tilestrip(X, blocksize [, stepsize]) against a small reference.
#include <cstdint>
#include <vector>

#include "fuzz/harness.h"

namespace {

using fuzz::Call;
using fuzz::Finding;
using fuzz::Verdict;

constexpr int kX = 0, kBlockSize = 1, kStepSize = 2;
constexpr std::int64_t kInt32Max = 2147483647;

struct Extents {
  std::int64_t h, w, d;
};

bool size_vector(const Call& c, int i, int x_dims) {
  return c.real_full_double(i) && c.ndims(i) <= 2 &&
         c.elements(i) == static_cast<std::uint64_t>(x_dims);
}

// At least 1 before 0.01 is added; the sum truncated, below 2^31.
bool size_values(const Call& c, int i, bool three_d, Extents& e) {
  std::int64_t out[3] = {1, 1, 1};
  for (int k = 0; k < (three_d ? 3 : 2); ++k) {
    const double v = c.data(i)[k];
    if (!(v >= 1.0) || !(v + 0.01 < 2147483648.0)) return false;
    out[k] = static_cast<std::int64_t>(v + 0.01);
  }
  e = {out[0], out[1], out[2]};
  return true;
}

Verdict oracle(const Call& c) {
  Verdict v;
  if (c.nrhs != 2 && c.nrhs != 3) return v;
  if (c.nlhs > 1) return v;
  // X's extents must be checked in full width, as the size vectors are.
  if (c.wide(kX)) v.findings.push_back(Finding::Wide);
  const int x_dims = c.ndims(kX);
  if (!c.real_full_double(kX) || x_dims > 3 || c.wide(kX)) return v;
  const bool three_d = x_dims == 3, has_step = c.nrhs == 3;
  if (!size_vector(c, kBlockSize, x_dims)) return v;
  if (has_step && !size_vector(c, kStepSize, x_dims)) return v;
  Extents blk{}, step{1, 1, 1};
  if (!size_values(c, kBlockSize, three_d, blk)) return v;
  if (has_step && !size_values(c, kStepSize, three_d, step)) return v;
  const std::vector<std::size_t> dims = c.dims(kX);
  const Extents x{static_cast<std::int64_t>(dims[0]), static_cast<std::int64_t>(dims[1]),
                  three_d ? static_cast<std::int64_t>(dims[2]) : 1};
  if (blk.h > x.h || blk.w > x.w || blk.d > x.d) return v;
  const std::int64_t h_grid = (x.h - blk.h) / step.h + 1, w_grid = (x.w - blk.w) / step.w + 1,
                     d_grid = (x.d - blk.d) / step.d + 1;
  const std::int64_t h_out = blk.h * blk.w * blk.d, w_out = h_grid * w_grid * d_grid;
  if (h_out > kInt32Max || w_out > kInt32Max) return v;
  // An X of 2^31 elements or more may be refused or handled in 64 bits.
  const bool open = c.elements(kX) > static_cast<std::uint64_t>(kInt32Max);
  if (static_cast<std::uint64_t>(h_out * w_out) > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }

  const double* X = c.data(kX);
  fuzz::Expected out{{static_cast<std::size_t>(h_out), static_cast<std::size_t>(w_out)}, {}};
  for (std::int64_t z = 0; z <= x.d - blk.d; z += step.d)
    for (std::int64_t j = 0; j <= x.w - blk.w; j += step.w)
      for (std::int64_t i = 0; i <= x.h - blk.h; i += step.h)
        for (std::int64_t k = 0; k < blk.d; ++k)
          for (std::int64_t l = 0; l < blk.w; ++l)
            for (std::int64_t r = 0; r < blk.h; ++r)
              out.values.push_back(X[(i + r) + (j + l) * x.h + (z + k) * x.h * x.w]);
  v.kind = open ? Verdict::Either : Verdict::Succeed;
  v.outputs.push_back(out);  // slot 1 exists also when no output was requested
  return v;
}

const fuzz::Target kTarget{"tilestrip", 2, 3, 1, {}, oracle};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::run(kTarget, data, size);
}
