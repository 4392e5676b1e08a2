// stackrank(ref_blk, array3D_in, N2, tau_match) against the plain ranking.
#include <cstdint>
#include <vector>

#include "fuzz/harness.h"
#include "tests/reference.h"

namespace {

using fuzz::Call;
using fuzz::Finding;
using fuzz::Verdict;

constexpr int kRef = 0, kStack = 1, kN2 = 2, kTau = 3, kInputs = 4, kOutputs = 1;

struct Extents {
  std::int64_t h, w, d;
};

// A matrix is one slice.
Extents extents(const Call& c, int i) {
  // The oracle calls this only after refusing inputs that have neither two nor three dimensions,
  // so whatever falls through to the last return is a matrix.
  const std::vector<std::size_t> d = c.dims(i);
  if (d.size() == 3)
    return {static_cast<std::int64_t>(d[0]), static_cast<std::int64_t>(d[1]),
            static_cast<std::int64_t>(d[2])};
  return {static_cast<std::int64_t>(c.rows(i)), static_cast<std::int64_t>(c.cols(i)), 1};
}

// The order of the checks is part of the expected result: a call with several faults is expected
// to end with the message of the first check it fails. Short slices together with a bad N2, for
// example, give the slices message.
Verdict oracle(const Call& c) {
  Verdict v;
  if (c.nrhs < kInputs) return fuzz::refused(v, "Not enough input arguments.");
  if (c.nlhs > kOutputs) return fuzz::refused(v, "Too many output arguments.");
  // A 3-D array's extents must be checked in full width, as a matrix's are.
  for (int i : {kRef, kStack}) {
    if (c.wide(i) && c.ndims(i) == 3) v.findings.push_back(Finding::Wide);
  }
  // Each input whole (dimensions, class, extents) before the next.
  for (int i : {kRef, kStack}) {
    const int nd = c.ndims(i);
    if (nd != 2 && nd != 3) return fuzz::refused(v, "only 2D and 3D arrays supported.");
    if (!c.full_double(i))
      return fuzz::refused(v, "ref_blk and array3D_in must be full double arrays.");
    if (c.wide(i))
      return fuzz::refused(v, "ref_blk and array3D_in must have fewer than 2^31 rows and columns.");
  }
  const Extents blk = extents(c, kRef), arr = extents(c, kStack);
  // The block's third extent is left out, so of a 4 x 4 x 3 block only the first 16 elements are
  // compared.
  const std::int64_t slice = blk.h * blk.w;
  if (slice > 0 && blk.d < 1) return fuzz::refused(v, "ref_blk must have at least one slice.");
  // Element counts are compared, not shapes: a 2 x 8 slice is enough for a 4 x 4 block. A stack
  // without slices passes whatever its rows and columns.
  if (arr.d > 0 && arr.h * arr.w < slice)
    return fuzz::refused(v, "array3D_in slices must have at least as many elements as ref_blk.");
  std::int32_t n2 = 0;
  if (!fuzz::holds_number(c, kN2)) return fuzz::refused(v, "N2 must be a number.");
  if (!fuzz::read_count(c, kN2, n2)) return fuzz::refused(v, "N2 must be a nonnegative number.");
  // Only the kind of tau_match matters here; its value never enters the ranking below.
  if (!fuzz::holds_number(c, kTau)) return fuzz::refused(v, "tau_match must be a number.");

  // A block without elements is scored without walking its rows.
  if (slice == 0 && static_cast<std::uint64_t>(arr.d * blk.h) > fuzz::kMaxWork)
    v.findings.push_back(Finding::SlowBlockless);

  // The added 1 charges for the distance itself, so a long stack counts as work even when the
  // block has no elements.
  if (static_cast<std::uint64_t>(arr.d) * static_cast<std::uint64_t>(slice + 1) > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }
  const double* ref = c.data(kRef);
  const double* stack = c.data(kStack);
  // An empty block must not reach the reference loops, whose mean would divide zero by zero.
  const std::vector<float> d =
      slice == 0 ? fuzz::blockless_distances(static_cast<std::size_t>(arr.d))
                 : reference::stack_distances(ref, static_cast<int>(blk.h), static_cast<int>(blk.w),
                                              stack, static_cast<int>(arr.d));
  std::vector<std::uint32_t> pos;
  for (std::int64_t s = 0; s < arr.d; ++s) pos.push_back(static_cast<std::uint32_t>(s));
  const std::vector<std::uint32_t> best = fuzz::ranked_positions(d, pos, n2);

  fuzz::Expected out{fuzz::host_dims({static_cast<std::size_t>(blk.h),
                                      static_cast<std::size_t>(blk.w), best.size()}),
                     {}};
  // Runs are slice elements apart, as in stack_distances, even when the stack's own slices are
  // larger. With a 2 x 2 block and a 3 x 3 x 2 stack, p = 1 copies elements 4 to 7, all from the
  // first 3 x 3 slice.
  for (std::uint32_t p : best)
    out.values.insert(out.values.end(), stack + p * slice, stack + (p + 1) * slice);
  v.kind = Verdict::Succeed;
  v.outputs.push_back(out);  // slot 1 only, whatever was requested
  return v;
}

const fuzz::Target kTarget{"stackrank", kInputs, kInputs, kOutputs, {}, oracle};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::run(kTarget, data, size);
}
