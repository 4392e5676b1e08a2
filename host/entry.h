// Argument rules shared by the module entries. Each helper raises its message
// through the host and does not return on failure.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "host/mex.h"

namespace entry {

// Extents, counts and positions are 32-bit signed in the kernels and the
// host's calls: every one must lie below this bound.
constexpr std::int64_t kExtentBound = std::int64_t{1} << 31;

// An array's extents as the kernels take them; a matrix has one slice.
struct Extents {
  std::int32_t h, w, d;
};

// The entries read fixed input slots; a shorter input list must not be read.
inline void require_inputs(int nrhs, int needed) {
  if (nrhs < needed) mexErrMsgTxt("Not enough input arguments.");
}

// The first output slot always exists; the others only when requested.
inline void store_output(int nlhs, mxArray* plhs[], int slot, mxArray* array) {
  if (slot == 0 || slot < nlhs) plhs[slot] = array;
}

// A sparse double passes mxIsDouble, but its storage is not a dense array.
inline bool is_full_double(const mxArray* a) {
  return mxIsDouble(a) && !mxIsSparse(a);
}

inline bool is_real_full_double(const mxArray* a) {
  return is_full_double(a) && !mxIsComplex(a);
}

// Anything larger must be refused, never cut to its low bits.
inline bool fits_extent(std::int64_t n) {
  return n < kExtentBound;
}
inline bool fits_extent(std::size_t n) {
  return n < static_cast<std::uint64_t>(kExtentBound);
}

// For factors in 0 .. 2^31 - 1: whether their product does. Multiplied one at
// a time, each partial product below 2^31 first, so nothing overflows.
inline bool product_fits(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (a == 0 || b == 0 || c == 0) return true;
  const std::int64_t ab = a * b;
  return fits_extent(ab) && fits_extent(ab * c);
}

// mxGetN counts every extent after the first, so this is the number of elements.
inline std::uint64_t element_count(const mxArray* a) {
  return static_cast<std::uint64_t>(mxGetM(a)) * static_cast<std::uint64_t>(mxGetN(a));
}

// The extents of an array of ndims (2 or 3) dimensions, accepted only when the
// host's 32-bit extents describe the same array as its full-width counts:
// mxGetM is the first, mxGetN the product of the others (formed in 64 bits),
// each lies in 0 .. 2^31 - 1. A host may cut a wider extent to its low bits;
// no array that passes can have been cut, unless it holds no element. The
// element count stays below 2^63, so every offset into the array fits.
inline Extents full_extents(const mxArray* a, int ndims, const char* too_large) {
  const int* e = mxGetDimensions_700(a);
  std::uint64_t rest = 1;
  for (int k = 1; k < ndims; ++k) {
    if (e[k] < 0) mexErrMsgTxt(too_large);
    rest *= static_cast<std::uint64_t>(e[k]);  // at most (2^31)^2: no overflow
  }
  if (e[0] < 0 || static_cast<std::uint64_t>(e[0]) != mxGetM(a) || rest != mxGetN(a))
    mexErrMsgTxt(too_large);
  constexpr auto kMaxElements =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (e[0] > 0 && rest > kMaxElements / static_cast<std::uint64_t>(e[0])) mexErrMsgTxt(too_large);
  return {e[0], e[1], ndims == 3 ? e[2] : 1};
}

// Block and step sizes: a real full double row or column with `count` values,
// one per axis of the array they apply to.
inline void require_size_vector(const mxArray* a, int count, const char* message) {
  if (!is_real_full_double(a) || mxGetNumberOfDimensions_700(a) > 2 ||
      element_count(a) != static_cast<std::uint64_t>(count)) {
    mexErrMsgTxt(message);
  }
}

// One block or step value as an integer. Values below 1 are refused before the
// 0.01 is added (0.999 does not count as 1); so are NaN, +Inf and values whose
// sum has no 32-bit form.
inline std::int32_t convert_size(double v, const char* message) {
  if (!(v >= 1.0)) mexErrMsgTxt(message);
  const double sum = v + 0.01;
  if (!(sum < static_cast<double>(kExtentBound))) mexErrMsgTxt(message);
  return static_cast<std::int32_t>(sum);
}

// All values of a size vector whose shape has been checked: two, or three
// when three_d; the third axis is 1 otherwise.
inline Extents read_sizes(const mxArray* a, bool three_d, const char* message) {
  const double* v = mxGetPr(a);
  Extents e;
  e.h = convert_size(v[0], message);
  e.w = convert_size(v[1], message);
  e.d = three_d ? convert_size(v[2], message) : 1;
  return e;
}

// An extent given as a double: a whole number in 0 .. 2^31 - 1 (NaN fails).
inline bool is_extent_value(double v) {
  return v >= 0.0 && v < static_cast<double>(kExtentBound) && v == std::floor(v);
}

// The extents of an array to create, given as a real full double row or
// column of two values, or of three where three are allowed, each an extent
// value; the third axis is 1 when two are given.
inline Extents read_array_size(const mxArray* a, bool three_allowed) {
  constexpr const char* kMessage = "Invalid array size.";
  const std::uint64_t n = is_real_full_double(a) ? element_count(a) : 0;
  if (mxGetNumberOfDimensions_700(a) > 2 || !(n == 2 || (three_allowed && n == 3)))
    mexErrMsgTxt(kMessage);
  const double* v = mxGetPr(a);
  for (std::uint64_t k = 0; k < n; ++k)
    if (!is_extent_value(v[k])) mexErrMsgTxt(kMessage);
  return {static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[1]),
          n == 3 ? static_cast<std::int32_t>(v[2]) : 1};
}

// A whole number in least .. 2^31 - 1 (NaN and the infinities are not).
inline bool is_whole_from(double v, double least) {
  return v >= least && v < static_cast<double>(kExtentBound) && v == std::floor(v);
}

// An offset v of a block of extent blk inside an array of extent s: a whole
// number with v + blk <= s, compared exactly (every integer here is a double;
// -0 is 0, NaN and the infinities do not fit).
inline bool fits_offset(double v, std::int32_t blk, std::int32_t s) {
  return v >= 0.0 && v == std::floor(v) && v <= static_cast<double>(std::int64_t{s} - blk);
}

// Raises `before` k `after`, k in decimal. The message is formed on the stack:
// the host's error may leave the call without running destructors.
[[noreturn]] inline void fail_at(const char* before, std::int64_t k, const char* after) {
  char message[160];
  std::snprintf(message, sizeof message, "%s%lld%s", before, static_cast<long long>(k), after);
  mexErrMsgTxt(message);
}

// A value per axis of a 2-D array (rows, columns), as a real full double
// array of one or two elements, each a whole number in least .. 2^31 - 1;
// one element serves both axes.
inline std::array<std::int32_t, 2> read_axis_values(const mxArray* a, double least,
                                                    const char* message) {
  const std::uint64_t n = is_real_full_double(a) ? element_count(a) : 0;
  if (n != 1 && n != 2) mexErrMsgTxt(message);
  const double* v = mxGetPr(a);
  for (std::uint64_t k = 0; k < n; ++k)
    if (!is_whole_from(v[k], least)) mexErrMsgTxt(message);
  return {static_cast<std::int32_t>(v[0]), static_cast<std::int32_t>(v[n - 1])};
}

// Offsets and weights are read as doubles: their kind is checked before they
// are counted, so that int32 offsets are not told to count themselves.
inline void require_real_double(const mxArray* a, const char* message) {
  if (!is_real_full_double(a)) mexErrMsgTxt(message);
}

// One whole number in least .. 2^31 - 1, as a real full double scalar.
inline std::int32_t read_whole_scalar(const mxArray* a, double least, const char* message) {
  if (!is_real_full_double(a) || element_count(a) != 1 || !is_whole_from(*mxGetPr(a), least))
    mexErrMsgTxt(message);
  return static_cast<std::int32_t>(*mxGetPr(a));
}

// An image: a real full double array of 2 dimensions, taken at full width.
inline Extents image_extents(const mxArray* x) {
  if (!is_real_full_double(x) || mxGetNumberOfDimensions_700(x) != 2)
    mexErrMsgTxt("X should be a 2-D double matrix.");
  return full_extents(x, 2, "X is too large.");
}

// The count of positions given as rows r and columns c, real double arrays
// of any shape with one count, below 2^31: an output's extent.
inline std::int32_t position_count(const mxArray* r, const mxArray* c, const char* unequal,
                                   const char* too_many) {
  require_real_double(r, "r must be a real double array.");
  require_real_double(c, "c must be a real double array.");
  const std::uint64_t n = element_count(r);
  if (element_count(c) != n) mexErrMsgTxt(unequal);
  if (!fits_extent(n)) mexErrMsgTxt(too_many);
  return static_cast<std::int32_t>(n);
}

// A count or a threshold is read from a numeric value alone: a char or a
// logical would be read as its code ('3' as 51, true as 1), and mxGetScalar
// of a cell, struct, function handle or object fails inside the host,
// without the function's name.
inline bool has_scalar_value(const mxArray* a) {
  return mxIsNumeric(a);
}

// The requested number of matches: numeric first, then truncated toward
// zero; empty, NaN and anything at or below -1 refused; 2^31 and above (+Inf
// too) saturated.
inline std::int32_t read_count(const mxArray* a) {
  if (!has_scalar_value(a)) mexErrMsgTxt("N2 must be a number.");
  constexpr const char* kMessage = "N2 must be a nonnegative number.";
  if (element_count(a) == 0) mexErrMsgTxt(kMessage);
  const double t = std::trunc(mxGetScalar(a));
  if (!(t > -1.0)) mexErrMsgTxt(kMessage);
  if (t >= static_cast<double>(kExtentBound)) return static_cast<std::int32_t>(kExtentBound - 1);
  return static_cast<std::int32_t>(t);
}

// tau_match has no effect, but it is read, so it must hold a number.
inline double read_threshold(const mxArray* a) {
  if (!has_scalar_value(a)) mexErrMsgTxt("tau_match must be a number.");
  return mxGetScalar(a);
}

// More outputs than a function has are refused before any input is read.
inline void require_outputs(int nlhs, int most) {
  if (nlhs > most) mexErrMsgTxt("Too many output arguments.");
}

}  // namespace entry
