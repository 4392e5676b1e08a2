// stackrank(ref_blk, array3D_in, N2, tau_match) -> array3D_out
#include "stackrank/stackrank.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "host/entry.h"
#include "host/mex.h"

namespace stackrank {

std::int32_t h_blk, w_blk, d_blk;
std::int32_t h_array, w_array, d_array;
std::int32_t N2;
double tau_match;
const double* ref_blk;
const double* array3D_in;
double* array3D_out;
ranking::CandidateList patch_dist;
dispatch::Path scoring_path = dispatch::chosen();

namespace {

// 64 bits: a stack may hold 2^31 elements or more.
std::ptrdiff_t slice_elements() {
  return static_cast<std::ptrdiff_t>(h_blk) * w_blk;
}

// The candidate of run s, at its place in run order.
void put(std::int32_t s, float d) {
  patch_dist[static_cast<std::size_t>(s)] = {d, static_cast<std::uint32_t>(s)};
}

// Mean squared differences of G consecutive runs to the reference block. Each
// run keeps its own sum, its squares added rows outer, columns inner (not
// memory order), each rounded to double before the add; the G independent
// sums only interleave, so no sum changes. Means are rounded to single.
template <int G>
void run_distances(std::int32_t s) {
  const std::ptrdiff_t slice = slice_elements();
  const double* first = array3D_in + s * slice;
  double sum[G] = {};
  for (std::int32_t i = 0; i < h_blk; ++i) {
    for (std::int32_t j = 0; j < w_blk; ++j) {
      const std::ptrdiff_t e = static_cast<std::ptrdiff_t>(j) * h_blk + i;
      const double r = ref_blk[e];
      for (int g = 0; g < G; ++g) {
        const double d = first[g * slice + e] - r;
        sum[g] = sum[g] + d * d;
      }
    }
  }
  const double divisor = static_cast<double>(slice);
  for (int g = 0; g < G; ++g) put(s + g, static_cast<float>(sum[g] / divisor));
}

// The plain path.
void score_plain() {
  constexpr int kGroup = 8;
  std::int32_t s = 0;
  for (; s <= d_array - kGroup; s += kGroup) run_distances<kGroup>(s);
  for (; s < d_array; ++s) run_distances<1>(s);
}

#ifdef PATCHMEX_AVX2_PATH
PATCHMEX_AVX2_BEGIN

// Element e of the four runs a slice apart from p, one run to a lane.
inline __m256d lanes_of(const double* p, std::ptrdiff_t slice) {
  return _mm256_set_pd(p[3 * slice], p[2 * slice], p[slice], p[0]);
}

// Elements e and e + 1 (rows i and i + 1 of one column) of the four runs a
// slice apart from p, one run to a lane: four 2-element loads and a
// transpose, in place of eight scalar loads.
inline void lanes_of_two_rows(const double* p, std::ptrdiff_t slice, __m256d& row,
                              __m256d& next_row) {
  const __m256d ac =
      _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p)), _mm_loadu_pd(p + 2 * slice), 1);
  const __m256d bd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(p + slice)),
                                          _mm_loadu_pd(p + 3 * slice), 1);
  row = _mm256_unpacklo_pd(ac, bd);
  next_row = _mm256_unpackhi_pd(ac, bd);
}

// Rows of at most this many columns are read two at a time; the lanes of the
// second row wait on the stack (8 KiB for four registers).
constexpr std::int32_t kTransposedWidth = 64;

// The same sums for runs s .. s + 4G - 1, the runs in the lanes: each lane
// adds its run's squares in exactly the plain path's order (rows outer,
// columns inner), so every bit is the same. Rows are read two at a time, the
// second row's lanes kept until the first row is summed.
//
// The first row pair reads every cache line of the group's runs (a column is
// a line at 8 rows), so the hardware prefetcher, seeing jumps of a run's
// length, fetches too late. The next group's bytes are asked for meanwhile,
// G lines per step of that pair loop: over its h/2 * w steps that is the 4G
// next runs, in memory order, and no further; none when the next group is not
// wholly in the stack, nor for groups of more than 20 KiB, whose lines asked
// for evict those still in use from a first-level cache of 32 KiB (12 x 12
// blocks, 18 KiB a group, gain; 16 x 16, 32 KiB, lose).
constexpr std::ptrdiff_t kAheadGroupBytes = 20 * 1024;

template <int G>
void group_distances(std::int32_t s, const scoring::Divisor& divisor) {
  const std::ptrdiff_t slice = slice_elements(), height = h_blk;
  const std::int32_t width = w_blk;
  const double* first = array3D_in + s * slice;
  const bool ask_ahead = std::int64_t{s} + 8 * G <= d_array &&
                         4 * G * slice <= kAheadGroupBytes / std::ptrdiff_t{sizeof(double)};
  const char* ahead = reinterpret_cast<const char*>(ask_ahead ? first + 4 * G * slice : first);
  scoring::Sums<G> sums{};  // all zero
  std::ptrdiff_t i = 0;
  if (width <= kTransposedWidth) {
    alignas(32) double waiting[kTransposedWidth * G * 4];
    for (; i + 1 < height; i += 2) {
      for (std::int32_t j = 0; j < width; ++j) {
        const std::ptrdiff_t e = j * height + i;
        double* wait = waiting + j * G * 4;
        if (ask_ahead) {
          for (int g = 0; g < G; ++g) _mm_prefetch(ahead + 64 * g, _MM_HINT_T0);
          ahead += 64 * G;
        }
        sums.add(
            [p = first + e, slice, wait](int g) {
              __m256d row, next_row;
              lanes_of_two_rows(p + 4 * g * slice, slice, row, next_row);
              _mm256_store_pd(wait + 4 * g, next_row);
              return row;
            },
            _mm256_broadcast_sd(ref_blk + e));
      }
      for (std::int32_t j = 0; j < width; ++j) {
        const double* wait = waiting + j * G * 4;
        sums.add([wait](int g) { return _mm256_load_pd(wait + 4 * g); },
                 _mm256_broadcast_sd(ref_blk + j * height + i + 1));
      }
    }
  }
  // The last row of an odd height, or every row of a wide block.
  for (; i < height; ++i) {
    for (std::int32_t j = 0; j < width; ++j) {
      const std::ptrdiff_t e = j * height + i;
      sums.add([p = first + e, slice](int g) { return lanes_of(p + 4 * g * slice, slice); },
               _mm256_broadcast_sd(ref_blk + e));
    }
  }
  sums.put_means(divisor, [s](int g, __m128 d) {
    const std::int32_t run = s + 4 * g;
    scoring::store_candidates(d, static_cast<std::uint32_t>(run),
                              &patch_dist[static_cast<std::size_t>(run)], 1);
  });
}

void score_avx2() {
  constexpr int kGroups = 4;
  const std::int32_t count = d_array;
  if (count < 4) return score_plain();
  const scoring::Divisor divisor(slice_elements());
  std::int32_t s = 0;
  for (; s <= count - 4 * kGroups; s += 4 * kGroups) group_distances<kGroups>(s, divisor);
  // The last runs as the 4 ending at the last one: a run scored twice gets
  // the same bits both times.
  for (; s < count; s += 4) group_distances<1>(s <= count - 4 ? s : count - 4, divisor);
}

PATCHMEX_AVX2_END
#endif

}  // namespace

void score_runs() {
  // One candidate per run in run order; the paths write each in place.
  patch_dist.clear();
  patch_dist.extend_to(static_cast<std::size_t>(d_array));
  if (patch_dist.size() == 0) return;
  // Without elements there is nothing to score, every distance is 0/0, and no
  // address is formed in a stack that may have no data.
  if (slice_elements() == 0) {
    for (std::int32_t s = 0; s < d_array; ++s) put(s, std::numeric_limits<float>::quiet_NaN());
    return;
  }
#ifdef PATCHMEX_AVX2_PATH
  if (scoring_path == dispatch::Path::avx2) return score_avx2();
#endif
  score_plain();
}

void array_sorting() {
  score_runs();
  N2 = ranking::rank_candidates(patch_dist, N2);
}

void outputArray() {
  // Element (i, j) of a run lies at j*h_blk + i, so a run is contiguous.
  const std::ptrdiff_t slice = slice_elements();
  // An empty block copies nothing; its stack and output may have no data.
  if (slice == 0) return;
  for (std::int32_t k = 0; k < N2; ++k) {
    const std::ptrdiff_t p = patch_dist[static_cast<std::size_t>(k)].second;
    std::copy_n(array3D_in + p * slice, slice, array3D_out + k * slice);
  }
}

}  // namespace stackrank

namespace {

enum Input { kRefBlk, kArray3DIn, kN2, kTauMatch, kInputCount };
enum Output { kArray3DOut, kOutputCount };

constexpr const char* kNot2DOr3D = "only 2D and 3D arrays supported.";
constexpr const char* kNotDouble = "ref_blk and array3D_in must be full double arrays.";

// Extents cut to their low 32 bits would give a wrong shape, or a negative
// extent for the output.
constexpr const char* kTooLarge =
    "ref_blk and array3D_in must have fewer than 2^31 rows and columns.";

// Dimension test, class test, then the extents; a matrix is one slice.
entry::Extents stack_extents(const mxArray* a) {
  const int ndim = mxGetNumberOfDimensions_700(a);
  if (ndim != 2 && ndim != 3) mexErrMsgTxt(kNot2DOr3D);
  if (!entry::is_full_double(a)) mexErrMsgTxt(kNotDouble);
  return entry::full_extents(a, ndim, kTooLarge);
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  using namespace stackrank;
  entry::require_inputs(nrhs, kInputCount);
  entry::require_outputs(nlhs, kOutputCount);

  const entry::Extents blk = stack_extents(prhs[kRefBlk]);
  h_blk = blk.h;
  w_blk = blk.w;
  d_blk = blk.d;
  ref_blk = mxGetPr(prhs[kRefBlk]);

  const entry::Extents arr = stack_extents(prhs[kArray3DIn]);
  h_array = arr.h;
  w_array = arr.w;
  d_array = arr.d;
  array3D_in = mxGetPr(prhs[kArray3DIn]);

  // The kernel reads h_blk*w_blk elements of the reference and d_array runs of
  // that size from the stack; refuse what would take it past either array.
  const std::int64_t slice = static_cast<std::int64_t>(h_blk) * w_blk;
  if (slice > 0 && d_blk < 1) mexErrMsgTxt("ref_blk must have at least one slice.");
  if (d_array > 0 && static_cast<std::int64_t>(h_array) * w_array < slice)
    mexErrMsgTxt("array3D_in slices must have at least as many elements as ref_blk.");

  N2 = entry::read_count(prhs[kN2]);
  tau_match = entry::read_threshold(prhs[kTauMatch]);

  array_sorting();

  const int extents[3] = {h_blk, w_blk, N2};
  mxArray* out = mxCreateNumericArray_700(3, extents, mxDOUBLE_CLASS, mxREAL);
  plhs[kArray3DOut] = out;
  // The host creates it filled with zeros, and outputArray writes every
  // element, so it is not cleared again here. An empty output has no data,
  // and nothing is written to it.
  array3D_out = mxGetPr(out);

  outputArray();
}
