// The grid of block positions that tilestrip takes blocks from and tilemerge
// adds them back to: 0, step, 2*step, ... along each axis.
#pragma once

#include <cstdint>

namespace grid {

// Number of grid values 0, step, 2*step, ... that do not exceed x - blk. In 64
// bits, so that the entries can test products of counts before they are
// narrowed. Preconditions: 0 <= blk <= x, step >= 1; the count is then at most x.
constexpr std::int64_t grid_count(std::int32_t x, std::int32_t blk, std::int32_t step) {
  return (std::int64_t{x} - blk) / step + 1;
}

// Within the preconditions a count is at most its extent, so it fits.
constexpr std::int32_t narrow_count(std::int32_t x, std::int32_t blk, std::int32_t step) {
  return static_cast<std::int32_t>(grid_count(x, blk, step));
}

}  // namespace grid
