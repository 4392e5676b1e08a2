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

// The grid's counts and the strides of S and T, as both merges use them.
struct Layout {
  std::int32_t h_grid, w_grid, d_grid;
  std::ptrdiff_t column, slice, block;

  Layout(std::int32_t h_s, std::int32_t w_s, std::int32_t d_s, std::int32_t h_blk,
         std::int32_t w_blk, std::int32_t d_blk, std::int32_t h_step, std::int32_t w_step,
         std::int32_t d_step)
      : h_grid(grid::narrow_count(h_s, h_blk, h_step)),
        w_grid(grid::narrow_count(w_s, w_blk, w_step)),
        d_grid(grid::narrow_count(d_s, d_blk, d_step)),
        column(h_s),
        slice(column * w_s),
        block(std::ptrdiff_t{h_blk} * w_blk * d_blk) {}
};

// The grid in tilestrip's order, one block per column of T. Grid values come
// from their index, not by stepping past the last one: that sum may not fit
// in 32 bits.
template <class Blocks>
void merge(const double* T, std::int32_t h_s, std::int32_t w_s, std::int32_t d_s,
           std::int32_t h_blk, std::int32_t w_blk, std::int32_t d_blk, std::int32_t h_step,
           std::int32_t w_step, std::int32_t d_step, double* S) {
  const Layout g(h_s, w_s, d_s, h_blk, w_blk, d_blk, h_step, w_step, d_step);
  const auto [h_grid, w_grid, d_grid, column, slice, block] = g;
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

#ifdef PATCHMEX_AVX2_PATH
PATCHMEX_AVX2_BEGIN

// a + b for four lanes, with the NaN of ieee/nan.h.
__m256d sum4(__m256d a, __m256d b) {
  return accumulate::Avx2::fixed(a, b, _mm256_add_pd(a, b));
}

// Where blocks overlap along the rows (h_step < h_blk), block i + 1 would load
// the rows of S that block i has just stored, from misaligned stores that
// overlap its loads and so cannot be forwarded. Here each group of four rows
// of one run of S is loaded once, gains the elements of every block that
// covers any of its rows, in block order, and is stored once: each element
// still receives its additions in increasing column order of T.
struct Overlapping {
  const double* T;
  std::ptrdiff_t total, block;  // T's elements, one block's
  std::int32_t h_blk, h_step;

  // All ones in the lanes m of a load at a block's row r with 0 <= r + m < h_blk,
  // as the and of two windows on this table.
  static constexpr long long kInside[12] = {0, 0, 0, 0, -1, -1, -1, -1, 0, 0, 0, 0};

  static __m256i window(std::ptrdiff_t k) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kInside + k));
  }

  // N runs side by side, each its own chain of sums: runs of consecutive
  // columns of a block, h_blk apart in T, into runs of S `column` apart.
  template <bool Fixed, int N>
  static void put(__m256d* acc, const double* p, std::ptrdiff_t apart) {
#pragma GCC unroll 8
    for (int n = 0; n < N; ++n) {
      const __m256d v = _mm256_loadu_pd(p + n * apart);
      acc[n] = Fixed ? sum4(acc[n], v) : _mm256_add_pd(acc[n], v);
    }
  }

  // put() of a block the group cuts: -0.0 in the lanes outside it (see add()).
  template <bool Fixed, int N>
  static void put_cut(__m256d* acc, const double* p, std::ptrdiff_t apart, __m256d inside) {
    const __m256d minus_zero = _mm256_set1_pd(-0.0);
#pragma GCC unroll 8
    for (int n = 0; n < N; ++n) {
      const __m256d v = _mm256_blendv_pd(minus_zero, _mm256_loadu_pd(p + n * apart), inside);
      acc[n] = Fixed ? sum4(acc[n], v) : _mm256_add_pd(acc[n], v);
    }
  }

  // add() for the blocks first = q - h_blk + 1 .. q + 3 at step 1, h_blk >= 4:
  // three blocks cut at their end, h_blk - 3 whole, three cut at their start. p is the first
  // block's run at row q - first.
  template <bool Fixed, int N>
  void add_inner(__m256d* acc, const double* p) const {
    for (int e = 1; e <= 3; ++e, p += block - 1)
      put_cut<Fixed, N>(acc, p, h_blk, _mm256_castsi256_pd(window(8 - e)));
    for (std::int32_t n = 3; n < h_blk; ++n, p += block - 1) put<Fixed, N>(acc, p, h_blk);
    for (int e = 1; e <= 3; ++e, p += block - 1)
      put_cut<Fixed, N>(acc, p, h_blk, _mm256_castsi256_pd(window(4 - e)));
  }

  // acc plus, for blocks first .. last in order, the elements of each one's run
  // (at T + run + i * block) at rows q - i * h_step onwards. A lane outside a
  // block adds -0.0, which leaves every value as it is but a NaN, which it
  // quiets: a NaN lane is quieted by the group's additions anyway, since every
  // lane is covered. Every load stays in T: block i's run starts
  // i * (h_blk - h_step) elements in or more, and a group's rows are covered
  // rows, so no lane passes the end of the last block.
  template <bool Fixed, int N>
  void add(__m256d* acc, std::ptrdiff_t run, std::ptrdiff_t q, std::ptrdiff_t first,
           std::ptrdiff_t last) const {
    const __m256d minus_zero = _mm256_set1_pd(-0.0);
    for (std::ptrdiff_t i = first; i <= last; ++i) {
      const std::ptrdiff_t r = q - i * h_step;  // the block's row in lane 0, -3 .. h_blk - 1
      const std::ptrdiff_t at = run + i * block + r;
      if (r >= 0 && r + 4 <= h_blk) {
        put<Fixed, N>(acc, T + at, h_blk);
        continue;
      }
      const __m256i in = _mm256_and_si256(window(4 + std::min<std::ptrdiff_t>(r, 0)),
                                          window(8 - std::min<std::ptrdiff_t>(h_blk - r, 4)));
#pragma GCC unroll 8
      for (int n = 0; n < N; ++n) {
        const __m256d v = _mm256_blendv_pd(minus_zero, _mm256_loadu_pd(T + at + n * h_blk),
                                           _mm256_castsi256_pd(in));
        acc[n] = Fixed ? sum4(acc[n], v) : _mm256_add_pd(acc[n], v);
      }
    }
  }

  // Four rows q .. q + 3 of n runs of S, `column` apart, loaded once, given
  // their blocks' elements, stored once. Plain sums first; a NaN, which every
  // later sum keeps, sends the group through again with the NaN rule.
  template <int N>
  void group(double* s, std::ptrdiff_t column, std::ptrdiff_t run, std::ptrdiff_t q,
             std::ptrdiff_t first, std::ptrdiff_t last, bool inner) const {
    __m256d acc[N];
#pragma GCC unroll 8
    for (int n = 0; n < N; ++n) acc[n] = _mm256_loadu_pd(s + n * column);
    const double* p = T + run + first * block + (q - first * h_step);
    if (inner)
      add_inner<false, N>(acc, p);
    else
      add<false, N>(acc, run, q, first, last);
    __m256d nan = _mm256_setzero_pd();
#pragma GCC unroll 8
    for (int n = 0; n < N; ++n) nan = _mm256_or_pd(nan, accumulate::Avx2::unordered(acc[n]));
    if (!_mm256_testz_pd(nan, nan)) {
#pragma GCC unroll 8
      for (int n = 0; n < N; ++n) acc[n] = _mm256_loadu_pd(s + n * column);  // not yet stored
      if (inner)
        add_inner<true, N>(acc, p);
      else
        add<true, N>(acc, run, q, first, last);
    }
#pragma GCC unroll 8
    for (int n = 0; n < N; ++n) _mm256_storeu_pd(s + n * column, acc[n]);
  }
};

// Measured: the groups gain where each row of S gains from four blocks or
// more and the window of T they read stays in the first-level cache.
bool overlapping_pays(std::int32_t h_blk, std::int32_t w_blk, std::int32_t d_blk,
                      std::int32_t h_step) {
  constexpr std::int64_t kWindow = 1024;  // 8 KiB of doubles
  if (h_step > h_blk / 4) return false;
  const std::int64_t plane = std::int64_t{h_blk} * w_blk;  // each factor below 2^31: no overflow
  if (plane > kWindow || plane * d_blk > kWindow) return false;
  return (h_blk / h_step + 4) * plane * d_blk <= kWindow;
}

void merge_overlapping(const double* T, std::int32_t h_s, std::int32_t w_s, std::int32_t d_s,
                       std::int32_t h_blk, std::int32_t w_blk, std::int32_t d_blk,
                       std::int32_t h_step, std::int32_t w_step, std::int32_t d_step, double* S) {
  const Layout g(h_s, w_s, d_s, h_blk, w_blk, d_blk, h_step, w_step, d_step);
  const auto [h_grid, w_grid, d_grid, column, slice, block] = g;
  const Overlapping o{T, block * h_grid * w_grid * d_grid, block, h_blk, h_step};
  // The rows of a run of S that some block covers: all from 0, as the blocks overlap.
  const std::ptrdiff_t covered = std::ptrdiff_t{h_grid - 1} * h_step + h_blk;
  // The first and last block that cover row q, or rows q .. q + n - 1.
  const auto first_of = [&](std::ptrdiff_t q) -> std::ptrdiff_t {
    return q < h_blk ? 0 : (q - h_blk + h_step) / h_step;
  };
  const auto last_of = [&](std::ptrdiff_t q, std::ptrdiff_t n) {
    return std::min<std::ptrdiff_t>(g.h_grid - 1, (q + n - 1) / h_step);
  };
  for (std::int32_t gz = 0; gz < d_grid; ++gz)
    for (std::int32_t gj = 0; gj < w_grid; ++gj) {
      const std::ptrdiff_t at_t = (std::ptrdiff_t{gz} * w_grid + gj) * h_grid * block;
      double* s_zj = S + std::ptrdiff_t{gz} * d_step * slice + std::ptrdiff_t{gj} * w_step * column;
      // Groups of rows outermost, so that T is read as a window sliding along
      // its columns; the blocks the next group adds are fetched ahead, as
      // that order is not one the processor foresees.
      std::ptrdiff_t q = 0;
      for (; q + 4 <= covered; q += 4) {
        const std::ptrdiff_t first = first_of(q), last = last_of(q, 4);
        constexpr std::ptrdiff_t kAhead = 4;  // blocks
        const std::ptrdiff_t ahead = at_t + (last + 1 + kAhead) * block;
        const std::ptrdiff_t ahead_end =
            std::min(o.total, at_t + (last_of(q + 4, 4) + 1 + kAhead) * block);
        // Eight lines before each group of four columns, the rest after: asked
        // for all at once, the 32 lines of four 8 x 8 blocks fill the misses in
        // flight and stall the group behind them (measured: 6 % slower).
        constexpr std::ptrdiff_t kLine = 8, kLinesPerGroup = 8;  // elements, lines
        std::ptrdiff_t fetch = ahead;
        const auto fetch_until = [&](std::ptrdiff_t end) {
          for (; fetch < end; fetch += kLine) __builtin_prefetch(T + fetch);
        };
        const bool inner = h_step == 1 && h_blk >= 4 && first == q - h_blk + 1 && last == q + 3 &&
                           last < h_grid - 1;
        // Four columns of a block at once: four chains of sums side by side.
        for (std::int32_t k = 0; k < d_blk; ++k) {
          const std::ptrdiff_t run = at_t + std::ptrdiff_t{k} * w_blk * h_blk;
          double* s = s_zj + k * slice + q;
          std::int32_t l = 0;
          for (; l + 4 <= w_blk; l += 4) {
            fetch_until(std::min(ahead_end, fetch + kLinesPerGroup * kLine));
            o.group<4>(s + l * column, column, run + l * h_blk, q, first, last, inner);
          }
          for (; l < w_blk; ++l)
            o.group<1>(s + l * column, column, run + l * h_blk, q, first, last, inner);
        }
        fetch_until(ahead_end);
      }
      for (; q < covered; ++q) {
        const std::ptrdiff_t first = first_of(q), last = last_of(q, 1);
        for (std::int32_t k = 0; k < d_blk; ++k)
          for (std::int32_t l = 0; l < w_blk; ++l) {
            const std::ptrdiff_t run = at_t + (std::ptrdiff_t{k} * w_blk + l) * h_blk;
            double* s = s_zj + k * slice + l * column + q;
            for (std::ptrdiff_t i = first; i <= last; ++i)
              *s = accumulate::sum(*s, T[run + i * block + q - i * h_step]);
          }
      }
    }
}

PATCHMEX_AVX2_END
#endif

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
  // Overlapping rows go by groups of S rows; otherwise run by run, where a
  // run fills a register.
  if (merge_path == dispatch::Path::avx2 && overlapping_pays(h_blk, w_blk, d_blk, h_step))
    merge_overlapping(T, h_s, w_s, d_s, h_blk, w_blk, d_blk, h_step, w_step, d_step, S);
  else if (merge_path == dispatch::Path::avx2 && h_blk >= 4)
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
  entry::require_outputs(nlhs, kOutputCount);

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
