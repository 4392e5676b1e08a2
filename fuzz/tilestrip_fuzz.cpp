// blocks = tilestrip(X, blocksize [, stepsize]) against a small reference.
#include <cstdint>
#include <vector>

#include "fuzz/harness.h"

namespace {

using fuzz::Call;
using fuzz::Finding;
using fuzz::Verdict;

// Predicts how tilestrip must answer a fuzzed call by cutting the blocks out of X with plain
// loops. The oracle checks argument counts, then X, then the shape and values of the size vectors,
// and returns the initial failing Verdict at the first refusal. Only then does it derive the
// output extents, skip costly calls and build the expected matrix, one column per block.
constexpr int kX = 0, kBlockSize = 1, kStepSize = 2;
constexpr std::int64_t kInt32Max = 2147483647;

Verdict oracle(const Call& c) {
  Verdict v;
  if (c.nrhs != 2 && c.nrhs != 3) return v;
  if (c.nlhs > 1) return v;
  // X's extents must be checked in full width, as the size vectors are.
  if (c.wide(kX)) v.findings.push_back(Finding::Wide);
  const int x_dims = c.ndims(kX);
  if (!c.real_full_double(kX) || x_dims > 3 || c.wide(kX)) return v;
  const bool three_d = x_dims == 3, has_step = c.nrhs == 3;
  const std::uint64_t axes = static_cast<std::uint64_t>(x_dims);
  if (!fuzz::size_vector(c, kBlockSize, axes)) return v;
  if (has_step && !fuzz::size_vector(c, kStepSize, axes)) return v;
  // Without a step argument the blocks advance by one element along each axis.
  std::int64_t blk[3], step[3] = {1, 1, 1};
  if (!fuzz::size_values(c, kBlockSize, x_dims, blk)) return v;
  if (has_step && !fuzz::size_values(c, kStepSize, x_dims, step)) return v;
  const std::vector<std::size_t> dims = c.dims(kX);
  const std::int64_t x[3] = {static_cast<std::int64_t>(dims[0]), static_cast<std::int64_t>(dims[1]),
                             three_d ? static_cast<std::int64_t>(dims[2]) : 1};
  if (blk[0] > x[0] || blk[1] > x[1] || blk[2] > x[2]) return v;
  // The check above keeps each difference nonnegative, so every count is at least 1. Extent 7,
  // block 3 and step 2 give (7 - 3) / 2 + 1 = 3, for starts 0, 2 and 4.
  const std::int64_t h_grid = (x[0] - blk[0]) / step[0] + 1, w_grid = (x[1] - blk[1]) / step[1] + 1,
                     d_grid = (x[2] - blk[2]) / step[2] + 1;
  const std::int64_t h_out = blk[0] * blk[1] * blk[2], w_out = h_grid * w_grid * d_grid;
  if (h_out > kInt32Max || w_out > kInt32Max) return v;
  // An X of 2^31 elements or more may be refused or handled in 64 bits.
  const bool open = c.elements(kX) > static_cast<std::uint64_t>(kInt32Max);
  // Tested after the 32-bit limits, so an output too large to be allowed is an expected failure,
  // not a skip.
  if (static_cast<std::uint64_t>(h_out * w_out) > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }

  const double* X = c.data(kX);
  fuzz::Expected out{{static_cast<std::size_t>(h_out), static_cast<std::size_t>(w_out)}, {}};
  // Block starts and elements within a block both run rows first, then columns, then slices. For a
  // 3 x 3 X with 2 x 2 blocks and step 1, the first column takes elements 0, 1, 3, 4 and the
  // second 1, 2, 4, 5.
  for (std::int64_t z = 0; z <= x[2] - blk[2]; z += step[2])
    for (std::int64_t j = 0; j <= x[1] - blk[1]; j += step[1])
      for (std::int64_t i = 0; i <= x[0] - blk[0]; i += step[0])
        for (std::int64_t k = 0; k < blk[2]; ++k)
          for (std::int64_t l = 0; l < blk[1]; ++l)
            for (std::int64_t r = 0; r < blk[0]; ++r)
              out.values.push_back(X[(i + r) + (j + l) * x[0] + (z + k) * x[0] * x[1]]);
  v.kind = open ? Verdict::Either : Verdict::Succeed;
  v.outputs.push_back(out);  // slot 1 exists also when no output was requested
  return v;
}

const fuzz::Target kTarget{"tilestrip", 2, 3, 1, {}, oracle};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::run(kTarget, data, size);
}
