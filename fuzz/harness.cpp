/*
 * Turns a fuzzer's bytes into one call of a module, runs it and holds the result against what the
 * target's oracle expects. The bytes are read strictly in order: the counts, the host mode, then
 * each input array, whose shape may borrow from the one before it. The oracle judges the call
 * before the module sees it, and its verdict decides whether the module runs at all and which
 * checks follow. Any mismatch prints the call and aborts the process. The loaded module and the
 * tally of outcomes are function statics, shared by all inputs of a process.
 */
#include "fuzz/harness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

#include "fuzz/messages.h"
#include "host/standin/mexcall.h"
#include "ranking/ranking.h"

// Flipped on once the stand-in host can refuse wide extents as well as cut
// them (standin::set_wide_extents); each input then picks the behaviour.
#ifndef PATCHMEX_FUZZ_WIDE_MODES
#define PATCHMEX_FUZZ_WIDE_MODES 0
#endif
#ifndef PATCHMEX_FUZZ_KNOWN_FINDINGS
// At 0, an input whose verdict carries a finding listed in the target's known_today is counted and
// dropped before the module is called; any other value lets it run.
#define PATCHMEX_FUZZ_KNOWN_FINDINGS 0
#endif

namespace fuzz {

// Raw values take the machine's own byte order, so a multi-byte value decodes differently on a
// processor of the other endianness.
void Reader::bytes(void* out, std::size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  for (std::size_t k = 0; k < n; ++k) p[k] = byte();
}

const char* finding_name(Finding f) {
  switch (f) {
    case Finding::Wide:
      return "wide extent";
    case Finding::NullBase:
      return "offset on a null base";
    case Finding::SlowBlockless:
      return "slow blockless scan";
    case Finding::RowWalk:
      return "row offsets walked without a position";
  }
  return "?";
}

namespace {

using standin::ClassId;

constexpr std::uint64_t kInt32Max = 2147483647;
// Elements of an array made of small extents; huge extents come from a table
// and are mapped lazily by the stand-in, up to this many bytes.
constexpr std::uint64_t kMaxSmallElements = 4096;
// 2^36 bytes is 2^33 doubles. The table's 2^33 + 1 is thus one element too many for a double
// array, which fit_budget then empties, but it fits an array of one-byte elements.
constexpr std::uint64_t kMaxLazyBytes = std::uint64_t{1} << 36;
// Of a lazily mapped array (the stand-in maps from 2^30 bytes), only this many
// elements at each end are filled and compared.
constexpr std::uint64_t kLazyFrom = std::uint64_t{1} << 30;
// fill and snapshot must use the same edge: the bytes compared after a call are those that were
// filled before it.
constexpr std::size_t kEdge = 64;

// Extents from the table: tall ones that fit 32 bits, and wide ones whose low
// 32 bits are small, zero or negative.
constexpr std::uint64_t kHugeExtents[] = {
    65536,
    std::uint64_t{1} << 18,
    std::uint64_t{1} << 19,
    kInt32Max - 1,
    kInt32Max,
    kInt32Max + 1,
    kInt32Max + 2,
    kInt32Max + 41,
    0xFFFFFFFFu,
    std::uint64_t{1} << 32,
    (std::uint64_t{1} << 32) + 1,
    (std::uint64_t{1} << 32) + 2,
    (std::uint64_t{1} << 32) + 3,
    (std::uint64_t{1} << 32) + 5,
    std::uint64_t{3} << 31,
    (std::uint64_t{1} << 33) + 1,
};

// v picks a table entry, or raw bits when it falls one past the end. With 32 entries the index is
// v % 33, so of the values 0 to 127 that next_double passes, only 32, 65 and 98 read eight more
// bytes. The fractions just under a whole number probe the 0.01 that size_values adds before it
// truncates.
double special_value(Reader& in, std::uint8_t v) {
  const double two31 = 2147483648.0;
  const double table[] = {
      std::numeric_limits<double>::quiet_NaN(),
      -std::numeric_limits<double>::quiet_NaN(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      0.0,
      -0.0,
      std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min() / 2,
      1e308,
      -1e308,
      -1.0,
      0.5,
      -0.5,
      two31,
      two31 - 1,
      2 * two31 + 1,
      -two31,
      2.9,
      0.7,
      0.99,
      0.999,
      1.99,
      2.5,
      2.985,
      2.99,
      7.989,
      7.99,
      3.4e38,
      1e39,
      1e-300,
      9.2233720368547758e18,
  };
  constexpr std::size_t n = sizeof(table) / sizeof(table[0]);
  const std::size_t k = static_cast<std::size_t>(v) % (n + 1);
  if (k < n) return table[k];
  double raw;
  in.bytes(&raw, sizeof raw);
  return raw;
}

// Mostly small integers, often a special value, rarely raw bits.
double next_double(Reader& in) {
  // Half of all bytes give 0 to 15 from their low four bits, so 0x25 gives 5; the other half are
  // shifted down to 0 to 127 for special_value.
  const std::uint8_t v = in.byte();
  if (v < 0x80) return static_cast<double>(v & 0x0F);
  return special_value(in, static_cast<std::uint8_t>(v - 0x80));
}

// Bytes per element, by class code (cell 1 ... object 18); the classes that
// hold no numbers store one handle per element.
std::size_t element_size(ClassId c) {
  // The zeros stand at codes that class_of does not produce. fit_budget divides by this size, so a
  // class with a zero entry must not be passed on to it.
  static constexpr std::size_t kSize[] = {0, 8, 8, 1, 2, 0, 8, 4, 1, 1, 2, 2, 4, 4, 8, 8, 8, 0, 8};
  return kSize[static_cast<int>(c)];
}

// Classes by the low 4 bits of a kind byte; double most often.
ClassId class_of(std::uint8_t low, Reader& in) {
  static constexpr ClassId kOther[] = {
      ClassId::Char,   ClassId::Int16, ClassId::UInt16, ClassId::UInt32,   ClassId::Int64,
      ClassId::UInt64, ClassId::Cell,  ClassId::Struct, ClassId::Function, ClassId::Object};
  // 0 to 8 fall through to double. 15 does not arrive here, since next_array takes it for sparse
  // arrays first; 14 costs one more input byte.
  switch (low) {
    case 9:
      return ClassId::Single;
    case 10:
      return ClassId::Int8;
    case 11:
      return ClassId::UInt8;
    case 12:
      return ClassId::Int32;
    case 13:
      return ClassId::Logical;
    case 14:
      return kOther[in.byte() % 10];
    default:
      return ClassId::Double;
  }
}

// from_table marks an extent that fit_budget leaves alone while the array is large enough to be
// mapped, and halves like the others when it is not.
struct Extent {
  std::uint64_t value;
  bool from_table;
};

// Mostly 0 ... 7; 0xB8 + k repeats extent k of the previous input, so that
// shapes that must agree (a vector and the columns of a matrix, a stack and
// its block) do often enough.
Extent next_extent(Reader& in, const std::vector<std::size_t>& previous) {
  const std::uint8_t e = in.byte();
  if (e >= 0xB8 && e < 0xC0) {
    // A dimension the previous input lacks reads as 1, like a trailing extent. The largest extent
    // that two bytes can spell is 8 + 255 = 263, so a repeated value above that stems from the
    // table and keeps its mark.
    const std::size_t k = e - 0xB8u;
    const std::uint64_t v = k < previous.size() ? previous[k] : 1;
    return {v, v > 263};
  }
  if (e < 0xC0) return {e % 8u, false};
  if (e < 0xF0) return {8u + in.byte(), false};
  // The 16 bytes from 0xF0 to 0xFF index the table directly, so it must keep at least 16 entries.
  return {kHugeExtents[e - 0xF0], true};
}

std::uint64_t product(const std::vector<Extent>& ext) {
  std::uint64_t n = 1;
  for (const Extent& e : ext) {
    if (e.value == 0) return 0;
    // Saturates instead of wrapping: 2^32 by 2^32 would wrap to 0, and fit_budget would take the
    // array for a small one.
    if (n > std::numeric_limits<std::uint64_t>::max() / e.value)
      return std::numeric_limits<std::uint64_t>::max();
    n *= e.value;
  }
  return n;
}

// Keeps arrays with data either small (a few thousand elements) or, with a
// table extent, large enough for the stand-in to map them lazily (from 2^30
// bytes) and no larger than what it maps without touching memory.
void fit_budget(std::vector<Extent>& ext, std::size_t elem) {
  const bool lazy =
      std::any_of(ext.begin(), ext.end(), [](const Extent& e) { return e.from_table; });
  // Each pass halves or empties one extent that is above 1, so the loop ends. Doubles of 65536 x 5
  // are too few to map, so the 65536 is halved seven times, to 512 x 5 = 2560 elements. Doubles of
  // 2^32 x 7 are mapped but over the limit of 2^33 elements, so the 7 goes to 3 and then to 1, and
  // the tall extent survives.
  for (;;) {
    const std::uint64_t n = product(ext);
    if (n <= kMaxSmallElements) return;
    const bool mapped = lazy && n >= kLazyFrom / elem;
    if (mapped && n <= kMaxLazyBytes / elem) return;
    // Too large to map: halve the largest small extent, or when none is left,
    // empty the array by its last table extent. In between: halve the largest.
    Extent* big = nullptr;
    for (Extent& e : ext)
      if ((!mapped || !e.from_table) && e.value > 1 && (big == nullptr || e.value > big->value))
        big = &e;
    if (big != nullptr) {
      big->value /= 2;
      continue;
    }
    // Reached only when every extent outside the table is down to 0 or 1 and the array is still
    // too large. Zero keeps the other extents as they are, so the module still meets a huge
    // extent, in an array without elements.
    for (auto it = ext.rbegin(); it != ext.rend(); ++it) {
      if (it->from_table && it->value > 1) {
        it->value = 0;
        break;
      }
    }
  }
}

void fill(Reader& in, void* data, std::size_t count, ClassId cls, std::uint8_t mode) {
  if (data == nullptr || count == 0) return;
  const std::size_t size = element_size(cls);
  auto* bytes = static_cast<unsigned char*>(data);
  const bool lazy = static_cast<std::uint64_t>(count) * size >= kLazyFrom;
  // Constant fills give the ties that the ranking orders; a ramp gives a few.
  double constant = 0.0;
  if (mode == 1) constant = next_double(in);
  // A period of 1 to 5, read only in mode 2. Period 3 gives 0 1 2 0 1 2 and so on.
  const std::size_t period = mode == 2 ? 1u + in.byte() % 5u : 1u;
  for (std::size_t k = 0; k < count; ++k) {
    // Jumps from the first 64 elements to the last 64. The middle is neither written, which would
    // touch gigabytes of memory, nor paid for with input bytes.
    if (lazy && k == kEdge) k = std::max(k, count - kEdge);
    // The other classes take raw bytes whatever the mode, though a mode's constant or period has
    // been read by then.
    if (cls != ClassId::Double) {
      in.bytes(bytes + k * size, size);
      continue;
    }
    double v = 0.0;
    if (mode == 0) v = next_double(in);
    if (mode == 1) v = constant;
    if (mode == 2) v = static_cast<double>(k % period);
    std::memcpy(bytes + k * size, &v, size);
  }
}

// Copies the bytes rather than the values, so that a flipped sign of zero or another NaN payload
// counts as a change. The real part comes first, then the imaginary one, and a part that is null
// adds nothing. edge_bytes of 0 means that the whole array was copied.
void snapshot(Input& input) {
  const mxArray* a = input.array;
  const std::size_t n = standin::element_count(a);
  const std::size_t size = mxIsSparse(a) ? sizeof(double) : element_size(standin::class_of(a));
  const std::size_t total = n * size;
  input.before.clear();
  input.edge_bytes = total >= kLazyFrom ? kEdge * size : 0;
  for (const void* p : {static_cast<const void*>(standin::real_data(a)),
                        static_cast<const void*>(standin::imag_data(a))}) {
    if (p == nullptr) continue;
    const auto* b = static_cast<const unsigned char*>(p);
    if (input.edge_bytes == 0) {
      input.before.insert(input.before.end(), b, b + total);
    } else {
      input.before.insert(input.before.end(), b, b + input.edge_bytes);
      input.before.insert(input.before.end(), b + total - input.edge_bytes, b + total);
    }
  }
}

bool unchanged(const Input& input) {
  // The second Input only borrows the array, which stays with the Call. For a mapped array the
  // comparison covers the two edges alone.
  Input now;
  now.array = input.array;
  snapshot(now);
  return now.before == input.before;
}

// A kind byte (class in the low 4 bits, complexity, dimensions in the top 3),
// the extents, a fill mode, then the values.
mxArray* next_array(Reader& in, const std::vector<std::size_t>& previous) {
  const std::uint8_t kind = in.byte();
  const std::uint8_t low = kind & 0x0F;
  // Only 0, 4, 8 and 12 can be complex, that is double and int32. Kind 0x54, for example, has low
  // bits 4, the complex bit and 2 on top: a complex double of two dimensions.
  const bool complex = (kind & 0x10) != 0 && low % 4 == 0;
  // 0-5 dimensions; 6: 2; 7: a row with one value per dimension of the
  // previous input (block and step sizes).
  const int nd = (kind >> 5) < 6 ? (kind >> 5) : 2;
  const bool size_row = (kind >> 5) == 7;
  if (low == 15) {  // sparse double m x n with a few stored zeros
    // A braced list is evaluated from left to right, so the rows are read from the input before
    // the columns on every compiler.
    std::vector<Extent> ext{next_extent(in, previous), next_extent(in, previous)};
    fit_budget(ext, sizeof(double));
    const std::uint64_t stored = std::min<std::uint64_t>(product(ext), in.byte() % 8u);
    return standin::create_sparse(ext[0].value, ext[1].value, stored);
  }
  const ClassId cls = class_of(low, in);
  std::vector<Extent> ext;
  if (size_row)
    ext = {{1, false}, {previous.size(), false}};
  else
    for (int k = 0; k < nd; ++k) ext.push_back(next_extent(in, previous));
  fit_budget(ext, element_size(cls));
  std::vector<std::size_t> dims;
  for (const Extent& e : ext) dims.push_back(e.value);
  mxArray* a = standin::create(cls, dims, complex);
  const std::uint8_t mode = in.byte() % 3;
  // The count is asked of the created array, not worked out from dims, so the fill follows what
  // the host made of the extents.
  const std::size_t n = standin::element_count(a);
  fill(in, standin::real_data(a), n, cls, mode);
  if (complex) fill(in, standin::imag_data(a), n, cls, mode);
  return a;
}

// The caller reads the mode byte in either build, so the same input decodes to the same arrays
// whether or not the modes are compiled in. The setting belongs to the host, not to the call, and
// is therefore renewed for each input.
void select_host_mode(std::uint8_t b, bool& refuses) {
#if PATCHMEX_FUZZ_WIDE_MODES
  refuses = (b & 1) != 0;
  standin::set_wide_extents(refuses ? standin::WideExtents::Refuse
                                    : standin::WideExtents::Truncate);
#else
  (void)b;
  refuses = false;
#endif
}

}  // namespace

// Counts: with the top bit set, any (0-6 inputs, 0-4 outputs); otherwise one
// of the counts the module documents.
Call::Call(Reader& in, const Target& t) {
  // With 2 to 4 documented inputs, a byte of 7 gives 2 + 7 % 3 = 3; a byte of 0x85 gives 5
  // whatever the target documents.
  const std::uint8_t i = in.byte(), o = in.byte();
  nrhs = (i & 0x80) != 0 ? (i & 0x7F) % 7 : t.min_inputs + i % (t.max_inputs - t.min_inputs + 1);
  nlhs = (o & 0x80) != 0 ? (o & 0x7F) % 5 : o % (t.max_outputs + 1);
  // Must come before the first array is created, since the mode decides how the host treats a wide
  // extent.
  select_host_mode(in.byte(), host_refuses_wide);
  std::vector<std::size_t> previous;
  try {
    for (int k = 0; k < nrhs; ++k) {
      Input input;
      input.array = next_array(in, previous);
      // Taken from the finished array, after fit_budget has cut it, so that a repeated extent
      // matches what the module will really see.
      previous = standin::dims(input.array);
      snapshot(input);
      inputs.push_back(std::move(input));
    }
  } catch (...) {  // a host that refuses to create an array: no destructor runs
    for (Input& input : inputs) standin::destroy(input.array);
    throw;
  }
}

Call::~Call() {
  for (Input& input : inputs) standin::destroy(input.array);
}

std::uint64_t Call::rows(int i) const {
  return mxGetM(in(i));
}
std::uint64_t Call::cols(int i) const {
  return mxGetN(in(i));
}
bool Call::wide(int i) const {
  for (std::size_t d : dims(i))
    if (d > kInt32Max) return true;
  return false;
}
// Tells whether a wide extent leaves no trace that a module could check. A wide first extent does
// not count as hidden. For the others, each is cut to its low 32 bits and the product is compared
// with the host's column count: for 3 x (2^32 + 2) the product is 2, and if the host also reports
// 2 columns, nothing disagrees. run then accepts either outcome.
bool Call::hides_wide(int i) const {
  if (host_refuses_wide || !wide(i)) return false;
  const std::vector<std::size_t> d = dims(i);
  if (d[0] > kInt32Max) return false;
  std::uint64_t cut = 1;
  for (std::size_t k = 1; k < d.size(); ++k) cut *= static_cast<std::uint32_t>(d[k]);
  return cut == cols(i);
}
bool Call::full_double(int i) const {
  return mxIsDouble(in(i)) && !mxIsSparse(in(i));
}
bool Call::real_full_double(int i) const {
  return full_double(i) && !mxIsComplex(in(i));
}
const double* Call::data(int i) const {
  return mxGetPr(in(i));
}
double Call::scalar(int i) const {
  return mxGetScalar(in(i));
}

std::string Call::describe() const {
  std::ostringstream os;
  os << "nlhs " << nlhs << ", nrhs " << nrhs << (host_refuses_wide ? ", host refuses wide" : "");
  // Modules with workers read it at every call.
  if (const char* threads = std::getenv("PATCHMEX_THREADS"))
    os << ", PATCHMEX_THREADS \"" << threads << '"';
  for (int i = 0; i < nrhs; ++i) {
    const mxArray* a = in(i);
    os << "\n  input " << i + 1 << ": class " << static_cast<int>(standin::class_of(a))
       << (mxIsComplex(a) ? " complex" : "") << (mxIsSparse(a) ? " sparse" : "") << ", extents";
    for (std::size_t d : dims(i)) os << ' ' << d;
    if (mxIsDouble(a) && !mxIsSparse(a)) {
      const std::size_t n = std::min<std::size_t>(standin::element_count(a), 12);
      os << ", values";
      for (std::size_t k = 0; k < n; ++k) os << ' ' << mxGetPr(a)[k];
      if (n < standin::element_count(a)) os << " ...";
    }
  }
  return os.str();
}

bool holds_number(const Call& c, int i) {
  // mxIsNumeric is false for logical, char and cell arrays, so a logical true is not taken as a
  // number.
  return mxIsNumeric(c.in(i));
}

bool read_count(const Call& c, int i, std::int32_t& n2) {
  if (!holds_number(c, i) || c.elements(i) == 0) return false;
  // Truncation comes before the test, so -0.5 counts as 0 while -1 is refused, and NaN fails the
  // comparison. Values from 2^31 up, infinity included, become 2147483647, because casting them
  // would be undefined. n2 is left alone on refusal.
  const double t = std::trunc(c.scalar(i));
  if (!(t > -1.0)) return false;
  n2 = t >= 2147483648.0 ? std::numeric_limits<std::int32_t>::max() : static_cast<std::int32_t>(t);
  return true;
}

bool size_vector(const Call& c, int i, std::uint64_t count) {
  return c.real_full_double(i) && c.ndims(i) <= 2 && c.elements(i) == count;
}

// The caller must have checked with size_vector that the input holds count values, since they are
// read here without a test. Sizes past count become 1. The test for 1 comes before 0.01 is added,
// so 0.999 is refused, while 2.985 becomes 2.995 and gives 2. On refusal, out may be partly
// written.
bool size_values(const Call& c, int i, int count, std::int64_t (&out)[3]) {
  for (int k = 0; k < 3; ++k) {
    out[k] = 1;
    if (k >= count) continue;
    const double v = c.data(i)[k];
    if (!(v >= 1.0) || !(v + 0.01 < 2147483648.0)) return false;
    out[k] = static_cast<std::int64_t>(v + 0.01);
  }
  return true;
}

bool array_size(const Call& c, int i, int count, std::int64_t (&out)[3]) {
  if (!size_vector(c, i, static_cast<std::uint64_t>(count))) return false;
  for (int k = 0; k < 3; ++k) {
    out[k] = 1;
    if (k >= count) continue;
    const double v = c.data(i)[k];
    // Unlike size_values, this allows 0 and refuses every fraction. NaN fails the comparisons, and
    // infinity fails the upper bound.
    if (!(v >= 0.0 && v < 2147483648.0 && v == std::floor(v))) return false;
    out[k] = static_cast<std::int64_t>(v);
  }
  return true;
}

std::string matrix_refusal(const Call& c, int i, Verdict& v) {
  // The finding is noted even when the class or the number of dimensions is refused first, so a
  // wide input can be held back whatever its message.
  if (c.wide(i)) v.findings.push_back(Finding::Wide);
  if (!c.real_full_double(i) || c.ndims(i) != 2) return "X should be a 2-D double matrix.";
  if (c.wide(i)) return "X is too large.";
  return "";
}

bool axis_values(const Call& c, int i, double least, std::int64_t (&out)[2]) {
  // An input that is not real full double counts as having no values, so its data is never read as
  // doubles. One value serves both axes: 3 gives 3 and 3, and the pair 3 5 gives 3 and 5.
  const std::uint64_t n = c.real_full_double(i) ? c.elements(i) : 0;
  if (n != 1 && n != 2) return false;
  const double* v = c.data(i);
  for (std::uint64_t k = 0; k < n; ++k)
    if (!(v[k] >= least && v[k] < 2147483648.0 && v[k] == std::floor(v[k]))) return false;
  out[0] = static_cast<std::int64_t>(v[0]);
  out[1] = static_cast<std::int64_t>(v[n - 1]);
  return true;
}

bool whole_scalar(const Call& c, int i, double least, std::int64_t& out) {
  if (!c.real_full_double(i) || c.elements(i) != 1) return false;
  const double v = c.data(i)[0];
  if (!(v >= least && v < 2147483648.0 && v == std::floor(v))) return false;
  out = static_cast<std::int64_t>(v);
  return true;
}

bool fits_offset(double offset, std::int64_t blk, std::int64_t s) {
  // The sum is made in double, so a huge offset cannot overflow an integer. With a block of 4 in
  // an extent of 9, offset 5 just fits and 6 does not. NaN fails the first test and infinity the
  // last.
  return offset >= 0.0 && offset == std::floor(offset) &&
         offset + static_cast<double>(blk) <= static_cast<double>(s);
}

std::string numbered(const char* before, std::uint64_t k, const char* after) {
  return before + std::to_string(k) + after;
}

std::vector<std::uint32_t> ranked_positions(const std::vector<float>& distances,
                                            const std::vector<std::uint32_t>& positions,
                                            std::int32_t n2) {
  // The expected order comes from ranking.h's own rank_candidates, so ties fall here as they do
  // there. positions must be at least as long as distances.
  ranking::CandidateList list;
  for (std::size_t k = 0; k < distances.size(); ++k) list.emplace_back(distances[k], positions[k]);
  const std::int32_t n = ranking::rank_candidates(list, n2);
  std::vector<std::uint32_t> out;
  for (std::int32_t r = 0; r < n; ++r) out.push_back(list[static_cast<std::size_t>(r)].second);
  return out;
}

namespace {

[[noreturn]] void finding(const Target& t, const Call& call, const std::string& what) {
  std::fprintf(stderr, "\n==== %s: %s\ncall: %s\n", t.module, what.c_str(),
               call.describe().c_str());
  // Since this never returns, the checks that call it can rely on what they have just tested, such
  // as an output that is not null.
  std::abort();
}

bool same_values(const std::vector<double>& got, const std::vector<double>& want, bool exact_nans) {
  if (got.size() != want.size()) return false;
  for (std::size_t k = 0; k < got.size(); ++k) {
    // Without exact_nans any NaN matches any other. Everything else is compared bit for bit, so
    // 0.0 does not match -0.0.
    if (!exact_nans && std::isnan(got[k]) && std::isnan(want[k])) continue;
    if (std::memcmp(&got[k], &want[k], sizeof(double)) != 0) return false;
  }
  return true;
}

std::string list(const std::vector<std::size_t>& v) {
  std::string s;
  for (std::size_t d : v) s += (s.empty() ? "" : " ") + std::to_string(d);
  return "[" + s + "]";
}

// A host that refuses wide extents ends the call with its own message.
bool host_refusal(const Call& call, const std::string& message) {
  if (!call.host_refuses_wide) return false;
  for (const std::string& p : host_refusal_prefixes())
    if (message.compare(0, p.size(), p) == 0) return true;
  return false;
}

bool documented(const Target& t, const Call& call, const std::string& message) {
  for (const Messages& m : documented_messages()) {
    if (std::strcmp(m.module, t.module) != 0) continue;
    if (std::any_of(m.texts.begin(), m.texts.end(),
                    [&](const std::string& text) { return matches(text, message); }))
      return true;
  }
  return host_refusal(call, message);
}

// A refusal must carry a documented text, and must leave nothing behind: no output slot written
// and no array created. An empty expected message, or a verdict other than Fail, leaves open which
// of the texts it is.
void check_failure(const Target& t, const Call& call, const mexcall::Result& r, const Verdict& v) {
  if (!documented(t, call, r.error)) finding(t, call, "undocumented message \"" + r.error + "\"");
  // The check that comes first in the documented order names the message; a
  // host that refuses wide extents may end the call before it.
  if (v.kind == Verdict::Fail && !v.message.empty() && r.error != v.message &&
      !host_refusal(call, r.error))
    finding(t, call, "message \"" + r.error + "\", expected \"" + v.message + "\"");
  for (std::size_t k = 0; k < r.written.size(); ++k)
    if (r.written[k]) finding(t, call, "failed call stored output " + std::to_string(k + 1));
  if (r.created != 0)
    finding(t, call, "failed call created " + std::to_string(r.created) + " arrays");
}

void check_success(const Target& t, const Call& call, const mexcall::Result& r, const Verdict& v) {
  // With open outputs nothing about them is checked, neither their number nor their values.
  if (v.outputs_open) return;
  for (std::size_t k = 0; k < r.written.size(); ++k) {
    // Works in both directions: each expected output must be stored, and no slot beyond them may
    // be.
    const bool want = k < v.outputs.size();
    if (r.written[k] != want)
      finding(t, call, "output " + std::to_string(k + 1) + (want ? " not stored" : " stored"));
    if (!want) continue;
    const mexcall::Array& out = r.outputs[k];
    if (!out) finding(t, call, "output " + std::to_string(k + 1) + " is not a new array");
    if (!mxIsDouble(out.get()) || mxIsComplex(out.get()) || mxIsSparse(out.get()))
      finding(t, call, "output " + std::to_string(k + 1) + " is not a real double array");
    const Expected& e = v.outputs[k];
    if (out.dims() != e.dims)
      finding(t, call,
              "output " + std::to_string(k + 1) + " has extents " + list(out.dims()) +
                  ", expected " + list(e.dims));
    if (!same_values(out.values(), e.values, e.exact_nans))
      finding(t, call, "output " + std::to_string(k + 1) + " has wrong values");
  }
}

const mexcall::Module& module_of(const Target& t) {
  // Loaded at the first call and kept for the rest of the process. A second target would get the
  // first one's module, so a process must stay with one target.
  static std::unique_ptr<mexcall::Module> m;
  if (!m) m = std::make_unique<mexcall::Module>(PATCHMEX_MATLAB_DIR, t.module);
  return *m;
}

}  // namespace

namespace {

// What became of the inputs of a run, printed when it ends: executions that
// were held back or skipped never reached the module.
struct Tally {
  const char* module = "";
  std::uint64_t inputs = 0, refused = 0, returned = 0, skipped = 0, held_back = 0;
  // Runs at a normal exit, as the only Tally is a static in run. abort skips static destructors,
  // so a run that ends in a finding prints no tally.
  ~Tally() {
    if (inputs == 0) return;
    std::fprintf(
        stderr,
        "%s: %llu inputs: %llu calls refused with a documented message, %llu returned "
        "outputs, %llu too costly to check, %llu held back as known findings\n",
        module, static_cast<unsigned long long>(inputs), static_cast<unsigned long long>(refused),
        static_cast<unsigned long long>(returned), static_cast<unsigned long long>(skipped),
        static_cast<unsigned long long>(held_back));
  }
};

}  // namespace

int run(const Target& t, const std::uint8_t* data, std::size_t size) {
  static const bool describe = std::getenv("PATCHMEX_FUZZ_DESCRIBE") != nullptr;
  static Tally tally;
  tally.module = t.module;
  ++tally.inputs;
  Reader in(data, size);
  std::unique_ptr<Call> call;
  try {
    call = std::make_unique<Call>(in, t);
  } catch (const standin::HostError&) {
    ++tally.skipped;
    return 0;  // a host that will not even create such an array
  }
  Verdict v = t.oracle(*call);
  for (int i = 0; i < call->nrhs && v.kind != Verdict::Skip; ++i) {
    if (call->hides_wide(i)) {
      // Overrides the oracle, which judged by the true extents that the module cannot see. A Skip
      // stays a Skip, and findings already noted are kept.
      v.kind = Verdict::Either;
      v.outputs_open = true;
      v.message.clear();
    }
  }
  std::string known;
  for (Finding f : v.findings) {
    const bool today =
        std::find(t.known_today.begin(), t.known_today.end(), f) != t.known_today.end();
    if (today) known += std::string(known.empty() ? "" : ", ") + finding_name(f);
  }
  if (describe) {
    // Indexed by the verdict's kind, so the names must stay in the order of its enumerators.
    // Printing before the call means that the description is there even if the module crashes.
    static const char* const kinds[] = {"fail", "succeed", "either", "skip"};
    std::fprintf(stderr, "%s: %s%s%s\n  expected: %s\n", t.module, call->describe().c_str(),
                 known.empty() ? "" : "\n  known finding: ", known.c_str(), kinds[v.kind]);
  }
  // Comes before the test for Skip, so an input that is both is counted as held back.
  if (!PATCHMEX_FUZZ_KNOWN_FINDINGS && !known.empty()) {
    ++tally.held_back;
    return 0;
  }
  if (v.kind == Verdict::Skip) {
    ++tally.skipped;
    return 0;
  }

  // These pointers are borrowed from call, which keeps the arrays until run returns.
  std::vector<const mxArray*> raw;
  for (const Input& input : call->inputs) raw.push_back(input.array);
  const mexcall::Result r = module_of(t).call(call->nlhs, raw);
  if (describe)
    std::fprintf(stderr, "  gave: %s\n", r.ok ? "outputs" : ("\"" + r.error + "\"").c_str());

  // Holds for refused calls too, since a module may not write to its inputs whatever the outcome.
  // It comes before the verdict is compared, so a changed input is reported ahead of a wrong
  // result.
  for (std::size_t k = 0; k < call->inputs.size(); ++k)
    if (!unchanged(call->inputs[k]))
      finding(t, *call, "input " + std::to_string(k + 1) + " changed");
  if (r.wrote_past_slots) finding(t, *call, "stored past the output slots");
  // A verdict of Either passes both of these tests; its outcome then goes through the checks for
  // whichever way the call ended.
  if (r.ok && v.kind == Verdict::Fail) finding(t, *call, "call succeeded, expected a refusal");
  if (!r.ok && v.kind == Verdict::Succeed)
    finding(t, *call, "call failed with \"" + r.error + "\", expected outputs");
  if (r.ok) {
    check_success(t, *call, r, v);
    ++tally.returned;
  } else {
    check_failure(t, *call, r, v);
    ++tally.refused;
  }
  return 0;
}

}  // namespace fuzz
