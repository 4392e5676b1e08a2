#include "matching/matching.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "ranking/scoring_path.h"

namespace matching {

namespace {

// Offsets at which a block of extent blk fits along an axis of extent win.
// Formed in 64 bits: a block without rows in a window of 2^31 - 1 rows has
// 2^31 row offsets, which only a block too wide for the window (no position
// at all) leaves to be counted here.
std::int32_t offsets(std::int32_t win, std::int32_t blk) {
  const std::int64_t n = std::int64_t{win} - blk + 1;
  return n > 0 ? static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX)) : 0;
}

// One scan: the block, the window, the list, and the counts of offsets.
struct Scan {
  const View& block;
  const View& window;
  ranking::CandidateList& list;
  std::int32_t i_count, j_count;

  // The candidate of position (i, j) at its place in entry order. Its
  // position i + j * h is below the window's element count, or for a block
  // without elements below the count of positions, both below 2^31.
  void put(std::int32_t i, std::int32_t j, float d) const {
    list[static_cast<std::size_t>(i) * static_cast<std::size_t>(j_count) +
         static_cast<std::size_t>(j)] = {d, static_cast<std::uint32_t>(i + j * window.h)};
  }

  // The divisor h * w, a 32-bit product below 2^31 for every window of
  // fewer than 2^31 elements.
  double divisor() const { return static_cast<double>(block.h * block.w); }
};

// Mean squared differences of the blocks at window offsets (i, j), ..., (i, j + G - 1).
// Each position keeps its own sum, its terms added row by row of the block
// (k outer, l inner), each square rounded to double before the add; the G
// independent sums only interleave, so no sum changes. The mean is then
// rounded to single precision.
template <int G>
void position_distances(const Scan& s, std::int32_t i, std::int32_t j) {
  const std::ptrdiff_t step = s.window.column, ref_step = s.block.column;
  double sum[G] = {};
  for (std::int32_t k = 0; k < s.block.h; ++k) {
    const double* win = s.window.data + (i + k) + std::ptrdiff_t{j} * step;
    const double* ref = s.block.data + k;
    for (std::int32_t l = 0; l < s.block.w; ++l) {
      const double r = ref[l * ref_step];
      const double* w = win + l * step;
      for (int g = 0; g < G; ++g) {
        const double d = w[g * step] - r;
        sum[g] = sum[g] + d * d;
      }
    }
  }
  const double divide_by = s.divisor();
  for (int g = 0; g < G; ++g) s.put(i, j + g, static_cast<float>(sum[g] / divide_by));
}

// The plain path.
void score_plain(const Scan& s) {
  constexpr int kGroup = 8;
  for (std::int32_t i = 0; i < s.i_count; ++i) {
    std::int32_t j = 0;
    for (; j <= s.j_count - kGroup; j += kGroup) position_distances<kGroup>(s, i, j);
    for (; j < s.j_count; ++j) position_distances<1>(s, i, j);
  }
}

#ifdef PATCHMEX_AVX2_PATH
PATCHMEX_AVX2_BEGIN

// The same sums for 4 x N positions: register n holds the 4 neighbouring
// row offsets (i + DI n .. i + DI n + 3, j + DJ n), whose window elements are
// contiguous. Across a row of tiles (DI = 0, DJ = 1) the registers take
// neighbouring column offsets; down a column (DI = 4, DJ = 0) they take the
// next row offsets of one column offset. Each lane is one position's sum in
// exactly the plain path's order (k outer, l inner), so every bit is the
// same.
template <int N, int DI, int DJ>
void tile_distances(const Scan& s, std::int32_t i, std::int32_t j,
                    const scoring::Divisor& divisor) {
  const std::ptrdiff_t step = s.window.column, ref_step = s.block.column;
  const std::int32_t height = s.block.h, width = s.block.w;
  const double* win = s.window.data + i + j * step;
  const double* ref = s.block.data;
  scoring::Sums<N> sums{};  // all zero
  for (std::int32_t k = 0; k < height; ++k, ++win, ++ref) {
    const double* w = win;
    const double* r = ref;
    for (std::int32_t l = 0; l < width; ++l, w += step, r += ref_step)
      sums.add([w, step](int n) { return _mm256_loadu_pd(w + DI * n + DJ * n * step); },
               _mm256_broadcast_sd(r));
  }
  // Position (row + t, col) is entry (row + t) * j_count + col, with the
  // position row + t + col * h.
  const std::int32_t j_count = s.j_count, h = s.window.h;
  ranking::CandidateList& list = s.list;
  sums.put_means(divisor, [i, j, j_count, h, &list](int n, __m128 d) {
    const std::int32_t row = i + DI * n, col = j + DJ * n;
    scoring::store_candidates(
        d, static_cast<std::uint32_t>(row + col * h),
        &list[static_cast<std::size_t>(row) * static_cast<std::size_t>(j_count) +
              static_cast<std::size_t>(col)],
        j_count);
  });
}

// Whether the window's columns lie so close to a multiple of 4 KiB apart
// (within two lines: a tile's column spans up to three) that the 15 columns
// a tile of 4 x 8 positions across reads all fall in the same sets of the
// first-level cache, which holds 8 ways: the scoring would wait on the next
// level. Tiles down one column read only the block's own columns.
bool columns_share_sets(std::ptrdiff_t column) {
  const std::ptrdiff_t offset = (column * static_cast<std::ptrdiff_t>(sizeof(double))) % 4096;
  return offset < 128 || offset > 4096 - 128;
}

void score_avx2(const Scan& s) {
  if (s.i_count < 4) return score_plain(s);
  const scoring::Divisor divisor(std::int64_t{s.block.h} * s.block.w);
  if (columns_share_sets(s.window.column)) {
    std::int32_t i = 0;
    for (; i <= s.i_count - 16; i += 16)
      for (std::int32_t j = 0; j < s.j_count; ++j) tile_distances<4, 4, 0>(s, i, j, divisor);
    // The rest four row offsets at a time, the last four ending at the last.
    for (; i < s.i_count; i += 4) {
      if (i > s.i_count - 4) i = s.i_count - 4;
      for (std::int32_t j = 0; j < s.j_count; ++j) tile_distances<1, 4, 0>(s, i, j, divisor);
    }
    return;
  }
  // A last group of fewer than 4 row offsets is scored as the 4 ending at the
  // last one: the positions scored twice get the same bits both times.
  for (std::int32_t i = 0;; i += 4) {
    if (i > s.i_count - 4) i = s.i_count - 4;
    std::int32_t j = 0;
    for (; j <= s.j_count - 8; j += 8) tile_distances<8, 0, 1>(s, i, j, divisor);
    if (j <= s.j_count - 4) {
      tile_distances<4, 0, 1>(s, i, j, divisor);
      j += 4;
    }
    for (; j < s.j_count; ++j) tile_distances<1, 0, 1>(s, i, j, divisor);
    if (i == s.i_count - 4) break;
  }
}

PATCHMEX_AVX2_END
#endif

}  // namespace

void score_positions(const View& block, const View& window, dispatch::Path path,
                     ranking::CandidateList& list) {
  // Both counts are 0 when the block does not fit along either axis.
  const bool fits = offsets(window.h, block.h) > 0 && offsets(window.w, block.w) > 0;
  const std::int32_t i_count = fits ? offsets(window.h, block.h) : 0;
  const std::int32_t j_count = fits ? offsets(window.w, block.w) : 0;
  // One candidate per position in entry order; the paths write each in
  // place, in whatever order they score. The count is below 2^31. Without a
  // position both counts are 0, so no row offsets of a tall window are
  // walked either.
  list.clear();
  list.extend_to(static_cast<std::size_t>(i_count) * static_cast<std::size_t>(j_count));
  if (list.size() == 0) return;
  const Scan s{block, window, list, i_count, j_count};
  // Without elements there is nothing to score, every distance is 0/0, and no
  // address is formed in a window that may have no data.
  if (block.h == 0 || block.w == 0) {
    for (std::int32_t i = 0; i < i_count; ++i)
      for (std::int32_t j = 0; j < j_count; ++j)
        s.put(i, j, std::numeric_limits<float>::quiet_NaN());
    return;
  }
#ifdef PATCHMEX_AVX2_PATH
  if (path == dispatch::Path::avx2) return score_avx2(s);
#else
  (void)path;
#endif
  score_plain(s);
}

}  // namespace matching
