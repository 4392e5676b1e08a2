// The fuzz harness shared by the targets: a fuzz input becomes one call
// of a module's mexFunction through the stand-in host (input and output
// counts, classes, storage, extents and values all taken from the bytes), the
// module's oracle says what the call must give, and the run aborts with a
// description of the call when the module gives anything else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "host/standin/standin.h"

namespace fuzz {

// Bytes of one fuzz input, read from the front; past the end every byte is 0.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  void bytes(void* out, std::size_t n);

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// One input array of a call, owned, with a copy of its data to compare
// afterwards (of a lazily mapped array, only its first and last elements).
struct Input {
  mxArray* array = nullptr;
  std::vector<unsigned char> before;
  std::size_t edge_bytes = 0;  // 0: the whole data is kept in before
};

// Classes of inputs that once found faults; a target may list some as known.
// Unless PATCHMEX_FUZZ_KNOWN_FINDINGS is on, inputs of a class a module is
// listed for are not passed to it.
enum class Finding {
  Wide,           // an array extent of 2^31 or more, which a host may cut to its low 32 bits
  NullBase,       // offsets formed on the null data of an empty array
  SlowBlockless,  // a block without elements, but with rows that a loop walks at every position
  RowWalk,        // no block position, but a loop over the window's row offsets all the same
};
const char* finding_name(Finding f);

// What a call must give.
struct Expected {
  std::vector<std::size_t> dims;  // as the host reports them
  std::vector<double> values;     // column-major; compared bit for bit (any NaN matches NaN)
  bool exact_nans = false;        // NaNs too compared bit for bit, where their bits are fixed
};

// Extents as the host reports them: trailing singletons past the second dropped.
inline std::vector<std::size_t> host_dims(std::vector<std::size_t> d) {
  while (d.size() > 2 && d.back() == 1) d.pop_back();
  return d;
}

struct Verdict {
  enum Kind {
    Fail,     // a documented message, nothing stored, nothing created
    Succeed,  // exactly the outputs below, in the slots they are listed in
    Either,   // left open: one or the other
    Skip,     // too costly to check; not called
  };
  Kind kind = Fail;
  bool outputs_open = false;  // a success's outputs are not checked (see hides_wide)
  std::string message;        // a refusal's text where the oracle names it; else any documented
  std::vector<Expected> outputs;
  std::vector<Finding> findings;
};

// v as a refusal with the text the module must give: the oracle's way to
// hold the order of the checks (its findings are kept).
inline Verdict refused(Verdict v, std::string message) {
  v.message = std::move(message);
  return v;
}

struct Target;

class Call {
 public:
  Call(Reader& in, const Target& t);
  ~Call();
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;

  int nlhs = 0;
  int nrhs = 0;
  bool host_refuses_wide = false;
  std::vector<Input> inputs;

  // Facts about input i as the host gives them.
  const mxArray* in(int i) const { return inputs[static_cast<std::size_t>(i)].array; }
  std::vector<std::size_t> dims(int i) const { return standin::dims(in(i)); }
  int ndims(int i) const { return static_cast<int>(dims(i).size()); }
  std::uint64_t rows(int i) const;
  std::uint64_t cols(int i) const;       // every extent after the first
  std::uint64_t elements(int i) const {  // rows times cols, as the entries count
    return rows(i) * cols(i);
  }
  bool wide(int i) const;  // an extent of 2^31 or more
  // A wide extent that no call of a truncating host reveals: its full-width
  // counts agree with the 32-bit extents (e.g. 5 x 0 x (2^32 + 2), which has
  // no element). The entry cannot refuse what it cannot see.
  bool hides_wide(int i) const;
  bool full_double(int i) const;
  bool real_full_double(int i) const;
  const double* data(int i) const;
  double scalar(int i) const;

  std::string describe() const;
};

// Only a numeric array holds a count or a threshold: a char or a logical is
// refused, as a cell, struct, function handle or object is.
bool holds_number(const Call& c, int i);

// N2 as the entries read it: false when it must be refused.
bool read_count(const Call& c, int i, std::int32_t& n2);

struct Target {
  const char* module;
  int min_inputs, max_inputs, max_outputs;  // the documented counts
  std::vector<Finding> known_today;
  Verdict (*oracle)(const Call&);
};

// The distances of a block without elements (0/0 at every candidate), for
// which the plain loops are not run: they would walk the block's rows for
// nothing at every candidate, and make checking as slow as the finding.
inline std::vector<float> blockless_distances(std::size_t candidates) {
  return std::vector<float>(candidates, std::numeric_limits<float>::quiet_NaN());
}

// A block or step size as tilestrip reads it: a real full double array of at
// most 2 dimensions with `count` elements...
bool size_vector(const Call& c, int i, std::uint64_t count);
// ...whose values are at least 1 before 0.01 is added and below 2^31 after,
// truncated into out[0 .. count - 1]; the rest of out is 1.
bool size_values(const Call& c, int i, int count, std::int64_t (&out)[3]);

// An array's extents, as tilemerge and tileadd read them: a real full double
// array of at most 2 dimensions with `count` elements, each a whole number in
// [0, 2^31), into out[0 .. count - 1]; the rest of out is 1.
bool array_size(const Call& c, int i, int count, std::int64_t (&out)[3]);

// v as a refusal with exactly this message.
inline Verdict refusal(Verdict v, const std::string& message) {
  v.message = message;
  return v;
}

// The image X of simgroup and tilepick: a real full double matrix whose
// extents are taken at full width. Gives the message of the first check X
// fails, "" when it passes; notes a wide extent in v.findings.
std::string matrix_refusal(const Call& c, int i, Verdict& v);

// A value per axis of a 2-D array, as simgroup and tilepick read block sizes
// and radii: a real full double array of 1 or 2 elements, each a whole number
// in [least, 2^31); one element serves both axes.
bool axis_values(const Call& c, int i, double least, std::int64_t (&out)[2]);

// A real full double array of one element, a whole number in [least, 2^31).
bool whole_scalar(const Call& c, int i, double least, std::int64_t& out);

// An offset of a block of extent blk inside an extent s: a whole number
// (-0 counts as 0) with offset + blk <= s.
bool fits_offset(double offset, std::int64_t blk, std::int64_t s);

// "before" k "after", k in decimal: a message that names an input's index.
std::string numbered(const char* before, std::uint64_t k, const char* after);

// Ranks (distance, position) candidates as simscan and stackrank do; gives
// the chosen positions in ranked order.
std::vector<std::uint32_t> ranked_positions(const std::vector<float>& distances,
                                            const std::vector<std::uint32_t>& positions,
                                            std::int32_t n2);

// Runs one fuzz input against the target; aborts on a finding.
int run(const Target& target, const std::uint8_t* data, std::size_t size);

// Largest work (elements read or written) a checked call may take.
constexpr std::uint64_t kMaxWork = std::uint64_t{1} << 22;

}  // namespace fuzz
