// [R, C, D] = simgroup(X, r, c, blocksize, radius, N2 [, threads]) against
// simscan's own kernel, run for each reference on a copy of its window with
// N2 = n. The first byte of an input picks PATCHMEX_THREADS (unset, or a
// good or a bad value) and the path simscan's kernel scores with.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dispatch/path.h"
#include "fuzz/harness.h"
#include "simscan/simscan.h"

namespace {

using fuzz::Call;
using fuzz::Verdict;

constexpr int kX = 0, kRows = 1, kCols = 2, kBlockSize = 3, kRadius = 4, kN2 = 5, kThreads = 6;
constexpr std::int64_t kBound = std::int64_t{1} << 31;
constexpr std::int64_t kMostWorkers = 256;

// Values of PATCHMEX_THREADS: whole numbers of at least 1 are taken (capped),
// anything else falls back to the processor count.
const char* const kThreadValues[] = {
    "1",
    "2",
    "3",
    "7",
    "16",
    "256",
    "300",
    "2147483647",
    "2147483648",
    "1e1",
    "4.0",
    " 3 ",
    "0",
    "-1",
    "-0",
    "1.5",
    "nan",
    "inf",
    "-inf",
    "",
    "abc",
    "0x10",
    "9999999999999999999999",
    "1e300",
    "3x",
    "1e-1",
    "  ",
};

// The first byte: bit 0 the oracle's scoring path, the rest PATCHMEX_THREADS
// (unset for half of the values).
void prepare(std::uint8_t b) {
  simscan::scoring_path = (b & 1) != 0 && dispatch::available(dispatch::Path::avx2)
                              ? dispatch::Path::avx2
                              : dispatch::Path::plain;
  const unsigned k = b >> 1;
  constexpr unsigned kValues = sizeof(kThreadValues) / sizeof(kThreadValues[0]);
  if (k < 64)
    unsetenv("PATCHMEX_THREADS");
  else
    setenv("PATCHMEX_THREADS", kThreadValues[(k - 64) % kValues], 1);
}

// The stored distance: exact, every NaN the one pattern.
double stored(float d) {
  if (d == d) return static_cast<double>(d);
  const std::uint64_t bits = 0xFFF8000000000000u;
  double nan;
  std::memcpy(&nan, &bits, sizeof nan);
  return nan;
}

struct Window {
  std::int64_t r0, c0, h, w;
};

Verdict oracle(const Call& c) {
  Verdict v;  // Fail unless shown otherwise
  if (c.nrhs != 6 && c.nrhs != 7) return fuzz::refusal(v, "Invalid number of input arguments.");
  if (c.nlhs > 3) return fuzz::refusal(v, "Too many output arguments.");
  const std::string x = fuzz::matrix_refusal(c, kX, v);
  if (!x.empty()) return fuzz::refusal(v, x);
  const auto h_x = static_cast<std::int64_t>(c.rows(kX)),
             w_x = static_cast<std::int64_t>(c.cols(kX));

  std::int64_t blk[2], rho[2], N2 = 0, threads = kMostWorkers;
  if (!fuzz::axis_values(c, kBlockSize, 1.0, blk)) return fuzz::refusal(v, "Invalid block size.");
  const std::int64_t h_blk = blk[0], w_blk = blk[1];
  if (h_blk > h_x || w_blk > w_x) return fuzz::refusal(v, "Block size too large.");
  if (!c.real_full_double(kRows)) return fuzz::refusal(v, "r must be a real double array.");
  if (!c.real_full_double(kCols)) return fuzz::refusal(v, "c must be a real double array.");
  const std::uint64_t G = c.elements(kRows);
  if (c.elements(kCols) != G)
    return fuzz::refusal(v, "r and c must hold one value for each reference.");
  if (G >= static_cast<std::uint64_t>(kBound)) return fuzz::refusal(v, "Too many references.");
  if (!fuzz::axis_values(c, kRadius, 0.0, rho)) return fuzz::refusal(v, "Invalid radius.");
  if (!fuzz::whole_scalar(c, kN2, 1.0, N2))
    return fuzz::refusal(v, "N2 must be a whole number of at least 1.");
  if (c.nrhs == 7 && !fuzz::whole_scalar(c, kThreads, 1.0, threads))
    return fuzz::refusal(v, "threads must be a whole number of at least 1.");
  if (G > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }

  // Every reference checked, in order, before anything is created.
  const double* r = c.data(kRows);
  const double* col = c.data(kCols);
  std::vector<Window> windows;
  std::int64_t n = N2, most = 0;
  std::uint64_t work = 0;
  for (std::uint64_t g = 0; g < G; ++g) {
    if (!fuzz::fits_offset(r[g], h_blk, h_x) || !fuzz::fits_offset(col[g], w_blk, w_x))
      return fuzz::refusal(v, fuzz::numbered("Reference ", g + 1, " does not fit in X."));
    const auto r_g = static_cast<std::int64_t>(r[g]), c_g = static_cast<std::int64_t>(col[g]);
    const std::int64_t r0 = std::max<std::int64_t>(0, r_g - rho[0]);
    const std::int64_t r1 = std::min(h_x - h_blk, r_g + rho[0]);
    const std::int64_t c0 = std::max<std::int64_t>(0, c_g - rho[1]);
    const std::int64_t c1 = std::min(w_x - w_blk, c_g + rho[1]);
    const Window win{r0, c0, r1 - r0 + h_blk, c1 - c0 + w_blk};
    if (win.h * win.w >= kBound) return fuzz::refusal(v, "Search window too large.");
    const std::int64_t candidates = (r1 - r0 + 1) * (c1 - c0 + 1);
    n = std::min(n, candidates);
    most = std::max(most, candidates);
    work += static_cast<std::uint64_t>(candidates * (h_blk * w_blk + 1) + win.h * win.w);
    windows.push_back(win);
  }
  // The matching, the outputs, and each worker's list with room for the
  // largest window.
  const std::int64_t workers =
      std::min<std::int64_t>({threads, static_cast<std::int64_t>(G), kMostWorkers});
  work += static_cast<std::uint64_t>(n) * G * 3 + static_cast<std::uint64_t>(workers * most);
  if (work > fuzz::kMaxWork) {
    v.kind = Verdict::Skip;
    return v;
  }

  const double* X = c.data(kX);
  const std::vector<std::size_t> dims = {static_cast<std::size_t>(n), static_cast<std::size_t>(G)};
  fuzz::Expected R{dims, {}}, C{dims, {}}, D{dims, {}, true};
  std::vector<double> block, window;
  for (std::uint64_t g = 0; g < G; ++g) {
    const Window& win = windows[g];
    const auto r_g = static_cast<std::int64_t>(r[g]), c_g = static_cast<std::int64_t>(col[g]);
    // The slices X(r_g + (0:h_blk-1), c_g + (0:w_blk-1)) and the window, each
    // alone in its array, as a simscan call gets them.
    block.clear();
    window.clear();
    for (std::int64_t j = 0; j < w_blk; ++j)
      for (std::int64_t i = 0; i < h_blk; ++i) block.push_back(X[(r_g + i) + (c_g + j) * h_x]);
    for (std::int64_t j = 0; j < win.w; ++j)
      for (std::int64_t i = 0; i < win.h; ++i)
        window.push_back(X[(win.r0 + i) + (win.c0 + j) * h_x]);
    simscan::ref_blk = block.data();
    simscan::h_blk = static_cast<std::int32_t>(h_blk);
    simscan::w_blk = static_cast<std::int32_t>(w_blk);
    simscan::search_window = window.data();
    simscan::h_win = static_cast<std::int32_t>(win.h);
    simscan::w_win = static_cast<std::int32_t>(win.w);
    simscan::N2 = static_cast<std::int32_t>(n);
    simscan::block_matching();
    for (std::int32_t k = 0; k < simscan::N2; ++k) {
      const ranking::Candidate& e = simscan::patch_dist[static_cast<std::size_t>(k)];
      R.values.push_back(static_cast<double>(win.r0 + e.second % win.h));
      C.values.push_back(static_cast<double>(win.c0 + e.second / win.h));
      D.values.push_back(stored(e.first));
    }
  }
  v.kind = Verdict::Succeed;
  v.outputs.push_back(R);  // slot 1 exists also when no output was requested
  if (c.nlhs > 1) v.outputs.push_back(C);
  if (c.nlhs > 2) v.outputs.push_back(D);
  return v;
}

const fuzz::Target kTarget{"simgroup", 6, 7, 3, {}, oracle};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  prepare(data[0]);
  return fuzz::run(kTarget, data + 1, size - 1);
}
