// The shared timing helpers of bench.h.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <string>

#include "bench/bench.h"
#include "dispatch/path.h"
#include "workers/workers.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define PATCHMEX_BENCH_X86 1
#endif

namespace bench {

namespace {

constexpr double kBatchSeconds = 2e-3;

// A value the compiler must take as fresh at every step, as a load would give,
// kept in a floating-point register.
#if defined(PATCHMEX_BENCH_X86)
#define PATCHMEX_FRESH(w) asm("" : "+x"(w))
#elif defined(__aarch64__)
#define PATCHMEX_FRESH(w) asm("" : "+w"(w))
#else
#define PATCHMEX_FRESH(w) asm("" : "+g"(w))
#endif

// One step of a scoring path: d = r - w, sum + d * d, each rounded, no fused
// multiply-add, w fresh.
#define PATCHMEX_FLOOR_STEP(w, sum) \
  PATCHMEX_FRESH(w);                \
  d = r - w;                        \
  sum = sum + d * d

// Twelve independent sums: enough to keep every adder busy through its
// latency on the processors of today (two adders of 3 to 4 cycles). One fresh
// operand serves them all, so that sums, operands and temporaries fit in the
// 16 registers, with nothing spilled.
#define PATCHMEX_FLOOR_LOOP(T, set, steps)                                                        \
  const T r = set(1.5);                                                                           \
  T w = set(0.5);                                                                                 \
  T s0 = set(0), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0, s8 = s0, s9 = s0, \
    s10 = s0, s11 = s0, d;                                                                        \
  for (long n = 0; n < (steps) / 12; ++n) {                                                       \
    PATCHMEX_FLOOR_STEP(w, s0);                                                                   \
    PATCHMEX_FLOOR_STEP(w, s1);                                                                   \
    PATCHMEX_FLOOR_STEP(w, s2);                                                                   \
    PATCHMEX_FLOOR_STEP(w, s3);                                                                   \
    PATCHMEX_FLOOR_STEP(w, s4);                                                                   \
    PATCHMEX_FLOOR_STEP(w, s5);                                                                   \
    PATCHMEX_FLOOR_STEP(w, s6);                                                                   \
    PATCHMEX_FLOOR_STEP(w, s7);                                                                   \
    PATCHMEX_FLOOR_STEP(w, s8);                                                                   \
    PATCHMEX_FLOOR_STEP(w, s9);                                                                   \
    PATCHMEX_FLOOR_STEP(w, s10);                                                                  \
    PATCHMEX_FLOOR_STEP(w, s11);                                                                  \
  }                                                                                               \
  keep(((s0 + s1) + (s2 + s3)) + ((s4 + s5) + (s6 + s7)) + ((s8 + s9) + (s10 + s11)))

inline double scalar(double v) {
  return v;
}

// The plain path's steps: one position-element each.
void plain_floor(long steps) {
  PATCHMEX_FLOOR_LOOP(double, scalar, steps);
}

#ifdef PATCHMEX_AVX2_PATH
PATCHMEX_AVX2_BEGIN
// The AVX2 paths' steps: four position-elements each, in the paths' own
// instructions (vsubpd, vmulpd, vaddpd on 256-bit registers).
void avx2_floor(long steps) {
  PATCHMEX_FLOOR_LOOP(__m256d, _mm256_set1_pd, steps);
}
PATCHMEX_AVX2_END
#endif

#undef PATCHMEX_FLOOR_LOOP
#undef PATCHMEX_FLOOR_STEP
#undef PATCHMEX_FRESH

// Position-elements per step of the path in use.
int lanes() {
  return dispatch::chosen() == dispatch::Path::avx2 ? 4 : 1;
}

void run_floor(long steps) {
#ifdef PATCHMEX_AVX2_PATH
  if (dispatch::chosen() == dispatch::Path::avx2) return avx2_floor(steps);
#endif
  plain_floor(steps);
}

// 100 dependent integer additions per pass: one cycle each on every processor
// of these families, so their time is the clock this core runs at now.
constexpr long kAddsPerPass = 100;
bool clock_loop(long passes) {
#if defined(PATCHMEX_BENCH_X86)
  long x = 0;
  for (long n = 0; n < passes; ++n) asm volatile(".rept 100\n\tadd $1, %0\n\t.endr" : "+r"(x));
  keep(x);
  return true;
#elif defined(__aarch64__)
  long x = 0;
  for (long n = 0; n < passes; ++n) asm volatile(".rept 100\n\tadd %0, %0, #1\n\t.endr" : "+r"(x));
  keep(x);
  return true;
#else
  (void)passes;
  return false;
#endif
}

std::string processor() {
#if defined(PATCHMEX_BENCH_X86)
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(0, &a, &b, &c, &d) == 0) return "x86 (no CPUID)";
  char vendor[13] = {};
  std::memcpy(vendor, &b, 4);
  std::memcpy(vendor + 4, &d, 4);
  std::memcpy(vendor + 8, &c, 4);
  __get_cpuid(1, &a, &b, &c, &d);
  unsigned family = (a >> 8) & 0xF, model = (a >> 4) & 0xF;
  if (family == 0xF) family += (a >> 20) & 0xFF;
  if (family == 0x6 || family >= 0xF) model += ((a >> 16) & 0xF) << 4;
  char brand[49] = {};
  if (__get_cpuid(0x80000000, &a, &b, &c, &d) != 0 && a >= 0x80000004) {
    for (unsigned leaf = 0; leaf < 3; ++leaf) {
      unsigned r[4];
      __get_cpuid(0x80000002 + leaf, &r[0], &r[1], &r[2], &r[3]);
      std::memcpy(brand + 16 * leaf, r, 16);
    }
  }
  std::string name = brand;
  name.erase(0, name.find_first_not_of(' '));
  return std::string(vendor) + " family " + std::to_string(family) + " model " +
         std::to_string(model) + (name.empty() ? "" : " (" + name + ")");
#elif defined(__aarch64__)
  return "aarch64";
#else
  return "unknown processor";
#endif
}

}  // namespace

const char* const kFloor = "floor";

void race(std::vector<Contender>& cs) {
  // Calls per batch: enough for about kBatchSeconds each.
  std::vector<long> reps(cs.size());
  for (std::size_t c = 0; c < cs.size(); ++c) {
    long n = 1;
    for (;;) {
      const auto t0 = Clock::now();
      for (long k = 0; k < n; ++k) cs[c].run();
      const double s = std::chrono::duration<double>(Clock::now() - t0).count();
      if (s >= kBatchSeconds / 4) {
        reps[c] = std::max(1L, static_cast<long>(static_cast<double>(n) * kBatchSeconds / s));
        break;
      }
      n *= 2;
    }
  }
  // A new order in every round, from a fixed seed: with the order only
  // rotated, each contender would always run right after the same other one,
  // and inherit the state of the caches and of the allocator it leaves.
  std::vector<std::size_t> order(cs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::mt19937 shuffler(20261221);
  std::vector<std::vector<double>> times(cs.size());
  for (int round = 0; round < kRounds; ++round) {
    std::shuffle(order.begin(), order.end(), shuffler);
    for (const std::size_t c : order) {
      const auto t0 = Clock::now();
      for (long k = 0; k < reps[c]; ++k) cs[c].run();
      const double s = std::chrono::duration<double>(Clock::now() - t0).count();
      times[c].push_back(s / static_cast<double>(reps[c]));
    }
  }
  for (std::size_t c = 0; c < cs.size(); ++c) {
    std::vector<double>& t = times[c];
    std::nth_element(t.begin(), t.begin() + kRounds / 2, t.end());
    cs[c].seconds = t[kRounds / 2];
  }
}

Contender floor_contender(long position_elements) {
  const long steps = position_elements / lanes();
  return {kFloor, [steps] { run_floor(steps); }};
}

void report(const std::string& title, const std::vector<Contender>& cs,
            const std::vector<std::string>& baselines, const std::vector<std::string>& bounds) {
  const auto named = [&](const std::string& n) {
    return std::find_if(cs.begin(), cs.end(), [&](const Contender& x) { return x.name == n; });
  };
  const auto floor = named(kFloor);
  const bool has_floor = floor != cs.end();
  std::printf("\n| %s | µs |", title.c_str());
  if (has_floor) std::printf(" ÷ floor |");
  for (const std::string& b : baselines) std::printf(" × %s |", b.c_str());
  for (const std::string& b : bounds) std::printf(" ÷ %s |", b.c_str());
  std::printf("\n|---|---:|");
  if (has_floor) std::printf("---:|");
  for (std::size_t b = 0; b < baselines.size() + bounds.size(); ++b) std::printf("---:|");
  std::printf("\n");
  for (const Contender& c : cs) {
    std::printf("| %s | %.2f |", c.name.c_str(), c.seconds * 1e6);
    if (has_floor) std::printf(" %.2f |", c.seconds / floor->seconds);
    for (const std::string& b : baselines) {
      const auto base = named(b);
      if (base == cs.end() || base->name == c.name)
        std::printf(" |");
      else
        std::printf(" %.2f |", base->seconds / c.seconds);
    }
    for (const std::string& b : bounds) {
      const auto bound = named(b);
      if (bound == cs.end() || bound->name == c.name)
        std::printf(" |");
      else
        std::printf(" %.2f |", c.seconds / bound->seconds);
    }
    std::printf("\n");
  }
  std::fflush(stdout);
}

const Contender* find(const std::vector<Contender>& cs, const std::string& name) {
  for (const Contender& c : cs)
    if (c.name == name) return &c;
  return nullptr;
}

void ratio(const std::vector<Contender>& cs, const std::string& a, const std::string& b,
           const char* what) {
  const Contender* x = find(cs, a);
  const Contender* y = find(cs, b);
  if (x != nullptr && y != nullptr)
    std::printf("%s ÷ %s: %.2f (%s)\n", a.c_str(), b.c_str(), x->seconds / y->seconds, what);
}

void print_processor() {
  constexpr long kSteps = 1200000, kPasses = 10000;
  std::vector<Contender> cs = {{kFloor, [] { run_floor(kSteps); }},
                               {"clock", [] { clock_loop(kPasses); }}};
  const bool clocked = clock_loop(1);
  race(cs);
  const double per_step = cs[0].seconds / static_cast<double>(kSteps);
  std::printf(
      "processor: %s; %ld processors online, this process may run on %d; path %s; floor: %d "
      "lanes per step (subtract, square, add), %.3f ns per step",
      processor().c_str(), sysconf(_SC_NPROCESSORS_ONLN), workers::processors(),
      dispatch::name(dispatch::chosen()), lanes(), per_step * 1e9);
  if (clocked) {
    const double per_cycle = cs[1].seconds / static_cast<double>(kPasses * kAddsPerPass);
    std::printf(
        ", %.2f cycles per step (cycles counted as dependent integer adds, one cycle each: "
        "%.2f GHz now)",
        per_step / per_cycle, 1e-9 / per_cycle);
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace bench
