// The helpers every benchmark file shares: the modules loaded per path,
// interleaved rounds, medians, the tables, and the arithmetic floor of this
// processor measured in the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <string>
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

// Prints one case: each contender's time, its speed-up over each baseline
// (baseline time / contender time; above 1 is faster than the baseline) and,
// when the case has a floor contender, its time ÷ the floor's.
void report(const std::string& title, const std::vector<Contender>& cs,
            const std::vector<std::string>& baselines);

// The shipped module, or a copy of it loaded with the given path forced.
const mexcall::Module& module(const std::string& name, dispatch::Path path = dispatch::chosen());

// One contender per path of module `name`, each making the same call: the
// chosen path, and the plain one when it differs; named "label (path)".
void add_module_paths(std::vector<Contender>& cs, const std::string& name, int nlhs,
                      const std::vector<std::shared_ptr<mexcall::Array>>& inputs,
                      const std::string& label = "module");

// The cases of tilemerge and tileadd (aggregation_bench.cpp) whose title
// holds `only`.
void aggregation(const std::string& only);

// Prints the processor (vendor, family, model), the path in use and the
// floor's cost of one step, measured now.
void print_processor();

}  // namespace bench
