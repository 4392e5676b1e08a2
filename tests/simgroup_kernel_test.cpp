// The simgroup kernel on plain buffers: the plain path against the literal
// distances, every other path against the plain one, bit for bit; every
// thread count the same bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <new>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "simgroup/simgroup.h"
#include "tests/kernel_test.h"
#include "tests/reference.h"

namespace {

using kerneltest::bits;
using kerneltest::Data;
using kerneltest::Values;

constexpr std::uint64_t kStoredNaN = 0xFFF8000000000000u;

// An image and radii; every block position of it is a reference, so the
// windows take every shape the borders cut: row-offset counts from
// min(rho_r + 1, h_x - h_blk + 1) to min(2 rho_r + 1, h_x - h_blk + 1), the
// columns likewise. The AVX2 scoring takes 4 row offsets per register and
// 8, 4 or 1 column offsets at once.
struct Size {
  int h_x, w_x, h_blk, w_blk, rho_r, rho_c, n2;
  friend std::string name_of(const Size& z) {
    return "X" + std::to_string(z.h_x) + "x" + std::to_string(z.w_x) + "Block" +
           std::to_string(z.h_blk) + "x" + std::to_string(z.w_blk) + "Radius" +
           std::to_string(z.rho_r) + "x" + std::to_string(z.rho_c) + "N2Is" + std::to_string(z.n2);
  }
  friend void PrintTo(const Size& z, std::ostream* os) { *os << name_of(z); }
};

using Case = std::tuple<Size, Data>;

std::string case_name(const ::testing::TestParamInfo<Case>& info) {
  return name_of(std::get<0>(info.param)) + kerneltest::name(std::get<1>(info.param));
}

// The window of a reference as its definition reads: block positions
// max(0, r - rho) .. min(h_x - h_blk, r + rho), the columns likewise.
struct Window {
  int r0, r1, c0, c1;
  int rows() const { return r1 - r0 + 1; }
  int cols() const { return c1 - c0 + 1; }
};

Window window_at(const Size& z, int r, int c) {
  return {std::max(0, r - z.rho_r), std::min(z.h_x - z.h_blk, r + z.rho_r),
          std::max(0, c - z.rho_c), std::min(z.w_x - z.w_blk, c + z.rho_c)};
}

// A marker no output holds: not an integer, not the stored NaN.
double marker() {
  return kerneltest::nan_bits(false, false, 0x5a5a5);
}

struct Outputs {
  Values R, C, D;
};

// An image, its references, and the kernel run on them.
struct Grouping {
  Size z;
  Values X, r, c;
  int n = 0;

  Grouping(const Size& size, Data data, unsigned seed = 7) : z(size) {
    X = kerneltest::values(static_cast<std::size_t>(z.h_x) * z.w_x, data, seed);
    int fewest = z.n2;
    for (int cc = 0; cc + z.w_blk <= z.w_x; ++cc)
      for (int rr = 0; rr + z.h_blk <= z.h_x; ++rr) {
        r.push_back(rr);
        c.push_back(cc);
        const Window w = window_at(z, rr, cc);
        fewest = std::min(fewest, w.rows() * w.cols());
      }
    n = fewest;
  }

  std::int64_t G() const { return static_cast<std::int64_t>(r.size()); }

  Outputs run(dispatch::Path path, std::int32_t threads, bool all = true,
              std::int32_t* started = nullptr) const {
    simgroup::scoring_path = path;
    const std::size_t size = static_cast<std::size_t>(n) * r.size();
    Outputs o{Values(size, marker()), Values(all ? size : 0, marker()),
              Values(all ? size : 0, marker())};
    const std::int32_t s = simgroup::group_matching(
        X.data(), z.h_x, z.w_x, z.h_blk, z.w_blk, z.rho_r, z.rho_c, r.data(), c.data(), G(), n,
        o.R.data(), all ? o.C.data() : nullptr, all ? o.D.data() : nullptr, threads);
    if (started != nullptr) *started = s;
    simgroup::scoring_path = dispatch::chosen();
    return o;
  }

  // Reference g's block and its window, copied out of X.
  Values block(std::size_t g) const { return slice(int(r[g]), int(c[g]), z.h_blk, z.w_blk); }
  Values slice(int i0, int j0, int h, int w) const {
    return reference::sub_array(X.data(), z.h_x, i0, j0, h, w);
  }
};

class SimgroupKernel : public ::testing::TestWithParam<Case> {};

// Each column: n distinct positions of the reference's window, each with its
// literal distance (every NaN the stored one); without NaN, the n smallest
// distances in increasing order.
TEST_P(SimgroupKernel, PlainPathGivesTheLiteralDistances) {
  const Grouping s(std::get<0>(GetParam()), std::get<1>(GetParam()));
  const Outputs o = s.run(dispatch::Path::plain, 1);
  const std::size_t n = static_cast<std::size_t>(s.n);
  for (std::size_t g = 0; g < s.r.size(); ++g) {
    const Window w = window_at(s.z, int(s.r[g]), int(s.c[g]));
    const int h_win = w.rows() + s.z.h_blk - 1, w_win = w.cols() + s.z.w_blk - 1;
    const Values ref = s.block(g), win = s.slice(w.r0, w.c0, h_win, w_win);
    const std::vector<float> d =
        reference::window_distances(ref.data(), s.z.h_blk, s.z.w_blk, win.data(), h_win, w_win);
    std::set<int> chosen;
    bool nan = false;
    for (std::size_t k = 0; k < n; ++k) {
      const double R = o.R[g * n + k], C = o.C[g * n + k];
      ASSERT_TRUE(R >= w.r0 && R <= w.r1 && C >= w.c0 && C <= w.c1 && R == std::floor(R) &&
                  C == std::floor(C))
          << "reference " << g << ", match " << k << ": (" << R << ", " << C << ")";
      const int p = (int(R) - w.r0) * w.cols() + (int(C) - w.c0);  // scan order
      EXPECT_TRUE(chosen.insert(p).second) << "reference " << g << " repeats a position";
      EXPECT_EQ(bits({o.D[g * n + k]}),
                bits({reference::stored_distance(d[static_cast<std::size_t>(p)])}))
          << "reference " << g << ", match " << k;
      nan |= d[static_cast<std::size_t>(p)] != d[static_cast<std::size_t>(p)];
    }
    if (nan) continue;
    for (std::size_t k = 1; k < n; ++k) EXPECT_LE(o.D[g * n + k - 1], o.D[g * n + k]) << g;
    for (std::size_t p = 0; p < d.size(); ++p)
      if (chosen.count(static_cast<int>(p)) == 0) {
        EXPECT_FALSE(static_cast<double>(d[p]) < o.D[g * n + n - 1]) << "reference " << g;
      }
  }
}

TEST_P(SimgroupKernel, EveryPathGivesThePlainOutputs) {
  const Grouping s(std::get<0>(GetParam()), std::get<1>(GetParam()));
  const Outputs plain = s.run(dispatch::Path::plain, 1);
  for (dispatch::Path p : kerneltest::fast_paths()) {
    const Outputs o = s.run(p, 3);
    EXPECT_EQ(bits(o.R), bits(plain.R)) << dispatch::name(p);
    EXPECT_EQ(bits(o.C), bits(plain.C)) << dispatch::name(p);
    EXPECT_EQ(bits(o.D), bits(plain.D)) << dispatch::name(p);
  }
}

// C and D need not be computed: R is the same without them.
TEST_P(SimgroupKernel, RowsAloneAreTheSame) {
  const Grouping s(std::get<0>(GetParam()), std::get<1>(GetParam()));
  for (dispatch::Path p : kerneltest::every_path())
    EXPECT_EQ(bits(s.run(p, 2, false).R), bits(s.run(p, 2).R)) << dispatch::name(p);
}

// Every NaN distance is stored as FFF8000000000000, on every path.
TEST_P(SimgroupKernel, EveryNaNIsTheStoredOne) {
  const Grouping s(std::get<0>(GetParam()), std::get<1>(GetParam()));
  for (dispatch::Path p : kerneltest::every_path()) {
    std::size_t wrong = 0;
    for (std::uint64_t b : bits(s.run(p, 2).D))
      wrong += (b & 0x7FF0000000000000u) == 0x7FF0000000000000u && (b & 0x000FFFFFFFFFFFFFu) != 0 &&
               b != kStoredNaN;
    EXPECT_EQ(wrong, 0u) << dispatch::name(p);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, SimgroupKernel,
    ::testing::Combine(
        ::testing::Values(Size{12, 14, 3, 2, 4, 5, 8},      // rows 5..9, columns 6..11
                          Size{9, 9, 1, 1, 0, 0, 3},        // one offset: n = 1
                          Size{10, 17, 2, 3, 1, 6, 6},      // rows 2, 3; columns 7..13
                          Size{14, 8, 4, 4, 2, 3, 12},      // rows 3..5; columns 4, 5
                          Size{20, 20, 5, 5, 3, 7, 200},    // rows 4..7; columns 8..15; clamped
                          Size{8, 30, 8, 1, 4, 9, 10},      // one row offset; columns 10..19
                          Size{6, 6, 6, 6, 2, 2, 4},        // the block as large as X
                          Size{1, 40, 1, 4, 0, 12, 13},     // columns 13..25
                          Size{33, 3, 2, 3, 16, 0, 17},     // rows 17..32, one column
                          Size{11, 13, 2, 2, 30, 30, 500},  // every window the whole image
                          // X's columns 4 KiB apart: windows scored down each column, 16
                          // row offsets at a time, then the rest by 4.
                          Size{512, 10, 8, 4, 12, 3, 9},  // rows 13..25
                          Size{1024, 6, 3, 3, 20, 1, 5},  // rows 21..41
                          // A reference of more than 4096 elements, read in place.
                          Size{70, 66, 65, 64, 2, 1, 4}),
        ::testing::Values(Data::random, Data::ties, Data::special)),
    case_name);

// The first and the last offset of a window hold exact copies of the
// reference block; every other position differs from it. So these three
// (the reference itself, the first and the last) are the three matches at
// distance 0, in an order the ranking gives, on every path.
TEST(SimgroupKernelWindow, FirstAndLastOffsetsAreScored) {
  for (const Size& z :
       {Size{15, 19, 3, 2, 4, 5, 3}, Size{13, 22, 2, 5, 3, 7, 3}, Size{9, 31, 4, 3, 2, 9, 3}}) {
    Grouping s(z, Data::random, 3);
    const int rr = z.h_x / 2 - 1, cc = z.w_x / 2 - 1;
    const Window w = window_at(z, rr, cc);
    const Values ref = s.slice(rr, cc, z.h_blk, z.w_blk);
    for (const std::pair<int, int>& at : {std::pair<int, int>{w.r0, w.c0}, {w.r1, w.c1}})
      for (int j = 0; j < z.w_blk; ++j)
        for (int i = 0; i < z.h_blk; ++i)
          s.X[static_cast<std::size_t>(at.first + i) +
              static_cast<std::size_t>(at.second + j) * z.h_x] =
              ref[static_cast<std::size_t>(i + j * z.h_blk)];
    s.r = {double(rr)};
    s.c = {double(cc)};
    s.n = 3;
    for (dispatch::Path p : kerneltest::every_path()) {
      const Outputs o = s.run(p, 1);
      std::set<std::pair<double, double>> found;
      for (int k = 0; k < 3; ++k) {
        found.insert({o.R[k], o.C[k]});
        EXPECT_EQ(o.D[k], 0.0) << dispatch::name(p);
      }
      EXPECT_EQ(found, (std::set<std::pair<double, double>>{{w.r0, w.c0}, {rr, cc}, {w.r1, w.c1}}))
          << dispatch::name(p);
    }
  }
}

// Each column is one worker's alone: any number of workers gives the same
// bits, and as many take part as asked for, up to one per reference and 256.
// (Calls of many threads are few: valgrind runs them slowly.)
TEST(SimgroupKernelThreads, EveryCountGivesTheSameBits) {
  for (Data data : {Data::random, Data::ties}) {
    const Grouping s(Size{30, 28, 3, 4, 3, 5, 12}, data);
    const Outputs one = s.run(dispatch::chosen(), 1);
    std::vector<std::int32_t> counts = {2, 3, 4, 5, 6, 7, 8, 9, 17};
    if (data == Data::ties) counts.push_back(2147483647);  // 256 workers
    for (std::int32_t t : counts) {
      std::int32_t started = 0;
      const Outputs o = s.run(dispatch::chosen(), t, true, &started);
      EXPECT_EQ(bits(o.R), bits(one.R)) << t << " threads";
      EXPECT_EQ(bits(o.C), bits(one.C)) << t << " threads";
      EXPECT_EQ(bits(o.D), bits(one.D)) << t << " threads";
      EXPECT_LE(started, std::min<std::int64_t>({t, s.G(), 256})) << t << " threads";
      EXPECT_GE(started, 1) << t << " threads";
    }
  }
}

// More workers than references: one each.
TEST(SimgroupKernelThreads, AtMostOneWorkerPerReference) {
  Grouping s(Size{10, 10, 2, 2, 2, 2, 4}, Data::random);
  s.r.resize(5);
  s.c.resize(5);
  for (std::int32_t t : {5, 6, 300}) {
    std::int32_t started = 0;
    s.run(dispatch::chosen(), t, true, &started);
    EXPECT_LE(started, 5) << t;
  }
  std::int32_t started = -1;
  s.r.clear();
  s.c.clear();
  s.run(dispatch::chosen(), 4, true, &started);
  EXPECT_EQ(started, 0);
}

// The lists are kept from call to call: a small call gives the same after a
// large one as before it, with every element written; reserving more, or
// failing to, changes nothing.
TEST(SimgroupKernelLists, ReuseChangesNothing) {
  const Grouping small(Size{9, 8, 2, 2, 1, 2, 4}, Data::ties);
  const Grouping large(Size{40, 40, 3, 3, 40, 40, 900}, Data::ties);
  const Outputs before = small.run(dispatch::Path::plain, 4);
  large.run(dispatch::Path::plain, 9);
  Outputs after = small.run(dispatch::Path::plain, 4);
  EXPECT_EQ(bits(after.R), bits(before.R));
  EXPECT_EQ(bits(after.C), bits(before.C));
  EXPECT_EQ(bits(after.D), bits(before.D));
  simgroup::reserve_lists(256, 5000);
  after = small.run(dispatch::Path::plain, 256);
  EXPECT_EQ(bits(after.D), bits(before.D));
  EXPECT_EQ(bits(after.R), bits(before.R));
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PATCHMEX_SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PATCHMEX_SANITIZED_ALLOCATOR 1
#endif
#endif

// 2^45 candidates (2^48 bytes) fit in no address space: the reservation
// fails with std::bad_alloc and the lists still serve. (Huge: valgrind
// cannot throw from a failed new, and ends the run.)
TEST(SimgroupKernelListsHuge, FailedReservationLeavesThemUsable) {
#ifdef PATCHMEX_SANITIZED_ALLOCATOR
  GTEST_SKIP() << "the sanitizers end the process on an allocation this large";
#else
  const Grouping s(Size{9, 8, 2, 2, 1, 2, 4}, Data::random);
  const Outputs before = s.run(dispatch::Path::plain, 3);
  EXPECT_THROW(simgroup::reserve_lists(3, std::size_t{1} << 45), std::bad_alloc);
  const Outputs after = s.run(dispatch::Path::plain, 3);
  EXPECT_EQ(bits(after.R), bits(before.R));
  EXPECT_EQ(bits(after.D), bits(before.D));
#endif
}

// The windows as the kernel forms them, in 64 bits: radii up to 2^31 - 1 at
// references near the end of extents up to 2^31 - 1.
TEST(SimgroupKernelWindow, WindowsOfLargeRadiiAndExtents) {
  constexpr std::int32_t kMost = 2147483647;
  const simgroup::Window a = simgroup::window_of(kMost, kMost, 1, 1, kMost, kMost, kMost - 1, 0);
  EXPECT_EQ((std::vector<std::int32_t>{a.r0, a.c0, a.h, a.w}),
            (std::vector<std::int32_t>{0, 0, kMost, kMost}));
  const simgroup::Window b = simgroup::window_of(kMost, 100, 3, 7, 5, 0, kMost - 3, 50);
  EXPECT_EQ((std::vector<std::int32_t>{b.r0, b.c0, b.h, b.w}),
            (std::vector<std::int32_t>{kMost - 8, 50, 8, 7}));
  EXPECT_EQ(simgroup::candidates(b, 3, 7), 6);
  EXPECT_EQ(a.elements(), std::int64_t{kMost} * kMost);
}

}  // namespace
