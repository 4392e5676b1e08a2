// The helpers every benchmark file shares: the modules loaded per path, the
// interleaved rounds and their medians, the tables.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dispatch/path.h"
#include "host/standin/mexcall.h"

namespace bench {

using Values = std::vector<double>;

constexpr int kRounds = 31;

// Keeps a result alive so that the work producing it is not optimized away.
template <class T>
void keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

struct Contender {
  std::string name;
  std::function<void()> run;  // one call
  double seconds = 0;         // median time of one call
};

// The shipped module, or a copy of it loaded with the given path forced.
const mexcall::Module& module(const std::string& name, dispatch::Path path = dispatch::chosen());

// Times every contender in kRounds interleaved rounds, one batch each per
// round in a new seeded order, and sets each one's median time of one call.
void race(std::vector<Contender>& cs);

// Prints one case: each contender's time and its speed-up over each baseline
// (baseline time / contender time; above 1 is faster than the baseline).
void report(const std::string& title, const std::vector<Contender>& cs,
            const std::vector<std::string>& baselines);

// One contender per path of module `name`, each making the same call: the
// chosen path, and the plain one when it differs; named "label (path)".
void add_module_paths(std::vector<Contender>& cs, const std::string& name, int nlhs,
                      const std::vector<std::shared_ptr<mexcall::Array>>& inputs,
                      const std::string& label = "module");

// n values uniform on 0 .. 255.
Values noise(std::size_t n, unsigned seed);

// The cases of tilemerge and tileadd (aggregation_bench.cpp) whose title
// holds `only`.
void aggregation(const std::string& only);

}  // namespace bench
