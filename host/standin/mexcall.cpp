/*
 * Builds owned arrays for tests, loads a module's shared library, runs its entry and settles who
 * owns what afterwards. The entry runs between begin_call and end_call, and the list end_call
 * returns names the arrays created in that span. Each of them ends up either owned by one output
 * slot of the Result or destroyed. Host errors and failed allocations raised by the entry become
 * the Result's error text. The host keeps that list in one global, so calls must not overlap.
 */
#include "host/standin/mexcall.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "host/standin/platform.h"

namespace mexcall {
namespace {

// Slots past the ones handed to the entry; any change there is a stray write.
constexpr std::size_t kGuardSlots = 4;
mxArray* const kGuard = reinterpret_cast<mxArray*>(static_cast<std::uintptr_t>(0x5a5a5a5a));

}  // namespace

// The count is checked against the array the host really made, so {2, 3} needs 6 values. On a
// mismatch the throw also frees the array, since the local Array already owns it.
Array Array::doubles(const std::vector<std::size_t>& dims, const std::vector<double>& values) {
  Array a(standin::create(standin::ClassId::Double, dims));
  if (values.size() != standin::element_count(a.get()))
    throw std::invalid_argument("value count does not match the extents");
  // An empty array has a null data pointer, which memcpy must not receive even for zero bytes.
  if (!values.empty()) std::memcpy(mxGetPr(a.get()), values.data(), values.size() * sizeof(double));
  return a;
}

Array Array::complex(const std::vector<std::size_t>& dims, const std::vector<double>& re,
                     const std::vector<double>& im) {
  Array a(standin::create(standin::ClassId::Double, dims, true));
  const std::size_t n = standin::element_count(a.get());
  if (re.size() != n || im.size() != n)
    throw std::invalid_argument("value count does not match the extents");
  if (n > 0) {
    std::memcpy(mxGetPr(a.get()), re.data(), n * sizeof(double));
    std::memcpy(standin::imag_data(a.get()), im.data(), n * sizeof(double));
  }
  return a;
}

Array Array::of_class(standin::ClassId cls, const std::vector<std::size_t>& dims) {
  return Array(standin::create(cls, dims));
}

Array Array::sparse(std::size_t m, std::size_t n, std::size_t nzmax) {
  return Array(standin::create_sparse(m, n, nzmax));
}

// Reads the real part as doubles without checking the class. For a sparse array the count is its
// nzmax, not rows times columns.
std::vector<double> Array::values() const {
  const std::size_t n = standin::element_count(a_.get());
  const double* p = mxGetPr(a_.get());
  return n == 0 ? std::vector<double>{} : std::vector<double>(p, p + n);
}

Module::Module(const std::string& dir, const std::string& name) {
  // A real reference keeps libmex loaded for the module to bind to.
  static void (*volatile const raise)(const char*) = &mexErrMsgTxt;
  (void)raise;
  const std::string path = dir + "/" + name + PATCHMEX_MEX_SUFFIX;
  handle_ = standin::platform::open_library(path);
  if (handle_ == nullptr)
    throw std::runtime_error("cannot load " + path + ": " + standin::platform::last_error());
  entry_ = reinterpret_cast<void (*)(int, mxArray**, int, const mxArray**)>(
      standin::platform::find_symbol(handle_, "mexFunction"));
  if (entry_ == nullptr) throw std::runtime_error(path + " exports no mexFunction");
}

Module::~Module() {
  if (handle_ != nullptr) standin::platform::close_library(handle_);
}

Result Module::call(int nlhs, std::initializer_list<const Array*> inputs) const {
  std::vector<const mxArray*> raw;
  for (const Array* a : inputs) raw.push_back(a->get());
  return call(nlhs, raw);
}

Result Module::call(int nlhs, const std::vector<const mxArray*>& inputs) const {
  // A call with nlhs of 0 still gets one usable slot, because an entry may return a first result
  // nobody asked for.
  const std::size_t slots = static_cast<std::size_t>(std::max(nlhs, 1));
  std::vector<mxArray*> plhs(slots + kGuardSlots, kGuard);
  std::fill_n(plhs.begin(), slots, nullptr);
  // Exactly nrhs input slots on the heap, so reading past them is caught.
  std::unique_ptr<const mxArray*[]> prhs(new const mxArray*[inputs.size()]);
  std::copy(inputs.begin(), inputs.end(), prhs.get());

  Result r;
  standin::begin_call();
  try {
    entry_(nlhs, plhs.data(), static_cast<int>(inputs.size()), prhs.get());
    r.ok = true;
  } catch (const standin::HostError& e) {
    r.error = e.what();
  } catch (const std::bad_alloc&) {
    r.error = "out of memory";
  }
  const std::vector<mxArray*> created = standin::end_call();
  r.created = created.size();

  for (std::size_t i = slots; i < plhs.size(); ++i) r.wrote_past_slots |= plhs[i] != kGuard;
  for (std::size_t i = 0; i < slots; ++i) {
    // A slot holding an array this call did not create, such as an input handed back, counts as
    // written but is not adopted, or it would be freed twice.
    const bool ours = std::find(created.begin(), created.end(), plhs[i]) != created.end();
    bool taken = false;  // one owner even when a slot repeats an array
    for (const Array& out : r.outputs) taken |= out.get() == plhs[i];
    r.written.push_back(plhs[i] != nullptr);
    r.outputs.emplace_back(ours && r.ok && !taken ? plhs[i] : nullptr);
  }
  // The host reclaims every array of a failed call and every one left in no slot.
  for (mxArray* a : created) {
    // After a failed call all outputs are empty, so everything created is destroyed here.
    bool kept = false;
    for (const Array& out : r.outputs) kept |= out.get() == a;
    if (!kept) {
      standin::destroy(a);
      ++r.reclaimed;
    }
  }
  return r;
}

}  // namespace mexcall
