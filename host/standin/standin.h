// The stand-in host: our own libmx/libmex on a small array model, so tests can
// load the shipped modules and call their entry directly. This header is the
// model's side door for tests; modules see only host/mex.h.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/mex.h"

namespace standin {

// The host's class codes.
enum class ClassId : int {
  Cell = 1,
  Struct = 2,
  Logical = 3,
  Char = 4,
  Double = 6,
  Single = 7,
  Int8 = 8,
  UInt8 = 9,
  Int16 = 10,
  UInt16 = 11,
  Int32 = 12,
  UInt32 = 13,
  Int64 = 14,
  UInt64 = 15,
  Function = 16,
  Object = 18,
};

// What the host does with an extent of 2^31 or more in mxGetDimensions_700:
// hand out its low 32 bits (the default), or raise an error, as the Octave
// bridge does. The full-width counts (mxGetM, mxGetN) are exact either way.
enum class WideExtents { Truncate, Refuse };
void set_wide_extents(WideExtents);

// What the data of an array created during a call holds at first: zeros, as
// the host gives them (the default), or every byte 0xFF (a NaN no result
// has), so that a test sees any element a module leaves unwritten.
enum class NewData { Zeros, Marked };
void set_new_data(NewData);

// What mexErrMsgTxt raises; carries the exact message.
class HostError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  ~HostError() override;
};

// A new zero-filled full array. Trailing singleton extents past the second are
// dropped, as the host does. Empty arrays have no data (null pointers). Cells,
// structs, function handles and objects hold null handles; mxGetScalar of
// them raises, as Octave's does. Arrays of 1 GiB or more are mapped lazily,
// between two inaccessible pages: a read past either end faults.
mxArray* create(ClassId cls, const std::vector<std::size_t>& dims, bool complex = false);

// A sparse double m x n matrix with nzmax stored (zero) values.
mxArray* create_sparse(std::size_t m, std::size_t n, std::size_t nzmax);

void destroy(mxArray* a);

std::vector<std::size_t> dims(const mxArray* a);
ClassId class_of(const mxArray* a);
void* real_data(const mxArray* a);
double* imag_data(const mxArray* a);
std::size_t element_count(const mxArray* a);

// Arrays created between begin_call and end_call are the call's own;
// end_call hands them back in creation order.
void begin_call();
std::vector<mxArray*> end_call();

}  // namespace standin
