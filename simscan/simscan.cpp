// simscan(ref_blk, search_window, N2, tau_match) -> [array3D, idx_r, idx_c]
#include "simscan/simscan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "host/entry.h"
#include "host/mex.h"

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

namespace {

// Row offsets and column offsets at which the block fits, both 0 when it does
// not fit along either axis. Formed in 64 bits: a block without rows in a
// window of 2^31 - 1 rows has 2^31 row offsets, which only a block too wide
// for the window (no position at all) leaves to be counted here.
std::int32_t offsets(std::int32_t win, std::int32_t blk) {
  const std::int64_t n = std::int64_t{win} - blk + 1;
  return n > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX)) : 0;
}
std::int32_t row_offsets() {
  return offsets(w_win, w_blk) > 0 ? offsets(h_win, h_blk) : 0;
}
std::int32_t col_offsets() {
  return offsets(h_win, h_blk) > 0 ? offsets(w_win, w_blk) : 0;
}

// The candidate of position (i, j) at its place in entry order, j_count
// column offsets per row offset. Its position i + j*h_win is below the
// window's element count, or for a block without elements below the count of
// positions, both below 2^31.
void put(std::int32_t i, std::int32_t j, std::int32_t j_count, float d) {
  patch_dist[static_cast<std::size_t>(i) * static_cast<std::size_t>(j_count) +
             static_cast<std::size_t>(j)] = {d, static_cast<std::uint32_t>(i + j * h_win)};
}

// The divisor h_blk * w_blk, a 32-bit product below 2^31 for every window of
// fewer than 2^31 elements.
double divisor() {
  return static_cast<double>(h_blk * w_blk);
}

// Mean squared differences of the blocks at window offsets (i, j), ..., (i, j + G - 1).
// Each position keeps its own sum, its terms added row by row of the block
// (k outer, l inner), each square rounded to double before the add; the G
// independent sums only interleave, so no sum changes. The mean is then
// rounded to single precision.
template <int G>
void position_distances(std::int32_t i, std::int32_t j, std::int32_t j_count) {
  double sum[G] = {};
  for (std::int32_t k = 0; k < h_blk; ++k) {
    const double* win = search_window + (i + k) + std::ptrdiff_t{j} * h_win;
    const double* ref = ref_blk + k;
    for (std::int32_t l = 0; l < w_blk; ++l) {
      const double r = ref[l * h_blk];
      const double* w = win + std::ptrdiff_t{l} * h_win;
      for (int g = 0; g < G; ++g) {
        const double d = w[g * h_win] - r;
        sum[g] = sum[g] + d * d;
      }
    }
  }
  const double divide_by = divisor();
  for (int g = 0; g < G; ++g) put(i, j + g, j_count, static_cast<float>(sum[g] / divide_by));
}

// The plain path.
void score_plain() {
  constexpr int kGroup = 8;
  const std::int32_t i_count = row_offsets(), j_count = col_offsets();
  for (std::int32_t i = 0; i < i_count; ++i) {
    std::int32_t j = 0;
    for (; j <= j_count - kGroup; j += kGroup) position_distances<kGroup>(i, j, j_count);
    for (; j < j_count; ++j) position_distances<1>(i, j, j_count);
  }
}

#ifdef PATCHMEX_AVX2_PATH
PATCHMEX_AVX2_BEGIN

// The same sums for the 4 x C positions (i .. i+3, j .. j+C-1): the lanes of
// one register hold 4 neighbouring row offsets, whose window elements are
// contiguous, and C registers the neighbouring column offsets. Each lane is
// one position's sum in exactly the plain path's order (k outer, l inner),
// so every bit is the same.
template <int C>
void tile_distances(std::int32_t i, std::int32_t j, std::int32_t j_count,
                    const scoring::Divisor& divisor) {
  const std::ptrdiff_t step = h_win, ref_step = h_blk;
  const std::int32_t height = h_blk, width = w_blk;
  const double* win = search_window + i + j * step;
  const double* ref = ref_blk;
  scoring::Sums<C> sums{};  // all zero
  for (std::int32_t k = 0; k < height; ++k, ++win, ++ref) {
    const double* w = win;
    const double* r = ref;
    for (std::int32_t l = 0; l < width; ++l, w += step, r += ref_step)
      sums.add([w, step](int c) { return _mm256_loadu_pd(w + c * step); }, _mm256_broadcast_sd(r));
  }
  // Position (i + t, j + c) is entry (i + t) * j_count + j + c, with the
  // position i + t + (j + c) * h_win.
  sums.put_means(divisor, [i, j, j_count](int c, __m128 d) {
    scoring::store_candidates(d, static_cast<std::uint32_t>(i + (j + c) * h_win),
                              &patch_dist[static_cast<std::size_t>(i) * j_count + j + c], j_count);
  });
}

void score_avx2() {
  const std::int32_t i_count = row_offsets(), j_count = col_offsets();
  if (i_count < 4) return score_plain();
  const scoring::Divisor divisor(std::int64_t{h_blk} * w_blk);
  // A last group of fewer than 4 row offsets is scored as the 4 ending at the
  // last one: the positions scored twice get the same bits both times.
  for (std::int32_t i = 0;; i += 4) {
    if (i > i_count - 4) i = i_count - 4;
    std::int32_t j = 0;
    for (; j <= j_count - 8; j += 8) tile_distances<8>(i, j, j_count, divisor);
    if (j <= j_count - 4) {
      tile_distances<4>(i, j, j_count, divisor);
      j += 4;
    }
    for (; j < j_count; ++j) tile_distances<1>(i, j, j_count, divisor);
    if (i == i_count - 4) break;
  }
}

PATCHMEX_AVX2_END
#endif

}  // namespace

void score_positions() {
  const std::int32_t i_count = row_offsets(), j_count = col_offsets();
  // One candidate per position in entry order, row offsets outer, column
  // offsets inner (this order decides the order among equal distances); the
  // paths write each in place, in whatever order they score. The count is
  // below 2^31. Without a position both counts are 0, so no row offsets of a
  // tall window are walked either.
  patch_dist.clear();
  patch_dist.extend_to(static_cast<std::size_t>(i_count) * static_cast<std::size_t>(j_count));
  if (patch_dist.size() == 0) return;
  // Without elements there is nothing to score, every distance is 0/0, and no
  // address is formed in a window that may have no data.
  if (h_blk == 0 || w_blk == 0) {
    for (std::int32_t i = 0; i < i_count; ++i)
      for (std::int32_t j = 0; j < j_count; ++j)
        put(i, j, j_count, std::numeric_limits<float>::quiet_NaN());
    return;
  }
#ifdef PATCHMEX_AVX2_PATH
  if (scoring_path == dispatch::Path::avx2) return score_avx2();
#endif
  score_plain();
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
