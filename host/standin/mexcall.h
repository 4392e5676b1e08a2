// Test-side driver: loads a built module, calls its entry through the stand-in
// host exactly as a host would, and reports what the call did.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/standin/standin.h"

namespace mexcall {

struct Destroy {
  void operator()(mxArray* a) const { standin::destroy(a); }
};

// An owned array with builders for the shapes tests need.
class Array {
 public:
  Array() = default;
  explicit Array(mxArray* a) : a_(a) {}

  // Doubles in column-major order; values.size() must be the element count.
  static Array doubles(const std::vector<std::size_t>& dims, const std::vector<double>& values);
  static Array matrix(std::size_t m, std::size_t n, const std::vector<double>& values) {
    return doubles({m, n}, values);
  }
  static Array scalar(double v) { return doubles({1, 1}, {v}); }
  static Array row(const std::vector<double>& values) { return matrix(1, values.size(), values); }
  static Array complex(const std::vector<std::size_t>& dims, const std::vector<double>& re,
                       const std::vector<double>& im);
  static Array of_class(standin::ClassId cls, const std::vector<std::size_t>& dims);
  static Array sparse(std::size_t m, std::size_t n, std::size_t nzmax);

  const mxArray* get() const { return a_.get(); }
  mxArray* get() { return a_.get(); }
  explicit operator bool() const { return a_ != nullptr; }

  std::vector<std::size_t> dims() const { return standin::dims(a_.get()); }
  std::vector<double> values() const;  // doubles, column-major

 private:
  std::unique_ptr<mxArray, Destroy> a_;
};

struct Result {
  bool ok = false;
  std::string error;           // the host error's message when !ok
  std::vector<Array> outputs;  // max(nlhs, 1) slots; empty Array where not written
  std::vector<bool> written;   // which slots the entry stored into
  std::size_t created = 0;     // arrays the call created
  std::size_t reclaimed = 0;   // created but left in no slot
  bool wrote_past_slots = false;
};

class Module {
 public:
  // Loads <dir>/<name> with the platform's module suffix; throws std::runtime_error when it cannot.
  Module(const std::string& dir, const std::string& name);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // Passes exactly inputs.size() input slots.
  Result call(int nlhs, const std::vector<const mxArray*>& inputs) const;
  Result call(int nlhs, std::initializer_list<const Array*> inputs) const;

 private:
  void* handle_ = nullptr;
  void (*entry_)(int, mxArray**, int, const mxArray**) = nullptr;
};

}  // namespace mexcall
