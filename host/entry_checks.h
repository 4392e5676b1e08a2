// Argument rules shared by the module entries. Each helper raises its message
// through the host and does not return on failure.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "host/mex.h"

namespace entry {

// The entries read fixed input slots; a shorter input list must not be read.
inline void require_inputs(int nrhs, int needed) {
  if (nrhs < needed) mexErrMsgTxt("Not enough input arguments.");
}

// A sparse double passes mxIsDouble, but its storage is not a dense array.
inline bool is_full_double(const mxArray* a) {
  return mxIsDouble(a) && !mxIsSparse(a);
}

inline bool is_real_full_double(const mxArray* a) {
  return is_full_double(a) && !mxIsComplex(a);
}

// Extents and counts are 32-bit signed in the kernels and the host's calls;
// anything larger must be refused, never cut to its low bits.
inline bool fits_extent(std::int64_t n) {
  return n <= std::numeric_limits<std::int32_t>::max();
}
inline bool fits_extent(std::size_t n) {
  return n <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

// mxGetN counts every extent after the first, so this is the number of elements.
inline std::uint64_t element_count(const mxArray* a) {
  return static_cast<std::uint64_t>(mxGetM(a)) * static_cast<std::uint64_t>(mxGetN(a));
}

// The requested number of matches: truncated toward zero; empty, NaN and
// anything at or below -1 refused; 2^31 and above (+Inf too) saturated.
inline std::int32_t read_count(const mxArray* a) {
  constexpr const char* kMessage = "N2 must be a nonnegative number.";
  if (element_count(a) == 0) mexErrMsgTxt(kMessage);
  const double t = std::trunc(mxGetScalar(a));
  if (!(t > -1.0)) mexErrMsgTxt(kMessage);
  if (t >= 2147483648.0) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(t);
}

}  // namespace entry
