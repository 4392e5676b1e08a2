// [S, C] = tilemerge(T, sz, blocksize [, stepsize])
#include "tilemerge/tilemerge.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "accumulate/accumulate.h"
#include "grid/grid.h"
#include "host/entry.h"
#include "host/mex.h"

namespace tilemerge {

dispatch::Path merge_path = dispatch::chosen();

namespace {

// The grid in tilestrip's order, one block per column of T. Grid values come
// from their index, not by stepping past the last one: that sum may not fit
// in 32 bits.
template <class Blocks>
void merge(const double* T, std::int32_t h_s, std::int32_t w_s, std::int32_t d_s,
           std::int32_t h_blk, std::int32_t w_blk, std::int32_t d_blk, std::int32_t h_step,
           std::int32_t w_step, std::int32_t d_step, double* S) {
  const std::int32_t h_grid = grid::narrow_count(h_s, h_blk, h_step);
  const std::int32_t w_grid = grid::narrow_count(w_s, w_blk, w_step);
  const std::int32_t d_grid = grid::narrow_count(d_s, d_blk, d_step);
  const std::ptrdiff_t column = h_s;
  const std::ptrdiff_t slice = column * w_s;
  const std::ptrdiff_t block = std::ptrdiff_t{h_blk} * w_blk * d_blk;
  for (std::int32_t gz = 0; gz < d_grid; ++gz) {
    const std::ptrdiff_t at_z = std::ptrdiff_t{gz} * d_step * slice;
    for (std::int32_t gj = 0; gj < w_grid; ++gj) {
      const std::ptrdiff_t at_j = at_z + std::ptrdiff_t{gj} * w_step * column;
      for (std::int32_t gi = 0; gi < h_grid; ++gi, T += block) {
        const std::ptrdiff_t at = at_j + std::ptrdiff_t{gi} * h_step;
        Blocks::add({S + at, column, slice, h_blk, w_blk, d_blk}, T);
      }
    }
  }
}

// The number of grid values g (of `count`, `step` apart) with g <= x < g + blk.
std::int64_t covering(std::int64_t x, std::int32_t blk, std::int32_t step, std::int32_t count) {
  const std::int64_t first = x - blk + 1;  // the lowest g that reaches x
  const std::int64_t lo = first <= 0 ? 0 : (first + step - 1) / step;
  const std::int64_t hi = std::min<std::int64_t>(count - 1, x / step);
  return hi < lo ? 0 : hi - lo + 1;
}

// Calls f(x) once for every x that some block of the axis covers, in
// increasing order: one run from 0 where the blocks overlap or touch,
// otherwise one run per grid value.
template <class F>
void for_covered(std::int32_t blk, std::int32_t step, std::int32_t count, const F& f) {
  if (step <= blk) {
    const std::int64_t end = std::int64_t{count - 1} * step + blk;
    for (std::int64_t x = 0; x < end; ++x) f(x);
    return;
  }
  for (std::int64_t g = 0; g < std::int64_t{count} * step; g += step)
    for (std::int64_t x = g; x < g + blk; ++x) f(x);
}

// C(i, j, z) counts the blocks that cover (i, j, z): the product of the
// counts along each axis, an integer below 2^31 (there are fewer blocks), so
// every product is exact and C has the bits that adding 1 for every covering
// block from +0 gives. Only covered elements are written, as the additions
// would; the others keep their +0.0. The row counts are kept in C's first
// column (the grid starts at 0, so it is covered), which is scaled last, so
// nothing is allocated.
void coverage(std::int32_t h_s, std::int32_t w_s, std::int32_t h_blk, std::int32_t w_blk,
              std::int32_t d_blk, std::int32_t h_step, std::int32_t w_step, std::int32_t d_step,
              std::int32_t h_grid, std::int32_t w_grid, std::int32_t d_grid, double* C) {
  for_covered(h_blk, h_step, h_grid, [&](std::int64_t i) {
    C[i] = static_cast<double>(covering(i, h_blk, h_step, h_grid));
  });
  const std::ptrdiff_t column = h_s;
  const auto scale = [&](double* c, std::int64_t j, std::int64_t z) {
    const auto f = static_cast<double>(covering(j, w_blk, w_step, w_grid) *
                                       covering(z, d_blk, d_step, d_grid));
    for_covered(h_blk, h_step, h_grid, [&](std::int64_t i) { c[i] = C[i] * f; });
  };
  for_covered(d_blk, d_step, d_grid, [&](std::int64_t z) {
    for_covered(w_blk, w_step, w_grid, [&](std::int64_t j) {
      if (j != 0 || z != 0) scale(C + (z * w_s + j) * column, j, z);
    });
  });
  scale(C, 0, 0);
}

}  // namespace

void grid_merge(const double* T, std::int32_t h_s, std::int32_t w_s, std::int32_t d_s,
                std::int32_t h_blk, std::int32_t w_blk, std::int32_t d_blk, std::int32_t h_step,
                std::int32_t w_step, std::int32_t d_step, double* S, double* C) {
#ifdef PATCHMEX_AVX2_PATH
  // Runs shorter than a register gain nothing from it.
  if (merge_path == dispatch::Path::avx2 && h_blk >= 4)
    merge<accumulate::Avx2>(T, h_s, w_s, d_s, h_blk, w_blk, d_blk, h_step, w_step, d_step, S);
  else
#endif
    merge<accumulate::Plain>(T, h_s, w_s, d_s, h_blk, w_blk, d_blk, h_step, w_step, d_step, S);
  if (C != nullptr)
    coverage(h_s, w_s, h_blk, w_blk, d_blk, h_step, w_step, d_step,
             grid::narrow_count(h_s, h_blk, h_step), grid::narrow_count(w_s, w_blk, w_step),
             grid::narrow_count(d_s, d_blk, d_step), C);
}

}  // namespace tilemerge

namespace {

enum Input { kT, kSize, kBlockSize, kStepSize, kInputCount };
enum Output { kSum, kCoverage, kOutputCount };

constexpr const char* kBadBlockSize = "Invalid block size.";
constexpr const char* kBadStepSize = "Invalid step size.";

// Counts in decimal, in a buffer of the caller's: mexErrMsgTxt may leave
// the call without running destructors, so the message owns no heap memory.
struct Decimal {
  char text[32];
};

// a * b * c for factors in 0 .. 2^31 - 1: the product may need 93 bits, so it is
// formed in base-10^9 digits, least significant first (at most 28 digits).
Decimal decimal_product(std::int64_t a, std::int64_t b, std::int64_t c) {
  constexpr std::uint64_t kBase = 1000000000;
  std::uint64_t digits[4] = {1, 0, 0, 0};
  for (const std::int64_t factor : {a, b, c}) {
    const auto f = static_cast<std::uint64_t>(factor);
    std::uint64_t carry = 0;
    for (std::uint64_t& d : digits) {
      const std::uint64_t v = d * f + carry;  // below 10^9 * 2^31 + 2^31: fits
      d = v % kBase;
      carry = v / kBase;
    }
  }
  int top = 3;
  while (top > 0 && digits[top] == 0) --top;
  Decimal out;
  int at = std::snprintf(out.text, sizeof out.text, "%llu",
                         static_cast<unsigned long long>(digits[top]));
  for (int k = top - 1; k >= 0; --k)
    at += std::snprintf(out.text + at, sizeof out.text - static_cast<std::size_t>(at), "%09llu",
                        static_cast<unsigned long long>(digits[k]));
  return out;
}

// Whether a full-width count of the host's is that product.
bool is_count(std::size_t n, const Decimal& d) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(n));
  return std::strcmp(text, d.text) == 0;
}

}  // namespace

extern "C" void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != kInputCount - 1 && nrhs != kInputCount)
    mexErrMsgTxt("Invalid number of input arguments.");
  if (nlhs > kOutputCount) mexErrMsgTxt("Too many output arguments.");

  const mxArray* t = prhs[kT];
  if (!entry::is_real_full_double(t) || mxGetNumberOfDimensions_700(t) > 2)
    mexErrMsgTxt("T should be a 2-D double matrix.");
  const entry::Extents s = entry::read_array_size(prhs[kSize], true);
  const int s_dims = static_cast<int>(entry::element_count(prhs[kSize]));
  const bool three_d = s_dims == 3;
  const bool has_step = nrhs == kInputCount;

  // Kinds and shapes of both size arguments before any value.
  entry::require_size_vector(prhs[kBlockSize], s_dims, kBadBlockSize);
  if (has_step) entry::require_size_vector(prhs[kStepSize], s_dims, kBadStepSize);
  const entry::Extents blk = entry::read_sizes(prhs[kBlockSize], three_d, kBadBlockSize);
  const entry::Extents step = has_step ? entry::read_sizes(prhs[kStepSize], three_d, kBadStepSize)
                                       : entry::Extents{1, 1, 1};
  if (blk.h > s.h || blk.w > s.w || blk.d > s.d) mexErrMsgTxt("Block size too large.");

  // T's shape at full width against what tilestrip would give: h_blk*w_blk*d_blk
  // rows, one column per grid point, both counts formed without overflow.
  entry::full_extents(t, 2, "T is too large.");
  const Decimal rows = decimal_product(blk.h, blk.w, blk.d);
  const Decimal cols =
      decimal_product(grid::grid_count(s.h, blk.h, step.h), grid::grid_count(s.w, blk.w, step.w),
                      grid::grid_count(s.d, blk.d, step.d));
  if (!is_count(mxGetM(t), rows) || !is_count(mxGetN(t), cols)) {
    char message[128];
    std::snprintf(message, sizeof message, "T must be %s x %s for this size, block size and step.",
                  rows.text, cols.text);
    mexErrMsgTxt(message);
  }

  // Slot 1 exists also when no output was requested; C only when asked for.
  const int dims[3] = {s.h, s.w, s.d};
  const auto create = [&] {
    return three_d ? mxCreateNumericArray_700(3, dims, mxDOUBLE_CLASS, mxREAL)
                   : mxCreateDoubleMatrix_700(s.h, s.w, mxREAL);
  };
  plhs[kSum] = create();
  double* coverage = nullptr;
  if (nlhs > kCoverage) {
    plhs[kCoverage] = create();
    coverage = mxGetPr(plhs[kCoverage]);
  }
  tilemerge::grid_merge(mxGetPr(t), s.h, s.w, s.d, blk.h, blk.w, blk.d, step.h, step.w, step.d,
                        mxGetPr(plhs[kSum]), coverage);
}
