// stackrank(ref_blk, array3D_in, N2, tau_match) -> array3D_out
#include "stackrank/stackrank.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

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

namespace {

// 64 bits: a stack may hold 2^31 elements or more.
std::ptrdiff_t slice_elements() {
  return static_cast<std::ptrdiff_t>(h_blk) * w_blk;
}

// Mean squared differences of G consecutive runs to the reference block. Each
// run keeps its own sum, its squares added rows outer, columns inner (not
// memory order), each rounded to double before the add; the G independent
// sums only interleave, so no sum changes. Means are rounded to single.
template <int G>
void run_distances(const double* first, float* out) {
  const std::ptrdiff_t slice = slice_elements();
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
  for (int g = 0; g < G; ++g) out[g] = static_cast<float>(sum[g] / divisor);
}

}  // namespace

void array_sorting() {
  patch_dist.clear();
  const std::ptrdiff_t slice = slice_elements();
  constexpr int kGroup = 8;
  float d[kGroup];
  std::int32_t s = 0;
  for (; std::int64_t{s} + kGroup <= d_array; s += kGroup) {
    run_distances<kGroup>(array3D_in + s * slice, d);
    for (int g = 0; g < kGroup; ++g)
      patch_dist.emplace_back(d[g], static_cast<std::uint32_t>(s + g));
  }
  for (; s < d_array; ++s) {
    run_distances<1>(array3D_in + s * slice, d);
    patch_dist.emplace_back(d[0], static_cast<std::uint32_t>(s));
  }
  N2 = ranking::rank_candidates(patch_dist, N2);
}

void outputArray() {
  // Element (i, j) of a run lies at j*h_blk + i, so a run is contiguous.
  const std::ptrdiff_t slice = slice_elements();
  for (std::int32_t k = 0; k < N2; ++k) {
    const std::ptrdiff_t p = patch_dist[k].second;
    std::copy_n(array3D_in + p * slice, slice, array3D_out + k * slice);
  }
}

}  // namespace stackrank

namespace {

enum Input { kRefBlk, kArray3DIn, kN2, kTauMatch, kInputCount };
enum Output { kArray3DOut };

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

extern "C" void mexFunction(int, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  using namespace stackrank;
  entry::require_inputs(nrhs, kInputCount);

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
  array3D_out = mxGetPr(out);
  // An empty output has no data: nothing is formed from its null pointer.
  if (slice * N2 > 0) std::fill_n(array3D_out, slice * N2, 0.0);

  outputArray();
}
