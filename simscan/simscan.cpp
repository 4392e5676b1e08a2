// simscan(ref_blk, search_window, N2, tau_match) -> [array3D, idx_r, idx_c]
#include "simscan/simscan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "host/entry.h"
#include "host/mex.h"
#include "matching/matching.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define PATCHMEX_SSE2_COPY 1
#endif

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
dispatch::Path scoring_path = dispatch::chosen();

void score_positions() {
  // The reference and the window, each alone in its array.
  matching::score_positions({ref_blk, h_blk, h_blk, w_blk}, {search_window, h_win, h_win, w_win},
                            scoring_path, patch_dist);
}

void block_matching() {
  score_positions();
  N2 = ranking::rank_candidates(patch_dist, N2);
}

namespace {

// Copies the n doubles of one block column, bit for bit. Block columns are
// short, and a call to memmove for each would cost more than its copy.
void copy_column(const double* in, std::int32_t n, double* out) {
  std::int32_t a = 0;
#ifdef PATCHMEX_SSE2_COPY
  for (; a + 2 <= n; a += 2) _mm_storeu_pd(out + a, _mm_loadu_pd(in + a));
#endif
  for (; a < n; ++a) out[a] = in[a];
}

}  // namespace

void outputArray() {
  // 64-bit offsets: the stack may hold 2^31 elements or more.
  const std::ptrdiff_t slice = static_cast<std::ptrdiff_t>(h_blk) * w_blk;
  const auto height = static_cast<std::uint32_t>(h_win);
  for (std::int32_t r = 0; r < N2; ++r) {
    const std::uint32_t p = patch_dist[static_cast<std::size_t>(r)].second;
    const std::uint32_t row = p % height;
    const std::uint32_t col = p / height;
    idx_r[r] = static_cast<double>(row);
    idx_c[r] = static_cast<double>(col);
    // An empty block copies nothing; its window and stack may have no data.
    if (slice == 0) continue;
    double* out = array3D + r * slice;
    const double* in = search_window + static_cast<std::ptrdiff_t>(col) * h_win + row;
    for (std::int32_t b = 0; b < w_blk; ++b) {
      copy_column(in + static_cast<std::ptrdiff_t>(b) * h_win, h_blk, out + b * h_blk);
    }
  }
}

}  // namespace simscan

namespace {

enum Input { kRefBlk, kSearchWindow, kN2, kTauMatch, kInputCount };
enum Output { kArray3D, kIdxR, kIdxC, kOutputCount };

constexpr const char* kNot2D = "only 2D supported.";
constexpr const char* kNotDouble = "ref_blk and search_window must be full double matrices.";
constexpr const char* kWindowTooLarge = "search_window is too large.";

// Dimension test, class test, then the extents as the host gives them.
entry::Extents matrix_extents(const mxArray* a, const char* too_large) {
  if (mxGetNumberOfDimensions_700(a) != 2) mexErrMsgTxt(kNot2D);
  if (!entry::is_full_double(a)) mexErrMsgTxt(kNotDouble);
  return entry::full_extents(a, 2, too_large);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  using namespace simscan;
  entry::require_inputs(nrhs, kInputCount);
  entry::require_outputs(nlhs, kOutputCount);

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

  // The host creates its arrays filled with zeros, and outputArray writes
  // every element of all three, so they are not cleared again here. An empty
  // output has no data, and nothing is written to it.
  int extents[3] = {h_blk, w_blk, N2};
  mxArray* out = mxCreateNumericArray_700(3, extents, mxDOUBLE_CLASS, mxREAL);
  entry::store_output(nlhs, plhs, kArray3D, out);
  array3D = mxGetPr(out);

  // Offsets that were not requested are still written, into arrays the host
  // reclaims.
  extents[0] = extents[1] = 1;
  out = mxCreateNumericArray_700(3, extents, mxDOUBLE_CLASS, mxREAL);
  entry::store_output(nlhs, plhs, kIdxR, out);
  idx_r = mxGetPr(out);

  out = mxCreateNumericArray_700(3, extents, mxDOUBLE_CLASS, mxREAL);
  entry::store_output(nlhs, plhs, kIdxC, out);
  idx_c = mxGetPr(out);

  outputArray();
}
