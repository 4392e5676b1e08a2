// 100 000 calls of each module with varying sizes under LeakSanitizer, and the
// growth of the candidate list watched from outside the module: the number of
// allocations the process makes during a call, counted through the sanitizer's
// malloc hook, against the same call repeated at once, which needs no storage
// the first one did not already obtain. The difference is what the module
// itself allocated for that call.
#include <gtest/gtest.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/standin/mexcall.h"

namespace {

using mexcall::Array;
using standin::ClassId;

std::size_t g_allocations = 0;

void on_malloc(const volatile void*, std::size_t) {
  ++g_allocations;
}
void on_free(const volatile void*) {}

// One call: its inputs and how many candidates its scan appends (0 for a call
// that is refused or has no list).
struct Shape {
  int nlhs = 1;
  std::vector<Array> inputs;
  std::int64_t candidates = 0;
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

std::size_t allocations(const mexcall::Module& module, const Shape& s) {
  std::vector<const mxArray*> raw;
  for (const Array& a : s.inputs) raw.push_back(a.get());
  g_allocations = 0;
  { const mexcall::Result r = module.call(s.nlhs, raw); }
  return g_allocations;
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
  std::int64_t most = 0;  // most candidates any earlier call appended
  int growths = 0;
  for (int k = 0; k < 100000; ++k) {
    const Shape s = c.shape(rng);
    const std::size_t first = allocations(module, s);
    const std::size_t again = allocations(module, s);
    ASSERT_GE(first, again) << "call " << k;
    const std::size_t own = first - again;
    // The list grows only for more candidates than any earlier call had...
    if (own > 0) {
      ASSERT_GT(s.candidates, most) << "call " << k << " allocated " << own << " times";
      ++growths;
    }
    // ...and must grow past any doubled capacity, which shows that the count
    // sees it at all.
    if (s.candidates > 0 && s.candidates >= 2 * most)
      ASSERT_GT(own, 0u) << "call " << k << ": " << s.candidates << " after " << most;
    most = std::max(most, s.candidates);
  }
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
  std::printf("%s: %d of 100000 calls allocated storage of their own; most candidates %lld\n",
              c.name, growths, static_cast<long long>(most));
}

INSTANTIATE_TEST_SUITE_P(Modules, NoLeakNoGrowth,
                         ::testing::Values(ModuleCase{"simscan", simscan_shape},
                                           ModuleCase{"stackrank", stackrank_shape},
                                           ModuleCase{"tilestrip", tilestrip_shape},
                                           ModuleCase{"vecshift", vecshift_shape},
                                           ModuleCase{"tilemerge", tilemerge_shape},
                                           ModuleCase{"tileadd", tileadd_shape}),
                         [](const ::testing::TestParamInfo<ModuleCase>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
