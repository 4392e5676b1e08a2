// libmx of the stand-in host.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "host/standin/platform.h"
#include "host/standin/standin.h"

// Both data pointers are null when nothing is stored, and im stays null for a real array. For a
// sparse array stored is its nzmax, so it need not equal the product of dims.
struct mxArray {
  standin::ClassId cls;
  bool complex = false;
  bool sparse = false;
  std::vector<std::size_t> dims;
  std::vector<int> dims32;  // what mxGetDimensions_700 hands out
  bool wide = false;        // an extent does not fit 32 bits
  std::size_t stored = 0;   // elements behind each data pointer
  void* re = nullptr;
  void* im = nullptr;
};

namespace standin {

HostError::~HostError() = default;

namespace {

// begin_call raises this flag and end_call lowers it; arrays made while it is down, such as test
// inputs, are not recorded in g_created.
bool g_in_call = false;
std::vector<mxArray*> g_created;
WideExtents g_wide = WideExtents::Truncate;
NewData g_new_data = NewData::Zeros;

std::size_t element_size(ClassId c) {
  switch (c) {
    case ClassId::Logical:
    case ClassId::Int8:
    case ClassId::UInt8:
      return 1;
    case ClassId::Char:
    case ClassId::Int16:
    case ClassId::UInt16:
      return 2;
    case ClassId::Single:
    case ClassId::Int32:
    case ClassId::UInt32:
      return 4;
    case ClassId::Double:
    case ClassId::Int64:
    case ClassId::UInt64:
      return 8;
    case ClassId::Cell:
    case ClassId::Struct:
    case ClassId::Function:
    case ClassId::Object:
      return sizeof(mxArray*);
  }
  throw HostError("stand-in host: unknown class code");
}

// Exact-size blocks, so a checker sees any read past the end. Huge arrays are
// mapped without reserving memory: pages cost nothing until they are touched,
// so tests can pass arrays of 2^31 elements or more to checks that refuse them.
// On Linux a mapping holds its data between two inaccessible pages, the data's end flush
// against the second, so that a read past either end faults as well.
constexpr std::size_t kMapped = std::size_t{1} << 30;

// Failure throws, so a null result means zero elements and nothing else. The division keeps count
// * size from wrapping, which would yield a block smaller than asked for.
void* allocate(std::size_t count, std::size_t size) {
  if (count == 0) return nullptr;
  if (count > std::numeric_limits<std::size_t>::max() / size) throw std::bad_alloc();
  // For doubles the switch comes at 2^27 elements: one fewer still uses calloc, while 2^27 * 8 =
  // 2^30 bytes is mapped.
  if (count * size < kMapped) {
    void* p = std::calloc(count, size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  void* p = platform::map_lazily(count * size);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// Count and size must be those given to allocate: their product decides between free and unmap,
// and unmap needs the length.
void release(void* p, std::size_t count, std::size_t size) {
  if (p == nullptr) return;
  if (count * size < kMapped)
    std::free(p);
  else
    platform::unmap(p, count * size);
}

mxArray* track(mxArray* a) {
  if (g_in_call) g_created.push_back(a);
  return a;
}

// 64-bit integers beyond 2^53 may be rounded. Handle classes fall through to 0.0, though
// mxGetScalar refuses them before getting here.
double to_double(const void* data, ClassId c) {
  switch (c) {
    case ClassId::Double:
      return *static_cast<const double*>(data);
    case ClassId::Single:
      return static_cast<double>(*static_cast<const float*>(data));
    case ClassId::Int8:
      return *static_cast<const std::int8_t*>(data);
    case ClassId::UInt8:
    case ClassId::Logical:
      return *static_cast<const std::uint8_t*>(data);
    case ClassId::Int16:
      return *static_cast<const std::int16_t*>(data);
    case ClassId::UInt16:
    case ClassId::Char:
      return *static_cast<const std::uint16_t*>(data);
    case ClassId::Int32:
      return *static_cast<const std::int32_t*>(data);
    case ClassId::UInt32:
      return *static_cast<const std::uint32_t*>(data);
    case ClassId::Int64:
      return static_cast<double>(*static_cast<const std::int64_t*>(data));
    case ClassId::UInt64:
      return static_cast<double>(*static_cast<const std::uint64_t*>(data));
    case ClassId::Cell:
    case ClassId::Struct:
    case ClassId::Function:
    case ClassId::Object:
      break;
  }
  return 0.0;
}

// Relies on the order of the class codes: whatever lies between Double and UInt64 counts as
// numeric.
bool is_numeric(ClassId c) {
  return c >= ClassId::Double && c <= ClassId::UInt64;
}

// What mxGetScalar can read; the other classes hold handles, not values.
bool has_values(ClassId c) {
  return is_numeric(c) || c == ClassId::Logical || c == ClassId::Char;
}

}  // namespace

namespace {

// The array's shape, without data.
mxArray* shaped(ClassId cls, const std::vector<std::size_t>& dims, bool complex) {
  auto* a = new mxArray;
  a->cls = cls;
  a->complex = complex;
  // The loops below bring the shape to at least two extents and drop trailing ones past the
  // second: {5} becomes 5 by 1, and {2, 3, 1, 1} becomes 2 by 3. A one in the middle, as in {2, 1,
  // 4}, stays.
  a->dims = dims;
  while (a->dims.size() < 2) a->dims.push_back(a->dims.empty() ? 0 : 1);
  while (a->dims.size() > 2 && a->dims.back() == 1) a->dims.pop_back();
  for (std::size_t d : a->dims) {
    a->wide |= d > static_cast<std::size_t>(std::numeric_limits<int>::max());
    // Keeps only the low 32 bits, so 2^32 + 3 is stored as 3; the wide flag remembers that this
    // happened.
    a->dims32.push_back(static_cast<int>(d));
  }
  return a;
}

// Gives a shaped array its stored elements.
mxArray* filled(mxArray* a, std::size_t stored, std::size_t size) {
  // Set before allocating, because destroy needs the count to release the real block if the
  // imaginary one cannot be had.
  a->stored = stored;
  try {
    a->re = allocate(stored, size);
    if (a->complex) a->im = allocate(stored, size);
  } catch (...) {
    destroy(a);
    throw;
  }
  // The module's own new arrays, marked (mapped ones stay untouched).
  if (g_in_call && g_new_data == NewData::Marked && stored * size < kMapped) {
    // All bits set reads as NaN in a double, so an element the module never writes does not pass
    // for a zero.
    if (a->re != nullptr) std::memset(a->re, 0xFF, stored * size);
    if (a->im != nullptr) std::memset(a->im, 0xFF, stored * size);
  }
  // Recorded only once complete, so an array destroyed in the handler above never reaches the list
  // from end_call.
  return track(a);
}

}  // namespace

// Counts over the normalised extents; a zero extent gives zero elements and therefore no data
// block.
mxArray* create(ClassId cls, const std::vector<std::size_t>& dims, bool complex) {
  mxArray* a = shaped(cls, dims, complex);
  std::size_t n = 1;
  for (std::size_t d : a->dims) n *= d;
  return filled(a, n, element_size(cls));
}

// Only the nzmax values get storage; no row or column indices are kept.
mxArray* create_sparse(std::size_t m, std::size_t n, std::size_t nzmax) {
  mxArray* a = shaped(ClassId::Double, {m, n}, false);
  a->sparse = true;
  return filled(a, nzmax, sizeof(double));
}

void destroy(mxArray* a) {
  if (a == nullptr) return;
  const std::size_t size = a->sparse ? sizeof(double) : element_size(a->cls);
  release(a->re, a->stored, size);
  release(a->im, a->stored, size);
  delete a;
}

std::vector<std::size_t> dims(const mxArray* a) {
  return a->dims;
}
ClassId class_of(const mxArray* a) {
  return a->cls;
}
void* real_data(const mxArray* a) {
  return a->re;
}
double* imag_data(const mxArray* a) {
  return static_cast<double*>(a->im);
}
// Elements in each data block, which for a sparse array is nzmax rather than mxGetM times mxGetN.
std::size_t element_count(const mxArray* a) {
  return a->stored;
}

// Stays in force across calls until set again, as does the mode below; begin_call resets neither.
void set_wide_extents(WideExtents mode) {
  g_wide = mode;
}

void set_new_data(NewData mode) {
  g_new_data = mode;
}

void begin_call() {
  g_created.clear();
  g_in_call = true;
}

// The swap empties the global list and leaves the caller responsible for destroying every array
// returned.
std::vector<mxArray*> end_call() {
  g_in_call = false;
  std::vector<mxArray*> out;
  out.swap(g_created);
  return out;
}

}  // namespace standin

using standin::ClassId;

extern "C" {

// Does no class check: integer or single data comes back under a double pointer too, so callers
// must test the class first.
double* mxGetPr(const mxArray* a) {
  return static_cast<double*>(a->re);
}

// The class test comes before the empty test, so an empty cell array raises an error while an
// empty numeric one reads as 0. Of a complex array only the real part is read.
double mxGetScalar(const mxArray* a) {
  if (!standin::has_values(a->cls))
    throw standin::HostError("stand-in host: mxGetScalar of an array without numeric values");
  if (a->stored == 0) return 0.0;
  return standin::to_double(a->re, a->cls);
}

std::size_t mxGetM(const mxArray* a) {
  return a->dims[0];
}

// Folds all later extents together: a 2 by 3 by 4 array reports 12 columns, and 2 * 12 is its
// element count.
std::size_t mxGetN(const mxArray* a) {
  std::size_t n = 1;
  for (std::size_t i = 1; i < a->dims.size(); ++i) n *= a->dims[i];
  return n;
}

bool mxIsDouble(const mxArray* a) {
  return a->cls == ClassId::Double;
}
bool mxIsComplex(const mxArray* a) {
  return a->complex;
}
bool mxIsSparse(const mxArray* a) {
  return a->sparse;
}
bool mxIsNumeric(const mxArray* a) {
  return standin::is_numeric(a->cls);
}
bool mxIsLogical(const mxArray* a) {
  return a->cls == ClassId::Logical;
}
bool mxIsChar(const mxArray* a) {
  return a->cls == ClassId::Char;
}

int mxGetNumberOfDimensions_700(const mxArray* a) {
  return static_cast<int>(a->dims.size());
}

// The pointer refers to the array's own storage, so it lasts as long as the array and must not be
// freed. In Truncate mode an oversized extent is handed out wrapped.
const int* mxGetDimensions_700(const mxArray* a) {
  if (a->wide && standin::g_wide == standin::WideExtents::Refuse) {
    for (std::size_t d : a->dims) {
      if (d <= static_cast<std::size_t>(std::numeric_limits<int>::max())) continue;
      char message[120];
      std::snprintf(message, sizeof message,
                    "array extent %zu does not fit in 32 bits (largest: 2147483647).", d);
      throw standin::HostError(message);
    }
  }
  return a->dims32.data();
}

mxArray* mxCreateNumericArray_700(int ndim, const int* dims, mxClassID classid,
                                  mxComplexity complexity) {
  std::vector<std::size_t> d;
  for (int i = 0; i < ndim; ++i) {
    // Checked before the cast, which would turn -1 into the largest size_t.
    if (dims[i] < 0) throw standin::HostError("stand-in host: negative extent");
    d.push_back(static_cast<std::size_t>(dims[i]));
  }
  // The class code is cast straight across, so the values in host/mex.h must agree with ClassId.
  return standin::create(static_cast<ClassId>(classid), d, complexity != mxREAL);
}

mxArray* mxCreateDoubleMatrix_700(int m, int n, mxComplexity complexity) {
  if (m < 0 || n < 0) throw standin::HostError("stand-in host: negative extent");
  return standin::create(ClassId::Double,
                         {static_cast<std::size_t>(m), static_cast<std::size_t>(n)},
                         complexity != mxREAL);
}

}  // extern "C"
