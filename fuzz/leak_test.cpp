// 100 000 calls of each module with varying sizes under LeakSanitizer, and the
// growth of the candidate lists watched from outside the module: the number of
// allocations the process makes during a call, counted through the sanitizer's
// malloc hook, against the same call repeated at once, which needs no storage
// the first one did not already obtain. The difference is what the module
// itself allocated for that call. A module keeps one list, or (simgroup) one
// per worker, each grown only for more candidates than it held before.
#include <gtest/gtest.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/standin/mexcall.h"

namespace {

using mexcall::Array;
using standin::ClassId;

// Atomic: a module's worker threads run while the hook counts.
std::atomic<std::size_t> g_allocations{0};

void on_malloc(const volatile void*, std::size_t) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
}
void on_free(const volatile void*) {}

// One call: its inputs, how many candidate lists it fills (one per worker,
// the first `lists` of the module's) and how many candidates each must hold
// (0 for a call that is refused or has no list).
struct Shape {
  int nlhs = 1;
  std::vector<Array> inputs;
  std::int64_t candidates = 0;
  int lists = 1;
};

using Rng = std::mt19937;

int pick(Rng& rng, int lo, int hi) {
  return std::uniform_int_distribution<int>(lo, hi)(rng);
}

Array zeros(std::vector<std::size_t> dims) {
  return Array(standin::create(ClassId::Double, dims));
}

// Mostly small, now and then much larger, so that growth stays possible late.
int extent(Rng& rng, int small, int large) {
  return pick(rng, 0, 200) == 0 ? pick(rng, 0, large) : pick(rng, 0, small);
}

Shape simscan_shape(Rng& rng) {
  Shape s;
  s.nlhs = pick(rng, 0, 3);
  const int hb = pick(rng, 1, 3), wb = pick(rng, 1, 3);
  const int hw = extent(rng, 14, 120), ww = extent(rng, 14, 120);
  const int n2 = pick(rng, 0, 40);
  s.inputs.push_back(zeros({static_cast<std::size_t>(hb), static_cast<std::size_t>(wb)}));
  s.inputs.push_back(zeros({static_cast<std::size_t>(hw), static_cast<std::size_t>(ww)}));
  s.inputs.push_back(Array::scalar(n2));
  s.inputs.push_back(Array::scalar(0));
  switch (pick(rng, 0, 9)) {
    case 0:  // refused before the scan
      s.inputs[2] = Array::scalar(std::numeric_limits<double>::quiet_NaN());
      return s;
    case 1:
      s.inputs[0] = zeros({2, 2, 2});
      return s;
    case 2:
      s.inputs.pop_back();
      return s;
    default:
      break;
  }
  if (hw >= hb && ww >= wb) s.candidates = std::int64_t{hw - hb + 1} * (ww - wb + 1);
  return s;
}

Shape stackrank_shape(Rng& rng) {
  Shape s;
  s.nlhs = pick(rng, 0, 2);
  const std::size_t h = static_cast<std::size_t>(pick(rng, 1, 4));
  const std::size_t w = static_cast<std::size_t>(pick(rng, 1, 4));
  const int d = extent(rng, 40, 3000);
  s.inputs.push_back(zeros({h, w}));
  s.inputs.push_back(zeros({h, w, static_cast<std::size_t>(d)}));
  s.inputs.push_back(Array::scalar(pick(rng, 0, 20)));
  s.inputs.push_back(Array::scalar(0));
  switch (pick(rng, 0, 9)) {
    case 0:
      s.inputs[2] = Array::scalar(-3);
      return s;
    case 1:
      s.inputs[1] = zeros({1, 1, 1, 2});
      return s;
    default:
      break;
  }
  s.candidates = d;
  return s;
}

Shape tilestrip_shape(Rng& rng) {
  Shape s;
  s.nlhs = pick(rng, 0, 1);
  const bool three_d = pick(rng, 0, 1) == 1;
  std::vector<std::size_t> x{static_cast<std::size_t>(pick(rng, 1, 12)),
                             static_cast<std::size_t>(pick(rng, 1, 12))};
  if (three_d) x.push_back(static_cast<std::size_t>(pick(rng, 2, 4)));
  std::vector<double> blk, step;
  for (std::size_t e : x) {
    blk.push_back(pick(rng, 1, static_cast<int>(e) + 1));  // one in a few too large
    step.push_back(pick(rng, 1, 3));
  }
  s.inputs.push_back(zeros(x));
  s.inputs.push_back(Array::row(blk));
  if (pick(rng, 0, 1) == 1) s.inputs.push_back(Array::row(step));
  return s;
}

Shape vecshift_shape(Rng& rng) {
  Shape s;
  s.nlhs = pick(rng, 0, 1);
  const std::size_t m = static_cast<std::size_t>(extent(rng, 20, 300));
  const std::size_t n = static_cast<std::size_t>(extent(rng, 20, 300));
  s.inputs.push_back(zeros({m, n}));
  // A column, a row, or one element too many.
  const int kind = pick(rng, 0, 3);
  s.inputs.push_back(kind == 0 ? zeros({n, 1}) : zeros({1, kind == 3 ? n + 1 : n}));
  return s;
}

Shape tilemerge_shape(Rng& rng) {
  Shape s;
  s.nlhs = pick(rng, 0, 2);
  const bool three_d = pick(rng, 0, 1) == 1;
  std::vector<double> size, blk, step;
  std::size_t rows = 1, cols = 1;
  for (int a = 0; a < (three_d ? 3 : 2); ++a) {
    const int e = pick(rng, 1, a == 2 ? 4 : 12);
    const int b = pick(rng, 1, e), st = pick(rng, 1, 3);
    size.push_back(e);
    blk.push_back(b);
    step.push_back(st);
    rows *= static_cast<std::size_t>(b);
    cols *= static_cast<std::size_t>((e - b) / st + 1);
  }
  // One in a few: a T of the wrong width, refused.
  if (pick(rng, 0, 4) == 0) ++cols;
  s.inputs.push_back(zeros({rows, cols}));
  s.inputs.push_back(Array::row(size));
  s.inputs.push_back(Array::row(blk));
  s.inputs.push_back(Array::row(step));
  return s;
}

Shape tileadd_shape(Rng& rng) {
  Shape s;
  s.nlhs = pick(rng, 0, 2);
  const int h = extent(rng, 40, 300), w = extent(rng, 40, 300);
  const std::size_t hb = static_cast<std::size_t>(pick(rng, 0, 5));
  const std::size_t wb = static_cast<std::size_t>(pick(rng, 0, 5));
  const std::size_t n = static_cast<std::size_t>(extent(rng, 30, 1000));
  std::vector<double> r(n), c(n);
  for (std::size_t k = 0; k < n; ++k) {
    // One in a few hundred does not fit, and the call is refused.
    r[k] = pick(rng, 0, std::max(0, h - static_cast<int>(hb)) + (pick(rng, 0, 300) == 0));
    c[k] = pick(rng, 0, std::max(0, w - static_cast<int>(wb)));
  }
  s.inputs.push_back(zeros({hb, wb, n}));
  s.inputs.push_back(Array::row(r));
  s.inputs.push_back(Array::row(c));
  s.inputs.push_back(Array::row({double(h), double(w)}));
  if (pick(rng, 0, 1) == 1) s.inputs.push_back(zeros({1, pick(rng, 0, 3) == 0 ? 1 : n}));
  return s;
}

// The processors this process may run on: simgroup's workers when neither
// the call nor PATCHMEX_THREADS names a count.
int processors() {
  cpu_set_t set;
  return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// References on a small image, each with the window around it; the workers
// from the seventh input, or PATCHMEX_THREADS, or the processors.
Shape simgroup_shape(Rng& rng) {
  Shape s;
  s.nlhs = pick(rng, 0, 3);
  // Larger images and radii more often than elsewhere: the windows they give
  // are what the lists grow for.
  const auto often = [&rng](int small, int large) {
    return pick(rng, 0, 20) == 0 ? pick(rng, 0, large) : pick(rng, 0, small);
  };
  const int h = 1 + often(20, 150), w = 1 + often(20, 150);
  const int hb = pick(rng, 1, std::min(h, 3)), wb = pick(rng, 1, std::min(w, 3));
  const int rho_r = often(4, 200), rho_c = often(4, 200);
  const int G = extent(rng, 24, 400);
  std::vector<double> r(static_cast<std::size_t>(G)), c(r.size());
  std::int64_t most = 0;
  for (std::size_t g = 0; g < r.size(); ++g) {
    const int rg = pick(rng, 0, h - hb), cg = pick(rng, 0, w - wb);
    r[g] = rg;
    c[g] = cg;
    // The window's block positions, as the module forms them.
    const std::int64_t rows = std::min(h - hb, rg + rho_r) - std::max(0, rg - rho_r) + 1;
    const std::int64_t cols = std::min(w - wb, cg + rho_c) - std::max(0, cg - rho_c) + 1;
    most = std::max(most, rows * cols);
  }
  s.inputs.push_back(zeros({static_cast<std::size_t>(h), static_cast<std::size_t>(w)}));
  s.inputs.push_back(Array::row(r));
  s.inputs.push_back(Array::row(c));
  s.inputs.push_back(Array::row({double(hb), double(wb)}));
  s.inputs.push_back(Array::row({double(rho_r), double(rho_c)}));
  s.inputs.push_back(Array::scalar(pick(rng, 1, 30)));
  // The seventh input: mostly 1 (threads cost a sanitized process much), else
  // 2 .. 16; or none: then PATCHMEX_THREADS (1 .. 16) or the processors.
  const int kind = pick(rng, 0, 19);
  int threads = kind < 17 ? 1 : pick(rng, 2, 16);
  if (kind < 18) {
    s.inputs.push_back(Array::scalar(threads));
  } else if (kind < 19) {
    threads = pick(rng, 1, 16);
    setenv("PATCHMEX_THREADS", std::to_string(threads).c_str(), 1);
  } else {
    unsetenv("PATCHMEX_THREADS");
    threads = processors();
  }
  switch (pick(rng, 0, 9)) {
    case 0:  // refused before any list is touched
      s.inputs[5] = Array::scalar(0);
      return s;
    case 1:
      if (G > 0) {
        std::vector<double> outside = r;
        outside[static_cast<std::size_t>(pick(rng, 0, G - 1))] = h;
        s.inputs[1] = Array::row(outside);
        return s;
      }
      break;
    default:
      break;
  }
  s.candidates = G > 0 ? most : 0;
  s.lists = std::min({threads, std::max(G, 1), 256});
  return s;
}

// Blocks picked from a small image; one in a few hundred outside it.
Shape tilepick_shape(Rng& rng) {
  Shape s;
  s.nlhs = pick(rng, 0, 1);
  const int h = 1 + extent(rng, 16, 200), w = 1 + extent(rng, 16, 200);
  const int hb = pick(rng, 1, std::min(h, 5)), wb = pick(rng, 1, std::min(w, 5));
  const std::size_t n = static_cast<std::size_t>(extent(rng, 30, 1000));
  std::vector<double> r(n), c(n);
  for (std::size_t k = 0; k < n; ++k) {
    r[k] = pick(rng, 0, h - hb + (pick(rng, 0, 300) == 0));
    c[k] = pick(rng, 0, w - wb);
  }
  s.inputs.push_back(zeros({static_cast<std::size_t>(h), static_cast<std::size_t>(w)}));
  s.inputs.push_back(Array::row(r));
  s.inputs.push_back(Array::row(c));
  s.inputs.push_back(pick(rng, 0, 1) == 0 ? Array::scalar(hb)
                                          : Array::row({double(hb), double(wb)}));
  return s;
}

std::size_t allocations(const mexcall::Module& module, const Shape& s) {
  std::vector<const mxArray*> raw;
  for (const Array& a : s.inputs) raw.push_back(a.get());
  g_allocations = 0;
  { const mexcall::Result r = module.call(s.nlhs, raw); }
  return g_allocations.load();
}

struct ModuleCase {
  const char* name;
  Shape (*shape)(Rng&);
};

void PrintTo(const ModuleCase& c, std::ostream* os) {
  *os << c.name;
}

class NoLeakNoGrowth : public ::testing::TestWithParam<ModuleCase> {
 protected:
  static void SetUpTestSuite() { __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free); }
};

TEST_P(NoLeakNoGrowth, HundredThousandCalls) {
  const ModuleCase& c = GetParam();
  const mexcall::Module module(PATCHMEX_MATLAB_DIR, c.name);
  Rng rng(20261221);
  // Most candidates any earlier call put in each list.
  std::vector<std::int64_t> most(256, 0);
  int growths = 0;
  for (int k = 0; k < 100000; ++k) {
    const Shape s = c.shape(rng);
    const std::size_t first = allocations(module, s);
    const std::size_t again = allocations(module, s);
    ASSERT_GE(first, again) << "call " << k;
    const std::size_t own = first - again;
    const auto lists = most.begin() + s.lists;
    // A list grows only for more candidates than it held in any earlier call...
    const bool more =
        std::any_of(most.begin(), lists, [&](std::int64_t m) { return s.candidates > m; });
    if (own > 0) {
      ASSERT_TRUE(more) << "call " << k << " allocated " << own << " times for " << s.lists
                        << " lists of " << s.candidates;
      ++growths;
    }
    // ...and must grow past any doubled capacity, which shows that the count
    // sees it at all.
    const bool doubled = std::any_of(most.begin(), lists, [&](std::int64_t m) {
      return s.candidates > 0 && s.candidates >= 2 * m;
    });
    if (doubled)
      ASSERT_GT(own, 0u) << "call " << k << ": " << s.lists << " lists of " << s.candidates;
    for (auto m = most.begin(); m != lists; ++m) *m = std::max(*m, s.candidates);
  }
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  const auto used = std::find(most.begin(), most.end(), 0);
  std::printf(
      "%s: %d of 100000 calls allocated storage of their own; %d lists, most candidates "
      "%lld\n",
      c.name, growths, static_cast<int>(used - most.begin()), static_cast<long long>(most[0]));
}

INSTANTIATE_TEST_SUITE_P(Modules, NoLeakNoGrowth,
                         ::testing::Values(ModuleCase{"simscan", simscan_shape},
                                           ModuleCase{"stackrank", stackrank_shape},
                                           ModuleCase{"tilestrip", tilestrip_shape},
                                           ModuleCase{"vecshift", vecshift_shape},
                                           ModuleCase{"tilemerge", tilemerge_shape},
                                           ModuleCase{"tileadd", tileadd_shape},
                                           ModuleCase{"simgroup", simgroup_shape},
                                           ModuleCase{"tilepick", tilepick_shape}),
                         [](const ::testing::TestParamInfo<ModuleCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
