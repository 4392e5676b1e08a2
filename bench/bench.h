// The helpers every benchmark file shares: the modules loaded per path,
// interleaved rounds, medians, the tables, and the arithmetic floor of this
// processor measured in the run.
#pragma once

#include <chrono>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "dispatch/path.h"
#include "host/standin/mexcall.h"

namespace bench {

using Clock = std::chrono::steady_clock;
using Values = std::vector<double>;

constexpr int kRounds = 31;

// Keeps a result alive so that the work producing it is not optimized away.
template <class T>
void keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

// n seeded random values on a 0-255 scale.
inline Values noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> v(0.0, 255.0);
  Values out(n);
  for (double& x : out) x = v(rng);
  return out;
}

// A smooth picture plus noise, h x w, column-major, on a 0-255 scale.
inline Values picture(int h, int w, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> grain(0.0, 10.0);
  Values out(static_cast<std::size_t>(h) * static_cast<std::size_t>(w));
  for (int j = 0; j < w; ++j)
    for (int i = 0; i < h; ++i)
      out[static_cast<std::size_t>(i + j * h)] = 128 + 60 * std::sin(i / 7.0) * std::cos(j / 11.0) +
                                                 30 * std::sin((i + j) / 17.0) + grain(rng);
  return out;
}

// The bh x bw block of x (h rows) whose first element is at (i, j).
inline Values block_of(const Values& x, int h, int i, int j, int bh, int bw) {
  Values out;
  for (int l = 0; l < bw; ++l)
    for (int k = 0; k < bh; ++k) out.push_back(x[static_cast<std::size_t>((i + k) + (j + l) * h)]);
  return out;
}

// Matching cases take each call's input from this many distinct ones (other
// data, not copies), in turn: a repeated input lets the branch predictor learn
// the ranking's branches, and a call then looks three to four times cheaper
// than on real data.
constexpr std::size_t kDistinct = 64;

// The index of the input of each call in turn: 0, 1, ..., n - 1, 0, ...
class Rotation {
 public:
  explicit Rotation(std::size_t n = kDistinct) : n_(n) {}
  std::size_t operator()() {
    const std::size_t k = next_;
    next_ = next_ + 1 == n_ ? 0 : next_ + 1;
    return k;
  }

 private:
  std::size_t n_, next_ = 0;
};

struct Contender {
  std::string name;
  std::function<void()> run;  // one call
  double seconds = 0;         // median time of one call
};

// Times every contender in kRounds interleaved rounds, one batch each per
// round in a new seeded order, and sets each one's median time of one call.
void race(std::vector<Contender>& cs);

// The contender that times the arithmetic floor of a case; report() divides
// every time by its time.
extern const char* const kFloor;

// A contender running the floor's loop for `position_elements` subtract,
// square and add steps on the path in use, as many lanes at once as it has.
Contender floor_contender(long position_elements);

// Prints one case: each contender's time, its speed-up over each baseline,
// another way to the same result ("× NAME": baseline time / contender time;
// above 1 is faster than the baseline), its time over each bound, a reference
// point that is not another way (a floor, a plain copy, the opposite
// operation: "÷ NAME", contender time / bound time) and, when the case has a
// floor contender, its time ÷ the floor's.
void report(const std::string& title, const std::vector<Contender>& cs,
            const std::vector<std::string>& baselines, const std::vector<std::string>& bounds = {});

// The contender named `name`, or null.
const Contender* find(const std::vector<Contender>& cs, const std::string& name);

// One line for a target: contender a's time ÷ contender b's.
void ratio(const std::vector<Contender>& cs, const std::string& a, const std::string& b,
           const char* what);

// A contender running `loop` into outputs as a module's: zero-filled arrays
// of extents `dims` (one, or two when `second`) that the host creates for the
// call (fresh mappings from 64 KiB on) and frees after.
Contender fresh_output(const std::string& name, const std::vector<std::size_t>& dims, bool second,
                       std::function<void(double*, double*)> loop);

// The shipped module, or a copy of it loaded with the given path forced.
const mexcall::Module& module(const std::string& name, dispatch::Path path = dispatch::chosen());

using ArrayPtr = std::shared_ptr<mexcall::Array>;

// An array kept alive by every call that holds it.
inline ArrayPtr shared(mexcall::Array a) {
  return std::make_shared<mexcall::Array>(std::move(a));
}

// The inputs of one call.
using Inputs = std::vector<ArrayPtr>;

// One contender per path of module `name`, each making the same calls: the
// chosen path, and the plain one when it differs; named "label (path)". Each
// call takes the next set of inputs, in turn.
void add_module_paths(std::vector<Contender>& cs, const std::string& name, int nlhs,
                      const std::vector<Inputs>& sets, const std::string& label = "module");

// The same, every call with the same inputs.
void add_module_paths(std::vector<Contender>& cs, const std::string& name, int nlhs,
                      const Inputs& inputs, const std::string& label = "module");

// Whether a case of the given title is to run (the command line's choice).
using Wanted = std::function<bool(const std::string&)>;

// The cases of tilemerge and tileadd (aggregation_bench.cpp).
void aggregation(const Wanted& wanted);

// The cases of simgroup and tilepick (grouping_bench.cpp): "simgroup" on one
// thread, "threads" on 1 .. all the processors this process may run on,
// "tilepick".
void grouping(const Wanted& wanted);

// Prints the processor (vendor, family, model), the processors online and
// those this process may run on, the path in use and the floor's cost of one
// step, measured now.
void print_processor();

}  // namespace bench
