// simgroup through the stand-in host, loaded from the shipped simgroup.mexa64,
// against simscan.mexa64 called once per reference on the window sliced out
// of X: every column the same bits, for every number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/huge.h"
#include "tests/kernel_test.h"
#include "tests/module_test.h"
#include "tests/process.h"
#include "tests/reference.h"

namespace {

using namespace moduletest;
using kerneltest::bits;

const std::string kCounts = "r and c must hold one value for each reference.";
const std::string kTooManyReferences = "Too many references.";
const std::string kBadRadius = "Invalid radius.";
const std::string kBadN2 = "N2 must be a whole number of at least 1.";
const std::string kBadThreads = "threads must be a whole number of at least 1.";
const std::string kWindowTooLarge = "Search window too large.";

std::string misfit(int g) {
  return "Reference " + std::to_string(g) + " does not fit in X.";
}

const mexcall::Module& simgroup() {
  static const mexcall::Module& module = load("simgroup");
  return module;
}
const mexcall::Module& simscan() {
  static const mexcall::Module& module = load("simscan");
  return module;
}

// The inputs of one call; blocksize and radius as given (one or two values).
struct Inputs {
  std::size_t h_x, w_x;
  Values X, r, c, blocksize, radius;
  double n2;
  int h_blk() const { return int(blocksize[0]); }
  int w_blk() const { return int(blocksize.back()); }
  int rho_r() const { return int(radius[0]); }
  int rho_c() const { return int(radius.back()); }
};

struct Matches {
  Values R, C, D;
  std::size_t n = 0;
};

// Reference g's window, as its definition reads, in 64 bits: block positions
// max(0, r - rho) .. min(h_x - h_blk, r + rho), the columns likewise.
struct Window {
  std::int64_t r0, r1, c0, c1;
};

Window window_of(const Inputs& in, std::size_t g) {
  const auto r = static_cast<std::int64_t>(in.r[g]), c = static_cast<std::int64_t>(in.c[g]);
  return {std::max<std::int64_t>(0, r - in.rho_r()),
          std::min<std::int64_t>(std::int64_t(in.h_x) - in.h_blk(), r + in.rho_r()),
          std::max<std::int64_t>(0, c - in.rho_c()),
          std::min<std::int64_t>(std::int64_t(in.w_x) - in.w_blk(), c + in.rho_c())};
}

// A part of X as an array of its own: h x w from (i0, j0).
Values slice(const Inputs& in, std::int64_t i0, std::int64_t j0, std::int64_t h, std::int64_t w) {
  return reference::sub_array(in.X.data(), std::int64_t(in.h_x), i0, j0, h, w);
}

// The oracle: n = min(N2, the fewest candidates of any window), then for
// each reference simscan's call on its block and its window with n; R and C
// its offsets plus the window's origin, D the literal distance there.
Matches by_simscan(const Inputs& in) {
  Matches m;
  std::int64_t n = static_cast<std::int64_t>(in.n2);
  for (std::size_t g = 0; g < in.r.size(); ++g) {
    const Window w = window_of(in, g);
    n = std::min(n, (w.r1 - w.r0 + 1) * (w.c1 - w.c0 + 1));
  }
  m.n = static_cast<std::size_t>(n);
  const int h_blk = in.h_blk(), w_blk = in.w_blk();
  for (std::size_t g = 0; g < in.r.size(); ++g) {
    const Window w = window_of(in, g);
    const std::int64_t h_win = w.r1 - w.r0 + h_blk, w_win = w.c1 - w.c0 + w_blk;
    const Values ref = slice(in, std::int64_t(in.r[g]), std::int64_t(in.c[g]), h_blk, w_blk);
    const Values win = slice(in, w.r0, w.c0, h_win, w_win);
    const Array ref_a = Array::matrix(std::size_t(h_blk), std::size_t(w_blk), ref);
    const Array win_a = Array::matrix(std::size_t(h_win), std::size_t(w_win), win);
    const Array count = Array::scalar(double(n)), tau = Array::scalar(0);
    const mexcall::Result s = simscan().call(3, {&ref_a, &win_a, &count, &tau});
    EXPECT_TRUE(s.ok) << s.error;
    if (!s.ok) return m;
    const Values idx_r = s.outputs[1].values(), idx_c = s.outputs[2].values();
    EXPECT_EQ(idx_r.size(), m.n) << "reference " << g;
    const std::vector<float> d =
        reference::window_distances(ref.data(), h_blk, w_blk, win.data(), int(h_win), int(w_win));
    const std::int64_t across = w_win - w_blk + 1;
    for (std::size_t k = 0; k < idx_r.size(); ++k) {
      m.R.push_back(double(w.r0) + idx_r[k]);
      m.C.push_back(double(w.c0) + idx_c[k]);
      m.D.push_back(reference::stored_distance(
          d[static_cast<std::size_t>(std::int64_t(idx_r[k]) * across + std::int64_t(idx_c[k]))]));
    }
  }
  return m;
}

// How r and c are shaped: any shape with G elements is read in storage order.
enum class Shape { row, column, matrix, mixed };

std::pair<Dims, Dims> shapes(Shape s, std::size_t G) {
  switch (s) {
    case Shape::row:
      return {{1, G}, {1, G}};
    case Shape::column:
      return {{G, 1}, {G, 1}};
    case Shape::matrix: {
      std::size_t k = 1;
      for (std::size_t d = 2; d * d <= G; ++d)
        if (G % d == 0) k = d;
      return {{k, G / k}, {k, G / k}};
    }
    case Shape::mixed:
      return {{1, 1, G}, {G, 1}};
  }
  return {};
}

// A simgroup call on the inputs, with `threads` as the seventh input when
// it is not 0.
mexcall::Result group(const Inputs& in, int nlhs, double threads = 0, Shape shape = Shape::row) {
  const auto [dr, dc] = shapes(shape, in.r.size());
  const Array x = Array::matrix(in.h_x, in.w_x, in.X), r = Array::doubles(dr, in.r),
              c = Array::doubles(dc, in.c), blk = Array::row(in.blocksize),
              rad = Array::row(in.radius), n2 = Array::scalar(in.n2), t = Array::scalar(threads);
  if (threads == 0) return simgroup().call(nlhs, {&x, &r, &c, &blk, &rad, &n2});
  return simgroup().call(nlhs, {&x, &r, &c, &blk, &rad, &n2, &t});
}

Matches outputs_of(const mexcall::Result& r) {
  Matches m;
  EXPECT_TRUE(r.ok) << r.error;
  if (!r.ok) return m;
  m.R = r.outputs[0].values();
  m.n = r.outputs[0].dims()[0];
  if (r.outputs.size() > 1) m.C = r.outputs[1].values();
  if (r.outputs.size() > 2) m.D = r.outputs[2].values();
  return m;
}

// Every element of R, C and D with the oracle's bits.
void expect_same(const Matches& got, const Matches& want, const std::string& what) {
  EXPECT_EQ(got.n, want.n) << what;
  EXPECT_EQ(bits(got.R), bits(want.R)) << what;
  EXPECT_EQ(bits(got.C), bits(want.C)) << what;
  EXPECT_EQ(bits(got.D), bits(want.D)) << what;
}

// Images

enum class Pixels { random, small_integers, constant_areas, repeated_rows, constant, special };

Values pixels(Pixels kind, std::size_t h, std::size_t w, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> value(0.0, 255.0);
  Values x(h * w);
  switch (kind) {
    case Pixels::random:
      for (double& v : x) v = value(rng);
      break;
    case Pixels::small_integers:
      for (double& v : x) v = double(rng() % 3);
      break;
    case Pixels::constant_areas:  // tiles of 3 x 4 equal values
      for (std::size_t j = 0; j < w; ++j)
        for (std::size_t i = 0; i < h; ++i) x[i + j * h] = double((i / 3 + 2 * (j / 4)) % 3);
      break;
    case Pixels::repeated_rows: {  // two random rows, alternating
      Values rows(2 * w);
      for (double& v : rows) v = value(rng);
      for (std::size_t j = 0; j < w; ++j)
        for (std::size_t i = 0; i < h; ++i) x[i + j * h] = rows[(i % 2) + 2 * j];
      break;
    }
    case Pixels::constant:
      std::fill(x.begin(), x.end(), 4.0);
      break;
    case Pixels::special:  // NaN payloads, signed zeros, infinities, 1e300
      x = kerneltest::nan_mix(h * w, seed);
      break;
  }
  return x;
}

// Which references: every block position; the corners, the middles of the
// borders and the centre, some repeated, one at (-0, -0); or random ones
// with repeats.
enum class Refs { every, borders, scattered };

void place(Inputs& in, Refs refs) {
  const int rmax = int(in.h_x) - in.h_blk(), cmax = int(in.w_x) - in.w_blk();
  switch (refs) {
    case Refs::every:
      for (int c = 0; c <= cmax; ++c)
        for (int r = 0; r <= rmax; ++r) {
          in.r.push_back(r);
          in.c.push_back(c);
        }
      break;
    case Refs::borders:
      in.r = {-0.0,
              double(rmax),
              0,
              double(rmax),
              double(rmax / 2),
              0,
              double(rmax),
              double(rmax / 2),
              double(rmax / 2),
              0,
              double(rmax)};
      in.c = {-0.0,
              0,
              double(cmax),
              double(cmax),
              0,
              double(cmax / 2),
              double(cmax / 2),
              double(cmax),
              double(cmax / 2),
              0,
              double(cmax)};
      break;
    case Refs::scattered: {
      std::mt19937 rng(77);
      for (int k = 0; k < 25; ++k) {
        in.r.push_back(double(int(rng() % unsigned(rmax + 1))));
        in.c.push_back(double(int(rng() % unsigned(cmax + 1))));
      }
      for (std::size_t k : {5, 11, 24}) {
        in.r[k] = in.r[k - 5];
        in.c[k] = in.c[k - 5];
      }
      break;
    }
  }
}

struct Case {
  const char* name;
  Pixels kind;
  std::size_t h_x, w_x;
  Values blocksize, radius;
  double n2;
  Refs refs;
  Shape shape;
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

  Inputs inputs() const {
    Inputs in{h_x, w_x, pixels(kind, h_x, w_x, 11), {}, {}, blocksize, radius, n2};
    place(in, refs);
    return in;
  }
};
std::string name_of(const Case& c) {
  return c.name;
}

const Case kCases[] = {
    {"RandomEveryPosition", Pixels::random, 16, 13, {3, 2}, {2, 3}, 8, Refs::every, Shape::row},
    {"RandomScattered", Pixels::random, 20, 18, {4}, {3}, 16, Refs::scattered, Shape::column},
    {"SmallIntegersClampedAtTheCorners",
     Pixels::small_integers,
     12,
     12,
     {2},
     {2},
     25,
     Refs::borders,
     Shape::matrix},
    {"ConstantAreas", Pixels::constant_areas, 14, 10, {3, 2}, {1, 4}, 5, Refs::every, Shape::mixed},
    {"RepeatedRows", Pixels::repeated_rows, 10, 15, {2, 3}, {3}, 12, Refs::every, Shape::row},
    {"SpecialValues", Pixels::special, 9, 11, {2, 3}, {2}, 6, Refs::every, Shape::row},
    {"SpecialValuesScattered",
     Pixels::special,
     17,
     14,
     {3},
     {4, 2},
     10,
     Refs::scattered,
     Shape::matrix},
    // All distances 0: the order is the heap's for n, not for N2.
    {"ConstantClampedAtTheCorners",
     Pixels::constant,
     8,
     8,
     {2},
     {2},
     20,
     Refs::borders,
     Shape::row},
    {"RadiusZero", Pixels::random, 7, 6, {2}, {0}, 4, Refs::every, Shape::column},
    {"RadiusBeyondTheImage",
     Pixels::small_integers,
     8,
     9,
     {3},
     {100},
     1000,
     Refs::borders,
     Shape::row},
    {"LargestRadiusAndN2",
     Pixels::small_integers,
     6,
     7,
     {2},
     {2147483647},
     2147483647,
     Refs::every,
     Shape::row},
    {"RowRadiusOnly", Pixels::random, 12, 10, {2, 2}, {5, 0}, 6, Refs::every, Shape::row},
    {"ColumnRadiusOnly", Pixels::random, 9, 16, {3, 1}, {0, 4}, 7, Refs::every, Shape::column},
    {"OneByOneBlocks", Pixels::small_integers, 6, 7, {1}, {2}, 9, Refs::every, Shape::row},
    {"BlockAsLargeAsX", Pixels::random, 5, 4, {5, 4}, {3}, 3, Refs::every, Shape::row},
    {"WideBlocks", Pixels::random, 7, 12, {1, 4}, {2, 3}, 5, Refs::every, Shape::row},
    {"TallBlocks", Pixels::special, 12, 5, {4, 1}, {3, 1}, 4, Refs::every, Shape::mixed},
    {"OneRowImage", Pixels::random, 1, 20, {1, 3}, {4}, 5, Refs::every, Shape::row},
    {"OneColumnImage",
     Pixels::small_integers,
     20,
     1,
     {3, 1},
     {4, 7},
     5,
     Refs::every,
     Shape::column},
    {"OneElementImage", Pixels::random, 1, 1, {1}, {0}, 1, Refs::every, Shape::row},
};

class OverCases : public ::testing::TestWithParam<Case> {};

// Every output element written (the host's new arrays hold no zeros here),
// with two threads and with the default count.
TEST_P(OverCases, MatchesALoopOfSimscanCalls) {
  const Case& cs = GetParam();
  const Inputs in = cs.inputs();
  const Matches want = by_simscan(in);
  ASSERT_GT(want.n, 0u);
  standin::set_new_data(standin::NewData::Marked);
  const mexcall::Result two = group(in, 3, 2, cs.shape), fallback = group(in, 3, 0, cs.shape);
  standin::set_new_data(standin::NewData::Zeros);
  ASSERT_TRUE(two.ok && fallback.ok) << two.error << fallback.error;
  expect_same(outputs_of(two), want, "2 threads");
  expect_same(outputs_of(fallback), want, "the default threads");
  EXPECT_EQ(two.outputs[0].dims(), (Dims{want.n, in.r.size()}));
}

INSTANTIATE_TEST_SUITE_P(Cases, OverCases, ::testing::ValuesIn(kCases), ByName());

// Images for the thread counts: references on a grid of step 2 (342 of
// them, more than the 256 workers a call takes) or 6 (42).
Inputs grid_inputs(Pixels kind, int step) {
  Inputs in{40, 37, pixels(kind, 40, 37, 5), {}, {}, {4, 3}, {5, 4}, 10};
  for (int c = 0; c + 3 <= 37; c += step)
    for (int r = 0; r + 4 <= 40; r += step) {
      in.r.push_back(r);
      in.c.push_back(c);
    }
  return in;
}

std::string threads_name(double t) {
  return t == 0 ? "the default threads" : std::to_string(std::int64_t(t)) + " threads";
}

// Each column is one worker's alone: every thread count gives the same
// bits, also more than G (one worker each) and more than 256 (256 then).
// (Calls of many threads are few: valgrind runs them slowly.)
TEST(SimgroupThreads, EveryCountGivesTheSameBits) {
  for (Pixels kind : {Pixels::random, Pixels::small_integers}) {
    const Inputs in = grid_inputs(kind, 2);
    const Matches one = outputs_of(group(in, 3, 1));
    expect_same(one, by_simscan(in), "1 thread");
    for (double t : {2.0, 3.0, 7.0, 0.0})
      expect_same(outputs_of(group(in, 3, t)), one, threads_name(t));
    const Inputs few = grid_inputs(kind, 6);
    const Matches alone = outputs_of(group(few, 3, 1));
    for (double t : {double(few.r.size() + 1), 300.0, 2147483647.0})
      expect_same(outputs_of(group(few, 3, t)), alone, threads_name(t) + ", 42 references");
  }
  const Inputs in = grid_inputs(Pixels::small_integers, 2);
  expect_same(outputs_of(group(in, 3, 300)), outputs_of(group(in, 3, 1)), threads_name(300));
}

// Any value of PATCHMEX_THREADS: a count, or the processors when it holds
// none; never a crash or a hang, always the same bits.
TEST(SimgroupThreads, AnyEnvironmentValueGivesTheSameBits) {
  const Inputs in = grid_inputs(Pixels::small_integers, 6);
  const Matches one = outputs_of(group(in, 3, 1));
  for (const char* value :
       {"0", "-1", "NaN", "Inf", "1.5", "1e30", "abc", "", "4", " 2 ", "300", "0x10"}) {
    const process::ScopedVariable set("PATCHMEX_THREADS", value);
    expect_same(outputs_of(group(in, 3)), one, std::string("PATCHMEX_THREADS=\"") + value + "\"");
  }
  // The seventh input takes precedence.
  const process::ScopedVariable set("PATCHMEX_THREADS", "abc");
  expect_same(outputs_of(group(in, 3, 5)), one, "5 threads, PATCHMEX_THREADS=abc");
}

// Every thread a call starts has ended when it returns. Counted after a
// first call with threads, at which a runtime (ThreadSanitizer's) may start
// one of its own.
TEST(SimgroupThreads, NoThreadOutlivesTheCall) {
  const Inputs in = grid_inputs(Pixels::random, 6);
  ASSERT_TRUE(group(in, 1, 2).ok);
  const int before = process::thread_count();
  if (before < 0) GTEST_SKIP() << "the threads of the process cannot be counted here";
  for (double t : {2.0, 17.0, 300.0}) {
    ASSERT_TRUE(group(in, 1, t).ok);
    EXPECT_EQ(process::thread_count_settled(before), before) << threads_name(t);
  }
}

// The worked example of the help: simscan's result for the block in the
// whole of X.
TEST(Simgroup, WorkedExample) {
  const Array x = Array::matrix(3, 4, {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12});
  const Array one = Array::scalar(1), two = Array::scalar(2), three = Array::scalar(3);
  const mexcall::Result r = simgroup().call(3, {&x, &one, &one, &two, &one, &three});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.outputs[0].values(), (Values{1, 1, 1}));
  EXPECT_EQ(r.outputs[1].values(), (Values{1, 2, 0}));
  EXPECT_EQ(r.outputs[2].values(), (Values{0, 1, 1}));
}

// R always fills slot 1, also for nlhs = 0; C and D are created only when
// requested, with the same values as in a full call.
TEST(Simgroup, Slots) {
  Inputs in{6, 7, pixels(Pixels::small_integers, 6, 7, 3), {0, 4, 2}, {0, 5, 3}, {2}, {1}, 4};
  const Matches all = outputs_of(group(in, 3, 2));
  for (int nlhs = 0; nlhs <= 3; ++nlhs) {
    const mexcall::Result r = group(in, nlhs, 2);
    const std::size_t made = static_cast<std::size_t>(std::max(nlhs, 1));
    expect_slots(r, nlhs, made, made);
    EXPECT_EQ(bits(r.outputs[0].values()), bits(all.R)) << nlhs;
    if (nlhs >= 2) {
      EXPECT_EQ(bits(r.outputs[1].values()), bits(all.C)) << nlhs;
    }
  }
}

// No references: outputs of N2 x 0, whatever the shape of the empty r and c.
TEST(Simgroup, NoReferences) {
  const Array x = Array::matrix(3, 4, Values(12, 1.0)), blk = Array::scalar(2),
              rad = Array::scalar(1);
  for (const Dims& d : {Dims{0, 0}, Dims{1, 0}, Dims{0, 3}, Dims{2, 0, 5}}) {
    const Array r = Array::doubles(d, {}), c = Array::doubles(d, {});
    for (double n2 : {1.0, 5.0, 2147483647.0}) {
      const Array n = Array::scalar(n2), t = Array::scalar(3);
      const mexcall::Result res = simgroup().call(3, {&x, &r, &c, &blk, &rad, &n, &t});
      expect_slots(res, 3, 3, 3);
      for (const Array& out : res.outputs)
        EXPECT_EQ(out.dims(), (Dims{std::size_t(n2), 0})) << dims_name(d) << ", N2 " << n2;
    }
  }
}

// The lists the module keeps between calls: a small call after a large one
// gives what it gave before.
TEST(Simgroup, CallsDoNotDependOnEarlierCalls) {
  Inputs small{6, 7, pixels(Pixels::constant, 6, 7, 3), {}, {}, {2}, {1}, 9};
  place(small, Refs::every);
  const Matches before = outputs_of(group(small, 3, 4));
  Inputs large{30, 30, pixels(Pixels::constant, 30, 30, 3), {}, {}, {2}, {40}, 900};
  place(large, Refs::borders);
  ASSERT_TRUE(group(large, 3, 4).ok);
  expect_same(outputs_of(group(small, 3, 4)), before, "after a large call");
  expect_same(before, by_simscan(small), "against simscan");
}

// A reference fits when its offsets are whole numbers >= 0 (-0 is 0) with
// the block inside X, compared exactly; the first that does not is named,
// counted from 1.
TEST(Simgroup, ReferencesThatDoNotFit) {
  const Array x = Array::matrix(5, 6, Values(30, 1.0)), blk = Array::row({2, 3}),
              rad = Array::scalar(1), n2 = Array::scalar(2);
  for (const OffsetFit& f : offset_fits()) {
    const Array r = Array::row(f.r), c = Array::row(f.c);
    if (f.misfit == 0) {
      const mexcall::Result res = simgroup().call(2, {&x, &r, &c, &blk, &rad, &n2});
      ASSERT_TRUE(res.ok) << f.name() << ": " << res.error;
      EXPECT_EQ(res.outputs[0].dims(), (Dims{2, 3})) << f.name();
    } else {
      EXPECT_EQ(moduletest::failure(simgroup(), 2, {&x, &r, &c, &blk, &rad, &n2}), misfit(f.misfit))
          << f.name();
    }
  }
  // Past 9 references the index has more digits.
  Values r(1234, 0.0), c(1234, 0.0);
  r[1233] = 4;
  const Array ra = Array::row(r), ca = Array::row(c);
  EXPECT_EQ(moduletest::failure(simgroup(), 1, {&x, &ra, &ca, &blk, &rad, &n2}), misfit(1234));
}

// Errors: each call fails at one check, and most would fail later ones too,
// which shows the order.
TEST(SimgroupErrors, EveryMessageInItsOrder) {
  const Array x = Array::matrix(6, 7, Values(42, 1.0));
  const Array r = Array::row({0, 2, 4}), c = Array::row({0, 3, 5});
  const Array blk = Array::scalar(2), rad = Array::scalar(1), n2 = Array::scalar(4),
              th = Array::scalar(2);
  const Array cell = Array::of_class(ClassId::Cell, {1, 1});
  const Array st = Array::of_class(ClassId::Struct, {1, 1});
  const Array fn = Array::of_class(ClassId::Function, {1, 1});
  const Array single_x = Array::of_class(ClassId::Single, {6, 7});
  const Array int_x = Array::of_class(ClassId::Int32, {6, 7});
  const Array logical_x = Array::of_class(ClassId::Logical, {6, 7});
  const Array char_x = Array::of_class(ClassId::Char, {6, 7});
  const Array complex_x = Array::complex({6, 7}, Values(42, 1.0), Values(42, 0.0));
  const Array sparse_x = Array::sparse(6, 7, 3);
  const Array cube_x = Array::doubles({6, 7, 2}, Values(84, 1.0));
  const Array empty = Array::matrix(0, 0, {});
  const Array three = Array::row({2, 2, 1}), zero = Array::scalar(0), minus = Array::scalar(-1),
              half = Array::scalar(1.5), nan = Array::scalar(kNaN), inf = Array::scalar(kInf),
              two31 = Array::scalar(2147483648.0), pair = Array::row({1, 2});
  const Array int32 = Array::of_class(ClassId::Int32, {1, 1});
  const Array single = Array::of_class(ClassId::Single, {1, 1});
  const Array yes = logical_true(), a = char_a();
  const Array complex1 = Array::complex({1, 1}, {2}, {0});
  const Array sparse1 = Array::sparse(1, 1, 1);
  const Array blk_rows = Array::row({7, 2}), blk_cols = Array::row({2, 8});
  const Array single_r = Array::of_class(ClassId::Single, {1, 3});
  const Array int_r = Array::of_class(ClassId::Int32, {1, 3});
  const Array logical_r = Array::of_class(ClassId::Logical, {1, 3});
  const Array char_r = Array::of_class(ClassId::Char, {1, 3});
  const Array complex_r = Array::complex({1, 3}, {0, 0, 0}, {0, 0, 1});
  const Array sparse_r = Array::sparse(1, 3, 3);
  const Array cell_r = Array::of_class(ClassId::Cell, {1, 3});
  const Array two_c = Array::row({0, 0}), four_c = Array::row({0, 0, 0, 0});
  const Array rad_minus = Array::row({1, -1}), rad_half = Array::row({0.5, 1}),
              rad_nan = Array::row({1, kNaN}), rad_inf = Array::scalar(kInf);
  const Array far_r = Array::row({0, 5, 0});  // reference 2 one row past

  expect_errors(
      simgroup(),
      {
          {"no inputs", 1, {}, kInputCount},
          {"five inputs", 1, {&x, &r, &c, &blk, &rad}, kInputCount},
          {"eight inputs", 1, {&x, &r, &c, &blk, &rad, &n2, &th, &th}, kInputCount},
          {"five cells, four outputs", 4, {&cell, &cell, &cell, &cell, &cell}, kInputCount},
          {"four outputs", 4, {&x, &r, &c, &blk, &rad, &n2}, kTooManyOutputs},
          {"four outputs, bad X", 4, {&cell, &cell, &cell, &cell, &cell, &cell}, kTooManyOutputs},
          {"single X, bad block size", 1, {&single_x, &r, &c, &cell, &rad, &n2}, kBadMatrixX},
          {"int32 X", 1, {&int_x, &r, &c, &blk, &rad, &n2}, kBadMatrixX},
          {"logical X", 1, {&logical_x, &r, &c, &blk, &rad, &n2}, kBadMatrixX},
          {"char X", 1, {&char_x, &r, &c, &blk, &rad, &n2}, kBadMatrixX},
          {"complex X", 3, {&complex_x, &r, &c, &blk, &rad, &n2}, kBadMatrixX},
          {"sparse X", 1, {&sparse_x, &r, &c, &blk, &rad, &n2}, kBadMatrixX},
          {"3-D X", 1, {&cube_x, &r, &c, &blk, &rad, &n2, &th}, kBadMatrixX},
          {"cell X", 1, {&cell, &r, &c, &blk, &rad, &n2}, kBadMatrixX},
          {"struct X", 1, {&st, &r, &c, &blk, &rad, &n2}, kBadMatrixX},
          {"cell block size, bad r", 1, {&x, &cell, &c, &cell, &rad, &n2}, kBadBlockSize},
          {"three block extents", 1, {&x, &r, &c, &three, &rad, &n2}, kBadBlockSize},
          {"no block extent", 1, {&x, &r, &c, &empty, &rad, &n2}, kBadBlockSize},
          {"block size 0", 1, {&x, &r, &c, &zero, &rad, &n2}, kBadBlockSize},
          {"block size -1", 1, {&x, &r, &c, &minus, &rad, &n2}, kBadBlockSize},
          {"block size 1.5", 1, {&x, &r, &c, &half, &rad, &n2}, kBadBlockSize},
          {"block size NaN", 1, {&x, &r, &c, &nan, &rad, &n2}, kBadBlockSize},
          {"block size Inf", 1, {&x, &r, &c, &inf, &rad, &n2}, kBadBlockSize},
          {"block size 2^31", 1, {&x, &r, &c, &two31, &rad, &n2}, kBadBlockSize},
          {"int32 block size", 1, {&x, &r, &c, &int32, &rad, &n2}, kBadBlockSize},
          {"logical block size", 1, {&x, &r, &c, &yes, &rad, &n2}, kBadBlockSize},
          {"char block size", 1, {&x, &r, &c, &a, &rad, &n2}, kBadBlockSize},
          {"complex block size", 1, {&x, &r, &c, &complex1, &rad, &n2}, kBadBlockSize},
          {"sparse block size", 1, {&x, &r, &c, &sparse1, &rad, &n2}, kBadBlockSize},
          {"block taller than X, bad r",
           1,
           {&x, &cell, &c, &blk_rows, &rad, &n2},
           kBlockSizeTooLarge},
          {"block wider than X", 1, {&x, &r, &c, &blk_cols, &rad, &n2}, kBlockSizeTooLarge},
          {"single r, bad c", 1, {&x, &single_r, &cell, &blk, &rad, &n2}, kBadRows},
          {"int32 r", 1, {&x, &int_r, &c, &blk, &rad, &n2}, kBadRows},
          {"logical r", 1, {&x, &logical_r, &c, &blk, &rad, &n2}, kBadRows},
          {"char r", 1, {&x, &char_r, &c, &blk, &rad, &n2}, kBadRows},
          {"complex r", 1, {&x, &complex_r, &c, &blk, &rad, &n2}, kBadRows},
          {"sparse r", 1, {&x, &sparse_r, &c, &blk, &rad, &n2}, kBadRows},
          {"cell r", 1, {&x, &cell_r, &c, &blk, &rad, &n2}, kBadRows},
          {"function handle r", 1, {&x, &fn, &c, &blk, &rad, &n2}, kBadRows},
          {"single c, two values", 1, {&x, &r, &single_r, &blk, &rad, &n2}, kBadColumns},
          {"int32 c", 1, {&x, &r, &int_r, &blk, &rad, &n2}, kBadColumns},
          {"complex c", 1, {&x, &r, &complex_r, &blk, &rad, &n2}, kBadColumns},
          {"sparse c", 1, {&x, &r, &sparse_r, &blk, &rad, &n2}, kBadColumns},
          {"cell c", 1, {&x, &r, &cell_r, &blk, &rad, &n2}, kBadColumns},
          {"two c for three r, bad radius", 1, {&x, &r, &two_c, &blk, &cell, &n2}, kCounts},
          {"four c for three r", 1, {&x, &r, &four_c, &blk, &rad, &n2}, kCounts},
          {"no c for three r", 1, {&x, &r, &empty, &blk, &rad, &n2}, kCounts},
          {"cell radius, bad N2", 1, {&x, &r, &c, &blk, &cell, &cell}, kBadRadius},
          {"three radii", 1, {&x, &r, &c, &blk, &three, &n2}, kBadRadius},
          {"no radius", 1, {&x, &r, &c, &blk, &empty, &n2}, kBadRadius},
          {"radius -1", 1, {&x, &r, &c, &blk, &rad_minus, &n2}, kBadRadius},
          {"radius 0.5", 1, {&x, &r, &c, &blk, &rad_half, &n2}, kBadRadius},
          {"radius NaN", 1, {&x, &r, &c, &blk, &rad_nan, &n2}, kBadRadius},
          {"radius Inf", 1, {&x, &r, &c, &blk, &rad_inf, &n2}, kBadRadius},
          {"radius 2^31", 1, {&x, &r, &c, &blk, &two31, &n2}, kBadRadius},
          {"int32 radius", 1, {&x, &r, &c, &blk, &int32, &n2}, kBadRadius},
          {"single radius", 1, {&x, &r, &c, &blk, &single, &n2}, kBadRadius},
          {"logical radius", 1, {&x, &r, &c, &blk, &yes, &n2}, kBadRadius},
          {"N2 0, bad threads", 1, {&x, &r, &c, &blk, &rad, &zero, &cell}, kBadN2},
          {"N2 -1", 1, {&x, &r, &c, &blk, &rad, &minus}, kBadN2},
          {"N2 NaN", 1, {&x, &r, &c, &blk, &rad, &nan}, kBadN2},
          {"N2 Inf", 1, {&x, &r, &c, &blk, &rad, &inf}, kBadN2},
          {"N2 1.5", 1, {&x, &r, &c, &blk, &rad, &half}, kBadN2},
          {"N2 2^31", 1, {&x, &r, &c, &blk, &rad, &two31}, kBadN2},
          {"int32 N2", 1, {&x, &r, &c, &blk, &rad, &int32}, kBadN2},
          {"single N2", 1, {&x, &r, &c, &blk, &rad, &single}, kBadN2},
          {"logical N2", 1, {&x, &r, &c, &blk, &rad, &yes}, kBadN2},
          {"char N2", 1, {&x, &r, &c, &blk, &rad, &a}, kBadN2},
          {"cell N2", 1, {&x, &r, &c, &blk, &rad, &cell}, kBadN2},
          {"two N2", 1, {&x, &r, &c, &blk, &rad, &pair}, kBadN2},
          {"empty N2", 1, {&x, &r, &c, &blk, &rad, &empty}, kBadN2},
          {"complex N2", 1, {&x, &r, &c, &blk, &rad, &complex1}, kBadN2},
          {"sparse N2", 1, {&x, &r, &c, &blk, &rad, &sparse1}, kBadN2},
          {"threads 0, a misfit", 1, {&x, &far_r, &c, &blk, &rad, &n2, &zero}, kBadThreads},
          {"threads -1", 1, {&x, &r, &c, &blk, &rad, &n2, &minus}, kBadThreads},
          {"threads NaN", 1, {&x, &r, &c, &blk, &rad, &n2, &nan}, kBadThreads},
          {"threads Inf", 1, {&x, &r, &c, &blk, &rad, &n2, &inf}, kBadThreads},
          {"threads 1.5", 1, {&x, &r, &c, &blk, &rad, &n2, &half}, kBadThreads},
          {"threads 2^31", 1, {&x, &r, &c, &blk, &rad, &n2, &two31}, kBadThreads},
          {"int32 threads", 1, {&x, &r, &c, &blk, &rad, &n2, &int32}, kBadThreads},
          {"logical threads", 1, {&x, &r, &c, &blk, &rad, &n2, &yes}, kBadThreads},
          {"char threads", 1, {&x, &r, &c, &blk, &rad, &n2, &a}, kBadThreads},
          {"cell threads", 1, {&x, &r, &c, &blk, &rad, &n2, &cell}, kBadThreads},
          {"two threads values", 1, {&x, &r, &c, &blk, &rad, &n2, &pair}, kBadThreads},
          {"empty threads", 1, {&x, &r, &c, &blk, &rad, &n2, &empty}, kBadThreads},
          {"reference 2 one row past", 3, {&x, &far_r, &c, &blk, &rad, &n2, &th}, misfit(2)},
          {"reference 2 one row past, default threads",
           0,
           {&x, &far_r, &c, &blk, &rad, &n2},
           misfit(2)},
      });
}

// Arrays the stand-in maps lazily (untouched, they cost no memory), under
// both host behaviours for extents of 2^31 or more: refused before they are
// read, by the module or by a host that refuses such extents.
struct HugeCase {
  const char* name;
  Dims x, r, c;
  Values radius;
  std::size_t wide;  // the first extent of 2^31 or more the entry asks for, or 0
  const std::string& message;
  friend void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }
};

const std::string kOutOfMemory = "out of memory";

const HugeCase kHugeCases[] = {
    {"XRowsTwo31", {kTwo31, 1}, {1, 1}, {1, 1}, {1}, kTwo31, kXTooLarge},
    {"XColumnsTwo32Plus2", {1, kTwo32 + 2}, {1, 1}, {1, 1}, {1}, kTwo32 + 2, kXTooLarge},
    // Counted at full width: 2^31 references, whatever the shape.
    {"ReferencesTwo31InARow", {4, 4}, {1, kTwo31}, {kTwo31, 1}, {1}, 0, kTooManyReferences},
    {"ReferencesTwo31InAMatrix",
     {4, 4},
     {65536, 32768},
     {65536, 32768},
     {1},
     0,
     kTooManyReferences},
    {"ReferenceCountsDifferPast32Bits", {4, 4}, {1, kTwo32 + 1}, {1, 1}, {1}, 0, kCounts},
    // X of 2^31 elements, every extent below 2^31: the whole of X as a window
    // holds 2^31 elements.
    {"SearchWindowOfTwo31Elements",
     {65536, 32768},
     {1, 1},
     {1, 1},
     {65535, 32767},
     0,
     kWindowTooLarge},
};

using SimgroupHugeErrors = HugeTest<HugeCase>;

TEST_P(SimgroupHugeErrors, AreRefused) {
  const HugeCase& cs = huge_case();
  const Array x = huge(cs.x), r = huge(cs.r), c = huge(cs.c), blk = Array::scalar(1),
              rad = Array::row(cs.radius), n2 = Array::scalar(1);
  EXPECT_EQ(moduletest::failure(simgroup(), 3, {&x, &r, &c, &blk, &rad, &n2}),
            expected_refusal(mode(), cs.wide, cs.message));
}

INSTANTIATE_TEST_SUITE_P(Cases, SimgroupHugeErrors, under_both_hosts(kHugeCases), HugeName());

// 65536 x 32768 with 1 x 1 blocks, the row radius 65535 and the column
// radius 16384: the window of column 0 holds 16385 columns (fewer than 2^31
// elements), that of column 16384 all 32768. The fit and the window are
// checked reference by reference, in that order.
using SimgroupHugeWindows = HugeHostTest;

TEST_P(SimgroupHugeWindows, CheckedReferenceByReference) {
  const Array x = huge({65536, 32768}), blk = Array::scalar(1), rad = Array::row({65535, 16384}),
              n2 = Array::scalar(1), zeros = Array::row({0, 0, 0});
  const Array window_second = Array::row({0, 16384, 40000}),
              misfit_second = Array::row({0, 40000, 16384});
  EXPECT_EQ(moduletest::failure(simgroup(), 1, {&x, &zeros, &window_second, &blk, &rad, &n2}),
            kWindowTooLarge);
  EXPECT_EQ(moduletest::failure(simgroup(), 1, {&x, &zeros, &misfit_second, &blk, &rad, &n2}),
            misfit(2));
}

INSTANTIATE_TEST_SUITE_P(Hosts, SimgroupHugeWindows, both_hosts(), HostName());

// R of 2^23 x 2^24 doubles (2^50 bytes) fits in no address space: the host's
// creation fails ("out of memory" from the stand-in), before any worker
// starts; nothing is left behind.
using SimgroupHugeOutputs = HugeHostTest;

TEST_P(SimgroupHugeOutputs, TooLargeToCreate) {
  constexpr std::size_t kN = std::size_t{1} << 23, kG = std::size_t{1} << 24;
  const Array x = huge({1, kN}), r = huge({1, kG}), c = huge({kG, 1}), blk = Array::scalar(1),
              rad = Array::row({0, 2147483647}), n2 = Array::scalar(double(kN)),
              one = Array::scalar(1);
  const int before = process::thread_count();
  EXPECT_EQ(moduletest::failure(simgroup(), 3, {&x, &r, &c, &blk, &rad, &n2, &one}), kOutOfMemory);
  EXPECT_EQ(process::thread_count(), before);
  // The module still serves.
  const Array small = Array::matrix(2, 2, {1, 2, 3, 4}), zero = Array::scalar(0);
  const mexcall::Result ok = simgroup().call(1, {&small, &zero, &zero, &blk, &one, &n2});
  ASSERT_TRUE(ok.ok) << ok.error;
  EXPECT_EQ(ok.outputs[0].values(), (Values{0, 1, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, SimgroupHugeOutputs, both_hosts(), HostName());

// Column 32768 of a 65536 x 32771 X starts at element 2^31: references
// whose blocks and windows start there and beyond are matched in place as
// simscan matches their sliced windows.
using SimgroupHuge = HugeHostTest;

TEST_P(SimgroupHuge, OffsetsPast32Bits) {
  constexpr std::size_t kH = 65536, kW = 32771;
  const Array x = huge({kH, kW});
  double* p = mxGetPr(x.get());
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> value(0.0, 9.0);
  Inputs in{7, 5, Values(35), {2, 4}, {1, 3}, {3, 2}, {2, 1}, 6};
  for (std::size_t j = 0; j < in.w_x; ++j)
    for (std::size_t i = 0; i < in.h_x; ++i)
      in.X[i + j * in.h_x] = p[(kH - in.h_x + i) + (kW - in.w_x + j) * kH] = value(rng);
  const Matches want = by_simscan(in);
  const Values r = {double(kH - in.h_x + 2), double(kH - in.h_x + 4)},
               c = {double(kW - in.w_x + 1), double(kW - in.w_x + 3)};
  const Array ra = Array::row(r), ca = Array::row(c), blk = Array::row(in.blocksize),
              rad = Array::row(in.radius), n2 = Array::scalar(in.n2), t = Array::scalar(2);
  const Matches got = outputs_of(simgroup().call(3, {&x, &ra, &ca, &blk, &rad, &n2, &t}));
  ASSERT_EQ(got.R.size(), want.R.size());
  EXPECT_EQ(got.n, want.n);
  for (std::size_t k = 0; k < want.R.size(); ++k) {
    EXPECT_EQ(got.R[k], want.R[k] + double(kH - in.h_x)) << k;
    EXPECT_EQ(got.C[k], want.C[k] + double(kW - in.w_x)) << k;
  }
  EXPECT_EQ(bits(got.D), bits(want.D));
}

INSTANTIATE_TEST_SUITE_P(Hosts, SimgroupHuge, both_hosts(), HostName());

// An empty X that hides an extent of 2^31 or more is refused.
using SimgroupHiddenWide = WideTest<HiddenMatrix>;

TEST_P(SimgroupHiddenWide, EmptyXIsRefused) {
  const Array x = huge(wide_case().dims), r = Array::matrix(0, 0, {}), blk = Array::scalar(1),
              rad = Array::scalar(0), n2 = Array::scalar(1);
  EXPECT_EQ(moduletest::failure(simgroup(), 1, {&x, &r, &r, &blk, &rad, &n2}),
            expected_refusal(mode(), wide_case().wide, kXTooLarge));
}

INSTANTIATE_TEST_SUITE_P(Cases, SimgroupHiddenWide, under_both_hosts(kHiddenMatrices), HugeName());

}  // namespace
