// simscan(ref_blk, search_window, N2, tau_match) -> [array3D, idx_r, idx_c]
#include "simscan/simscan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "host/entry.h"
#include "host/mex.h"

namespace simscan {

std::int32_t h_blk, w_blk;
const double* ref_blk;
std::int32_t h_win, w_win;
const double* search_window;
std::int32_t N2;
double tau_match;
double* array3D;
double* idx_r;
double* idx_c;
ranking::CandidateList patch_dist;

namespace {

// Mean squared differences of the blocks at window offsets (i, j), ..., (i, j + G - 1).
// Each position keeps its own sum, its terms added row by row of the block
// (k outer, l inner), each square rounded to double before the add; the G
// independent sums only interleave, so no sum changes. The mean is then
// rounded to single precision.
template <int G>
void position_distances(std::int32_t i, std::int32_t j, float* out) {
  double sum[G] = {};
  for (std::int32_t k = 0; k < h_blk; ++k) {
    const double* win = search_window + (i + k) + j * h_win;
    const double* ref = ref_blk + k;
    for (std::int32_t l = 0; l < w_blk; ++l) {
      const double r = ref[l * h_blk];
      const double* w = win + l * h_win;
      for (int g = 0; g < G; ++g) {
        const double d = w[g * h_win] - r;
        sum[g] = sum[g] + d * d;
      }
    }
  }
  const double divisor = static_cast<double>(h_blk * w_blk);
  for (int g = 0; g < G; ++g) out[g] = static_cast<float>(sum[g] / divisor);
}

}  // namespace

void block_matching() {
  patch_dist.clear();
  // Row offsets outer, column offsets inner: this entry order decides the
  // order among equal distances.
  constexpr int kGroup = 8;
  float d[kGroup];
  const std::int32_t last_j = w_win - w_blk;
  for (std::int32_t i = 0; i <= h_win - h_blk; ++i) {
    std::int32_t j = 0;
    for (; std::int64_t{j} + kGroup - 1 <= last_j; j += kGroup) {
      position_distances<kGroup>(i, j, d);
      for (int g = 0; g < kGroup; ++g)
        patch_dist.emplace_back(d[g], static_cast<std::uint32_t>(i + (j + g) * h_win));
    }
    for (; j <= last_j; ++j) {
      position_distances<1>(i, j, d);
      patch_dist.emplace_back(d[0], static_cast<std::uint32_t>(i + j * h_win));
    }
  }
  N2 = ranking::rank_candidates(patch_dist, N2);
}

void outputArray() {
  // 64-bit offsets: the stack may hold 2^31 elements or more.
  const std::ptrdiff_t slice = static_cast<std::ptrdiff_t>(h_blk) * w_blk;
  const auto rows = static_cast<std::uint32_t>(h_win);
  for (std::int32_t r = 0; r < N2; ++r) {
    const std::uint32_t p = patch_dist[r].second;
    const std::uint32_t row = p % rows;
    const std::uint32_t col = p / rows;
    idx_r[r] = static_cast<double>(row);
    idx_c[r] = static_cast<double>(col);
    double* out = array3D + r * slice;
    const double* in = search_window + static_cast<std::ptrdiff_t>(col) * h_win + row;
    for (std::int32_t b = 0; b < w_blk; ++b) {
      std::copy_n(in + static_cast<std::ptrdiff_t>(b) * h_win, h_blk, out + b * h_blk);
    }
  }
}

}  // namespace simscan

namespace {

enum Input { kRefBlk, kSearchWindow, kN2, kTauMatch, kInputCount };
enum Output { kArray3D, kIdxR, kIdxC };

constexpr const char* kNot2D = "only 2D supported.";
constexpr const char* kNotDouble = "ref_blk and search_window must be full double matrices.";
constexpr const char* kWindowTooLarge = "search_window is too large.";

// Dimension test, class test, then the extents as the host gives them.
entry::Extents matrix_extents(const mxArray* a, const char* too_large) {
  if (mxGetNumberOfDimensions_700(a) != 2) mexErrMsgTxt(kNot2D);
  if (!entry::is_full_double(a)) mexErrMsgTxt(kNotDouble);
  return entry::full_extents(a, 2, too_large);
}

// An empty output has no data: nothing is formed from its null pointer.
double* zeroed(mxArray* a, std::size_t count) {
  double* p = mxGetPr(a);
  if (count > 0) std::fill_n(p, count, 0.0);
  return p;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  using namespace simscan;
  entry::require_inputs(nrhs, kInputCount);

  const entry::Extents blk = matrix_extents(prhs[kRefBlk], "ref_blk is too large.");
  h_blk = blk.h;
  w_blk = blk.w;
  ref_blk = mxGetPr(prhs[kRefBlk]);

  const entry::Extents win = matrix_extents(prhs[kSearchWindow], kWindowTooLarge);
  h_win = win.h;
  w_win = win.w;
  search_window = mxGetPr(prhs[kSearchWindow]);
  // Elements and positions must both stay below 2^31; a block without rows or
  // columns has more positions than the window has elements. All extents are
  // below 2^31, so these differences and products fit in 64 bits.
  const std::int64_t row_offsets = std::int64_t{h_win} - h_blk + 1;
  const std::int64_t col_offsets = std::int64_t{w_win} - w_blk + 1;
  if (!entry::fits_extent(std::int64_t{h_win} * w_win) ||
      (row_offsets > 0 && col_offsets > 0 && !entry::fits_extent(row_offsets * col_offsets)))
    mexErrMsgTxt(kWindowTooLarge);
  // Positions would exist, but decoding them divides by the row count.
  if (h_win == 0 && h_blk == 0 && w_win >= w_blk)
    mexErrMsgTxt("search_window must have at least one row when ref_blk has none.");

  N2 = entry::read_count(prhs[kN2]);
  tau_match = entry::read_threshold(prhs[kTauMatch]);

  block_matching();

  int extents[3] = {h_blk, w_blk, N2};
  const std::size_t slices = static_cast<std::size_t>(N2);
  mxArray* out = mxCreateNumericArray_700(3, extents, mxDOUBLE_CLASS, mxREAL);
  entry::store_output(nlhs, plhs, kArray3D, out);
  array3D = zeroed(out, static_cast<std::size_t>(h_blk) * static_cast<std::size_t>(w_blk) * slices);

  // Offsets that were not requested are still written, into arrays the host
  // reclaims.
  extents[0] = extents[1] = 1;
  out = mxCreateNumericArray_700(3, extents, mxDOUBLE_CLASS, mxREAL);
  entry::store_output(nlhs, plhs, kIdxR, out);
  idx_r = zeroed(out, slices);

  out = mxCreateNumericArray_700(3, extents, mxDOUBLE_CLASS, mxREAL);
  entry::store_output(nlhs, plhs, kIdxC, out);
  idx_c = zeroed(out, slices);

  outputArray();
}
