// The timing helpers every benchmark file shares: interleaved rounds, medians,
// the tables, and the arithmetic floor of this processor measured in the run.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 31;

// Keeps a result alive so that the work producing it is not optimized away.
template <class T>
void keep(const T& value) {
  asm volatile("" : : "g"(&value) : "memory");
}

// n seeded random values on a 0-255 scale.
inline std::vector<double> noise(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> v(0.0, 255.0);
  std::vector<double> out(n);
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

// Prints the processor (vendor, family, model), the path in use and the
// floor's cost of one step, measured now.
void print_processor();

}  // namespace bench
