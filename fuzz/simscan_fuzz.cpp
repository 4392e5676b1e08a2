// simscan(ref_blk, search_window, N2, tau_match) against the plain scan.
#include <cstdint>
#include <vector>

#include "fuzz/harness.h"
#include "tests/reference.h"

namespace {

using fuzz::Call;
using fuzz::Finding;
using fuzz::Verdict;

constexpr int kRef = 0, kWin = 1, kN2 = 2, kTau = 3, kInputs = 4, kOutputs = 3;
constexpr std::int64_t kInt32Max = 2147483647;

Verdict oracle(const Call& c) {
  Verdict v;  // Fail unless shown otherwise
  if (c.nrhs < kInputs) return fuzz::refused(v, "Not enough input arguments.");
  if (c.nlhs > kOutputs) return fuzz::refused(v, "Too many output arguments.");
  for (int i : {kRef, kWin}) {
    if (c.wide(i)) v.findings.push_back(Finding::Wide);
  }
  // Each input whole (dimensions, class, extents) before the next.
  for (int i : {kRef, kWin}) {
    if (c.ndims(i) != 2) return fuzz::refused(v, "only 2D supported.");
    if (!c.full_double(i))
      return fuzz::refused(v, "ref_blk and search_window must be full double matrices.");
    if (c.wide(i))
      return fuzz::refused(v, i == kRef ? "ref_blk is too large." : "search_window is too large.");
  }
  const std::int64_t h_blk = static_cast<std::int64_t>(c.rows(kRef));
  const std::int64_t w_blk = static_cast<std::int64_t>(c.cols(kRef));
  const std::int64_t h_win = static_cast<std::int64_t>(c.rows(kWin));
  const std::int64_t w_win = static_cast<std::int64_t>(c.cols(kWin));
  const std::int64_t rows = h_win - h_blk + 1, cols = w_win - w_blk + 1;
  const std::int64_t positions = rows > 0 && cols > 0 ? rows * cols : 0;
  if (h_win * w_win > kInt32Max || positions > kInt32Max)
    return fuzz::refused(v, "search_window is too large.");
  if (h_win == 0 && h_blk == 0 && w_win >= w_blk)
    return fuzz::refused(v, "search_window must have at least one row when ref_blk has none.");
  std::int32_t n2 = 0;
  if (!fuzz::holds_number(c, kN2)) return fuzz::refused(v, "N2 must be a number.");
  if (!fuzz::read_count(c, kN2, n2)) return fuzz::refused(v, "N2 must be a nonnegative number.");
  if (!fuzz::holds_number(c, kTau)) return fuzz::refused(v, "tau_match must be a number.");

  // A block without elements is scored without walking its rows, and no
  // offset is formed on the null data of an empty window, in the scan or in
  // the gather.
  const bool blockless = h_blk * w_blk == 0 && positions > 0 && h_blk > 0;
  if ((blockless && !(positions == 1 && h_blk == 1)) || (h_win * w_win == 0 && positions > 1))
    v.findings.push_back(Finding::NullBase);
  if (blockless && static_cast<std::uint64_t>(positions * h_blk) > fuzz::kMaxWork)
    v.findings.push_back(Finding::SlowBlockless);
  // A block wider than the window: no position, and no walk through the
  // window's row offsets either.
  if (cols <= 0 && rows > static_cast<std::int64_t>(fuzz::kMaxWork))
    v.findings.push_back(Finding::RowWalk);

  const std::uint64_t block = static_cast<std::uint64_t>(h_blk * w_blk);
  if (static_cast<std::uint64_t>(positions) * (block + 1) > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }
  const int hb = static_cast<int>(h_blk), wb = static_cast<int>(w_blk);
  const int hw = static_cast<int>(h_win), ww = static_cast<int>(w_win);
  const double* ref = c.data(kRef);
  const double* win = c.data(kWin);
  // Without a position the plain loops would still walk every row offset.
  const std::vector<float> d = block == 0 || positions == 0
                                   ? fuzz::blockless_distances(static_cast<std::size_t>(positions))
                                   : reference::window_distances(ref, hb, wb, win, hw, ww);
  // Positions in the scan's entry order: row offsets outer, column offsets inner.
  std::vector<std::uint32_t> pos;
  for (std::int64_t i = 0; i < rows; ++i)
    for (std::int64_t j = 0; j < cols; ++j)
      pos.push_back(static_cast<std::uint32_t>(i + j * h_win));
  const std::vector<std::uint32_t> best = fuzz::ranked_positions(d, pos, n2);
  const std::size_t n = best.size();
  if (block * n > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }

  fuzz::Expected blocks{
      fuzz::host_dims({static_cast<std::size_t>(hb), static_cast<std::size_t>(wb), n}), {}};
  fuzz::Expected idx_r{fuzz::host_dims({1, 1, n}), {}}, idx_c = idx_r;
  for (std::uint32_t p : best) {
    const std::uint32_t row = p % static_cast<std::uint32_t>(hw);
    const std::uint32_t col = p / static_cast<std::uint32_t>(hw);
    idx_r.values.push_back(row);
    idx_c.values.push_back(col);
    for (int b = 0; b < wb; ++b)
      for (int a = 0; a < hb; ++a)
        blocks.values.push_back(win[(static_cast<std::int64_t>(col) + b) * h_win + row + a]);
  }
  v.kind = Verdict::Succeed;
  v.outputs.push_back(blocks);
  if (c.nlhs > 1) v.outputs.push_back(idx_r);
  if (c.nlhs > 2) v.outputs.push_back(idx_c);
  return v;
}

const fuzz::Target kTarget{"simscan", kInputs, kInputs, kOutputs, {}, oracle};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::run(kTarget, data, size);
}
