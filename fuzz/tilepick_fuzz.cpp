// B = tilepick(X, r, c, blocksize) against plain indexing.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/harness.h"

namespace {

using fuzz::Call;
using fuzz::Verdict;

constexpr int kX = 0, kRows = 1, kCols = 2, kBlockSize = 3;
// Exclusive limit for the number of blocks: n = 2^31 is refused, 2^31 - 1 is not.
constexpr std::uint64_t kBound = std::uint64_t{1} << 31;

// The checks run in a fixed order, and the first that fails decides the message, so reordering
// them changes the refusal reported for a call with several faults.
Verdict oracle(const Call& c) {
  Verdict v;  // Fail unless shown otherwise
  if (c.nrhs != 4) return fuzz::refusal(v, "Invalid number of input arguments.");
  if (c.nlhs > 1) return fuzz::refusal(v, "Too many output arguments.");
  const std::string x = fuzz::matrix_refusal(c, kX, v);
  if (!x.empty()) return fuzz::refusal(v, x);
  const auto h_x = static_cast<std::int64_t>(c.rows(kX)),
             w_x = static_cast<std::int64_t>(c.cols(kX));
  if (!c.real_full_double(kRows)) return fuzz::refusal(v, "r must be a real double array.");
  if (!c.real_full_double(kCols)) return fuzz::refusal(v, "c must be a real double array.");
  // Only the counts of r and c are compared, so a 2 x 3 r pairs with a 6 x 1 c in storage order.
  const std::uint64_t n = c.elements(kRows);
  if (c.elements(kCols) != n)
    return fuzz::refusal(v, "r and c must hold one value for each block.");
  if (n >= kBound) return fuzz::refusal(v, "Too many blocks.");
  std::int64_t blk[2];
  if (!fuzz::axis_values(c, kBlockSize, 1.0, blk)) return fuzz::refusal(v, "Invalid block size.");
  const std::int64_t h_blk = blk[0], w_blk = blk[1];
  if (h_blk > h_x || w_blk > w_x) return fuzz::refusal(v, "Block size too large.");
  // Tested before the offsets are scanned, so a call skipped here is not judged on them.
  if (n > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }
  const double* r = c.data(kRows);
  const double* col = c.data(kCols);
  // The scan must precede the casts to integers below, since converting NaN or an out-of-range
  // double is undefined. The first bad pair is named, counted from 1.
  for (std::uint64_t k = 0; k < n; ++k)
    if (!fuzz::fits_offset(r[k], h_blk, h_x) || !fuzz::fits_offset(col[k], w_blk, w_x))
      return fuzz::refusal(v, fuzz::numbered("Block ", k + 1, " does not fit in X."));
  if (static_cast<std::uint64_t>(h_blk * w_blk) * n > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }

  // B(i, j, k) = X(r(k) + i, c(k) + j), 0-based.
  const double* X = c.data(kX);
  fuzz::Expected B{fuzz::host_dims({static_cast<std::size_t>(h_blk),
                                    static_cast<std::size_t>(w_blk), static_cast<std::size_t>(n)}),
                   {},
                   true};
  for (std::uint64_t k = 0; k < n; ++k) {
    const auto r_k = static_cast<std::int64_t>(r[k]), c_k = static_cast<std::int64_t>(col[k]);
    // Rows run fastest, then columns, then blocks, matching column-major B. With h_x = 5, r_k = 1,
    // c_k = 2, i = 1 and j = 0, the index is 2 + 2 * 5 = 12.
    for (std::int64_t j = 0; j < w_blk; ++j)
      for (std::int64_t i = 0; i < h_blk; ++i) B.values.push_back(X[(r_k + i) + (c_k + j) * h_x]);
  }
  v.kind = Verdict::Succeed;
  v.outputs.push_back(B);  // slot 1 exists also when no output was requested
  return v;
}

const fuzz::Target kTarget{"tilepick", 4, 4, 1, {}, oracle};

}  // namespace

// libFuzzer calls this once for each input it generates.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::run(kTarget, data, size);
}
