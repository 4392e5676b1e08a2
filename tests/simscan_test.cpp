// simscan through the stand-in host, loaded from the shipped simscan.mexa64.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/huge.h"
#include "tests/module_test.h"
#include "tests/reference.h"

namespace {

using namespace moduletest;

const mexcall::Module& simscan() {
  static const mexcall::Module& module = load("simscan");
  return module;
}

struct Scan {
  mexcall::Result result;
  const Array& blocks() const { return result.outputs[0]; }
  Values idx_r() const { return result.outputs[1].values(); }
  Values idx_c() const { return result.outputs[2].values(); }
};

Scan scan(const Array& ref, const Array& win, double n2, double tau = 0.0) {
  const Array n = Array::scalar(n2), t = Array::scalar(tau);
  Scan s{simscan().call(3, {&ref, &win, &n, &t})};
  EXPECT_TRUE(s.result.ok) << s.result.error;
  return s;
}

std::string failure(int nlhs, std::initializer_list<const Array*> inputs) {
  return moduletest::failure(simscan(), nlhs, inputs);
}

// Rows 1 2 3 4 / 5 6 7 8 / 9 10 11 12, column-major.
Array window3x4() {
  return Array::matrix(3, 4, {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12});
}
Array ref6_7_10_11() {
  return Array::matrix(2, 2, {6, 10, 7, 11});
}

struct OffsetCase {
  double n2;
  Values idx_r, idx_c;
};

void PrintTo(const OffsetCase& c, std::ostream* os) {
  *os << "N2 = " << c.n2;
}

class WorkedWindow : public ::testing::TestWithParam<OffsetCase> {};

// Distances 25, 16, 9, 1, 0, 1 in entry order; ties at 1 resolved by the heap.
TEST_P(WorkedWindow, OffsetsFollowTheRanking) {
  const OffsetCase& c = GetParam();
  const Scan s = scan(ref6_7_10_11(), window3x4(), c.n2);
  const std::size_t n = c.idx_r.size();
  EXPECT_EQ(s.idx_r(), c.idx_r);
  EXPECT_EQ(s.idx_c(), c.idx_c);
  EXPECT_EQ(s.blocks().dims(), host_dims({2, 2, n}));
  EXPECT_EQ(s.result.outputs[1].dims(), host_dims({1, 1, n}));
  EXPECT_EQ(s.result.outputs[2].dims(), host_dims({1, 1, n}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkedWindow,
                         ::testing::Values(OffsetCase{3, {1, 1, 1}, {1, 2, 0}},
                                           OffsetCase{4, {1, 1, 1, 0}, {1, 0, 2, 2}},
                                           OffsetCase{6, {1, 1, 1, 0, 0, 0}, {1, 2, 0, 2, 1, 0}},
                                           OffsetCase{40, {1, 1, 1, 0, 0, 0}, {1, 2, 0, 2, 1, 0}},
                                           OffsetCase{1, {1}, {1}}, OffsetCase{2.9, {1, 1}, {1, 0}},
                                           OffsetCase{0.7, {}, {}}, OffsetCase{-0.5, {}, {}}));

TEST(Simscan, StackHoldsTheChosenBlocksBestFirst) {
  const Scan s = scan(ref6_7_10_11(), window3x4(), 3);
  // Slices rows 6 7 / 10 11, 7 8 / 11 12, 5 6 / 9 10, column-major.
  EXPECT_EQ(s.blocks().values(), (Values{6, 10, 7, 11, 7, 11, 8, 12, 5, 9, 6, 10}));
}

TEST(Simscan, AllEqualDistancesComeOutInHeapOrder) {
  const Array win = Array::matrix(3, 3, Values(9, 4.0));
  const Array ref = Array::matrix(2, 2, Values(4, 4.0));
  Scan s = scan(ref, win, 4);
  EXPECT_EQ(s.idx_r(), (Values{0, 1, 0, 1}));
  EXPECT_EQ(s.idx_c(), (Values{1, 1, 0, 0}));
  s = scan(ref, win, 1);
  EXPECT_EQ(s.idx_r(), (Values{0}));
  EXPECT_EQ(s.idx_c(), (Values{0}));
  s = scan(ref, win, 2);
  EXPECT_EQ(s.idx_r(), (Values{0, 0}));
  EXPECT_EQ(s.idx_c(), (Values{0, 1}));
}

TEST(Simscan, WindowOfTheBlocksSizeHasOnePosition) {
  const Array win = Array::matrix(2, 3, {1, 2, 3, 4, 5, 6});
  const Array ref = Array::matrix(2, 3, {0, 0, 0, 0, 0, 0});
  const Scan s = scan(ref, win, 5);
  EXPECT_EQ(s.idx_r(), (Values{0}));
  EXPECT_EQ(s.idx_c(), (Values{0}));
  EXPECT_EQ(s.blocks().values(), (Values{1, 2, 3, 4, 5, 6}));
}

class WindowSmallerThanTheBlock : public ::testing::TestWithParam<Dims> {};

TEST_P(WindowSmallerThanTheBlock, GivesNothing) {
  const Dims& d = GetParam();
  const Array win = Array::matrix(d[0], d[1], Values(d[0] * d[1], 1.0));
  const Scan s = scan(ref6_7_10_11(), win, 3);
  EXPECT_EQ(s.blocks().dims(), (Dims{2, 2, 0}));
  EXPECT_EQ(s.result.outputs[1].dims(), (Dims{1, 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Windows, WindowSmallerThanTheBlock,
                         ::testing::Values(Dims{1, 4}, Dims{3, 1}, Dims{0, 0}),
                         [](const ::testing::TestParamInfo<Dims>& p) {
                           return "Window" + dims_name(p.param);
                         });

// The means differ in double precision but round to the same float, so the
// two positions are ordered as equal distances are: entry 0 first.
TEST(Simscan, DistancesAreComparedInSinglePrecision) {
  const Array win = Array::matrix(1, 3, {1.0 + std::ldexp(1.0, -40), 1.0, 5.0});
  const Array ref = Array::scalar(0.0);
  const Scan s = scan(ref, win, 2);
  EXPECT_EQ(s.idx_c(), (Values{0, 1}));
}

// No rows in the block: every distance is 0/0, ordered as four equal ones.
TEST(Simscan, EmptyBlockGivesNaNDistancesInHeapOrder) {
  const Array ref = Array::matrix(1, 0, {});
  const Array win = Array::matrix(2, 1, {3, 4});
  const Scan s = scan(ref, win, 4);
  EXPECT_EQ(s.blocks().dims(), (Dims{1, 0, 4}));
  // Entries (0,0) (0,1) (1,0) (1,1) at positions 0 2 1 3; chosen e1 e3 e0 e2.
  EXPECT_EQ(s.idx_r(), (Values{0, 1, 0, 1}));
  EXPECT_EQ(s.idx_c(), (Values{1, 1, 0, 0}));
}

TEST(Simscan, BestMatchAtTheCornerHasOffsetsZero) {
  const Array win = Array::matrix(3, 3, {7, 1, 1, 1, 1, 1, 1, 1, 1});
  const Scan s = scan(Array::scalar(7), win, 1);
  EXPECT_EQ(s.idx_r(), (Values{0}));
  EXPECT_EQ(s.idx_c(), (Values{0}));
}

TEST(Simscan, TauMatchChangesNothing) {
  const Scan base = scan(ref6_7_10_11(), window3x4(), 6, 0.0);
  for (double tau : {-5.0, 1e300, std::nan(""), std::numeric_limits<double>::infinity()}) {
    const Scan s = scan(ref6_7_10_11(), window3x4(), 6, tau);
    EXPECT_EQ(s.blocks().values(), base.blocks().values());
    EXPECT_EQ(s.idx_r(), base.idx_r());
    EXPECT_EQ(s.idx_c(), base.idx_c());
  }
}

TEST(Simscan, ComplexInputsContributeTheirRealPart) {
  const Array win =
      Array::complex({3, 4}, {1, 5, 9, 2, 6, 10, 3, 7, 11, 4, 8, 12}, Values(12, 50.0));
  const Array ref = Array::complex({2, 2}, {6, 10, 7, 11}, {-9, 9, -9, 9});
  const Scan s = scan(ref, win, 6);
  const Scan real = scan(ref6_7_10_11(), window3x4(), 6);
  EXPECT_EQ(s.idx_r(), real.idx_r());
  EXPECT_EQ(s.idx_c(), real.idx_c());
  EXPECT_EQ(s.blocks().values(), real.blocks().values());
}

TEST(Simscan, LargeCountsSaturateToEveryPosition) {
  for (double n2 : {2147483647.0, 2147483648.0, 1e12, std::numeric_limits<double>::infinity()}) {
    const Scan s = scan(ref6_7_10_11(), window3x4(), n2);
    EXPECT_EQ(s.idx_c(), (Values{1, 2, 0, 2, 1, 0})) << n2;
  }
}

TEST(Simscan, RowAndColumnInputsAreTwoDimensional) {
  const Array win = Array::matrix(1, 5, {4, 3, 9, 3.5, 0});
  const Scan s = scan(Array::row({3, 9}), win, 2);
  EXPECT_EQ(s.idx_c(), (Values{1, 0}));
  const Array col = Array::matrix(5, 1, {4, 3, 9, 3.5, 0});
  const Scan t = scan(Array::matrix(2, 1, {3, 9}), col, 1);
  EXPECT_EQ(t.idx_r(), (Values{1}));
}

TEST(Simscan, OutputSlotsAreStoredOnlyWhenProvided) {
  const Array ref = ref6_7_10_11(), win = window3x4(), n = Array::scalar(2), t = Array::scalar(0);
  for (int nlhs = 0; nlhs <= 3; ++nlhs)
    expect_slots(simscan().call(nlhs, {&ref, &win, &n, &t}), nlhs, 3, 3);
}

// A count or threshold of any numeric class is read as a number (single 2.5
// truncated to 2); char and logical values are refused (SimscanErrors).
TEST(Simscan, NumericCountsAndThresholdsOfEveryClassAreRead) {
  const Array ref = ref6_7_10_11(), win = window3x4(), two = Array::scalar(2);
  for (const Named& n : numeric_twos()) {
    for (const Array* in : {&n.array, &two}) {
      const mexcall::Result r = simscan().call(3, {&ref, &win, in, &n.array});
      ASSERT_TRUE(r.ok) << n.name << ": " << r.error;
      EXPECT_EQ(r.outputs[1].values(), (Values{1, 1})) << n.name;
      EXPECT_EQ(r.outputs[2].values(), (Values{1, 0})) << n.name;
    }
  }
}

// Blocks without columns read no element, and their data pointers are null.
TEST(Simscan, ArraysWithoutElementsAreScannedWithoutData) {
  const Array ref = Array::matrix(15, 0, {}), win = Array::matrix(15, 0, {});
  const Array tau = Array::matrix(15, 0, {});
  for (double n2 : {0.0, 3.0}) {
    const Array n = Array::scalar(n2);
    const mexcall::Result r = simscan().call(3, {&ref, &win, &n, &tau});
    ASSERT_TRUE(r.ok) << r.error;
    const std::size_t count = n2 > 0 ? 1 : 0;
    EXPECT_EQ(r.outputs[0].dims(), host_dims({15, 0, count}));
    EXPECT_EQ(r.outputs[1].values(), Values(count, 0.0));
    EXPECT_EQ(r.outputs[2].values(), Values(count, 0.0));
  }
}

TEST(Simscan, ExtraInputsAreNotExamined) {
  const Array ref = ref6_7_10_11(), win = window3x4(), n = Array::scalar(1), t = Array::scalar(0);
  const Array junk = Array::of_class(ClassId::Char, {4, 4, 4});
  const mexcall::Result r = simscan().call(3, {&ref, &win, &n, &t, &junk});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.outputs[1].values(), (Values{1}));
}

TEST(SimscanErrors, FewerThanFourInputs) {
  const Array ref = ref6_7_10_11(), win = window3x4(), n = Array::scalar(1);
  EXPECT_EQ(failure(1, {}), "Not enough input arguments.");
  EXPECT_EQ(failure(1, {&ref}), "Not enough input arguments.");
  EXPECT_EQ(failure(3, {&ref, &win, &n}), "Not enough input arguments.");
}

TEST(SimscanErrors, MoreThanThreeOutputs) {
  expect_output_count_refusals(simscan(), ref6_7_10_11(), window3x4(), 3);
}

TEST(SimscanErrors, ThreeDimensionalInputs) {
  const Array cube = Array::doubles({2, 2, 2}, Values(8, 0.0));
  const Array single_cube = Array::of_class(ClassId::Single, {2, 2, 2});
  const Array ref = ref6_7_10_11(), win = window3x4(), n = Array::scalar(1), t = Array::scalar(0);
  EXPECT_EQ(failure(1, {&cube, &win, &n, &t}), "only 2D supported.");
  EXPECT_EQ(failure(1, {&ref, &cube, &n, &t}), "only 2D supported.");
  EXPECT_EQ(failure(1, {&cube, &cube, &n, &t}), "only 2D supported.");
  // The dimension test of an input comes before its class test.
  EXPECT_EQ(failure(1, {&single_cube, &win, &n, &t}), "only 2D supported.");
  const Array single = Array::of_class(ClassId::Single, {2, 2});
  EXPECT_EQ(failure(1, {&single, &cube, &n, &t}),
            "ref_blk and search_window must be full double matrices.");
}

TEST(SimscanErrors, InputsThatAreNotFullDoubleMatrices) {
  const Array ref = ref6_7_10_11(), win = window3x4(), n = Array::scalar(1), t = Array::scalar(0);
  const std::string message = "ref_blk and search_window must be full double matrices.";
  for (ClassId cls :
       {ClassId::Single, ClassId::Int32, ClassId::UInt8, ClassId::Logical, ClassId::Char}) {
    const Array bad = Array::of_class(cls, {3, 4});
    EXPECT_EQ(failure(1, {&bad, &win, &n, &t}), message);
    EXPECT_EQ(failure(1, {&ref, &bad, &n, &t}), message);
  }
  const Array sparse = Array::sparse(3, 4, 2);
  EXPECT_EQ(failure(1, {&sparse, &win, &n, &t}), message);
  EXPECT_EQ(failure(1, {&ref, &sparse, &n, &t}), message);
}

TEST(SimscanErrors, CountsAndThresholdsWithoutAUsableValue) {
  expect_count_and_threshold_refusals(simscan(), ref6_7_10_11(), window3x4());
}

// The scoring loops are skipped, not run over 2^18 empty rows at each of
// 2^18 + 1 positions. All distances are NaN, so the ranking keeps its first
// entries in its tie order: e0, e1, e2 for three.
TEST(Simscan, TallBlockWithoutColumnsIsScoredWithoutItsRows) {
  const Array ref(standin::create(ClassId::Double, {262144, 0}));
  const Array win(standin::create(ClassId::Double, {524288, 0}));
  Scan s = scan(ref, win, 1);
  EXPECT_EQ(s.idx_r(), (Values{0}));
  EXPECT_EQ(s.idx_c(), (Values{0}));
  EXPECT_EQ(s.blocks().dims(), (Dims{262144, 0}));
  s = scan(ref, win, 3);
  EXPECT_EQ(s.idx_r(), (Values{0, 1, 2}));
  EXPECT_EQ(s.idx_c(), (Values{0, 0, 0}));
  EXPECT_EQ(s.blocks().dims(), (Dims{262144, 0, 3}));
}

TEST(SimscanErrors, WindowAndBlockWithoutRows) {
  const Array win = Array::matrix(0, 3, {}), n = Array::scalar(1), t = Array::scalar(0);
  const Array ref = Array::matrix(0, 2, {});
  EXPECT_EQ(failure(1, {&ref, &win, &n, &t}),
            "search_window must have at least one row when ref_blk has none.");
  // A block wider than the window has no position to decode.
  const Array wide = Array::matrix(0, 4, {});
  const Scan s = scan(wide, win, 1);
  EXPECT_EQ(s.result.outputs[1].dims(), (Dims{1, 1, 0}));
}

// Arrays of 2^31 elements or extents, each refused before anything is read
// from it: by the module, or by a host that refuses extents past 32 bits.
// A host that truncates them would otherwise give a wrong shape (2^32 + 3
// rows taken as 3), an overflowing extent difference, or 2^31 positions.
struct HugeCase {
  const char* name;
  Dims ref, win;
  std::size_t wide;  // the first extent of 2^31 or more the entry asks for, or 0
  const char* message;
  friend void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }
};

const HugeCase kHugeCases[] = {
    {"RefRowsTwo32Plus3", {kTwo32 + 3, 1}, {3, 4}, kTwo32 + 3, "ref_blk is too large."},
    {"RefColumnsTwo31Plus1", {1, kTwo31 + 1}, {3, 4}, kTwo31 + 1, "ref_blk is too large."},
    {"RefRowsTwo31Plus40", {kTwo31 + 40, 1}, {1, 1}, kTwo31 + 40, "ref_blk is too large."},
    {"WindowRowsTwo32Plus2", {1, 1}, {kTwo32 + 2, 1}, kTwo32 + 2, "search_window is too large."},
    {"WindowRowsTwo31", {1, 1}, {kTwo31, 0}, kTwo31, "search_window is too large."},
    {"WindowOfTwo31Elements", {1, 1}, {65536, 32768}, 0, "search_window is too large."},
    // 2^31 - 1 elements, but a block without rows fits at 2^31 positions.
    {"Two31Positions", {0, 1}, {kTwo31 - 1, 1}, 0, "search_window is too large."},
};

using SimscanHuge = HugeTest<HugeCase>;

TEST_P(SimscanHuge, IsRefused) {
  const HugeCase& c = huge_case();
  const Array ref = huge(c.ref), win = huge(c.win), n = Array::scalar(1), t = Array::scalar(0);
  EXPECT_EQ(failure(3, {&ref, &win, &n, &t}), expected_refusal(mode(), c.wide, c.message));
}

INSTANTIATE_TEST_SUITE_P(Cases, SimscanHuge, under_both_hosts(kHugeCases), HugeName());

// Independent oracle: every distance by the definition, then a full sort.
// Random data has no ties, so the order is fully determined by the distances.
struct Oracle {
  Values idx_r, idx_c, blocks;
};

Oracle brute_force(const Values& ref, int hb, int wb, const Values& win, int hw, int ww, int n2) {
  const std::vector<float> d = reference::window_distances(ref.data(), hb, wb, win.data(), hw, ww);
  std::vector<float> sorted = d;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "tie in data";
  const int across = ww - wb + 1;
  Oracle o;
  for (int p : reference::best(d, n2)) {
    const int i = p / across, j = p % across;
    o.idx_r.push_back(i);
    o.idx_c.push_back(j);
    for (int l = 0; l < wb; ++l)
      for (int k = 0; k < hb; ++k) o.blocks.push_back(win[(i + k) + (j + l) * hw]);
  }
  return o;
}

struct Size {
  int hb, wb, hw, ww, n2;
  friend std::string name_of(const Size& z) {
    return "Block" + std::to_string(z.hb) + "x" + std::to_string(z.wb) + "InWindow" +
           std::to_string(z.hw) + "x" + std::to_string(z.ww) + "N2Is" + std::to_string(z.n2);
  }
  friend void PrintTo(const Size& z, std::ostream* os) { *os << name_of(z); }
};

class OverSizes : public ::testing::TestWithParam<Size> {};

// Random data of size z, called through a host whose new arrays hold `data`
// at first, against the oracle.
void expect_oracle(const Size& z, standin::NewData data) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> value(0.0, 255.0);
  Values ref(z.hb * z.wb), win(z.hw * z.ww);
  for (double& x : ref) x = value(rng);
  for (double& x : win) x = value(rng);
  const Oracle o = brute_force(ref, z.hb, z.wb, win, z.hw, z.ww, z.n2);
  standin::set_new_data(data);
  const Scan s = scan(Array::matrix(z.hb, z.wb, ref), Array::matrix(z.hw, z.ww, win), z.n2);
  standin::set_new_data(standin::NewData::Zeros);
  EXPECT_EQ(s.idx_r(), o.idx_r);
  EXPECT_EQ(s.idx_c(), o.idx_c);
  EXPECT_EQ(s.blocks().values(), o.blocks);
}

TEST_P(OverSizes, MatchesABruteForceOracle) {
  expect_oracle(GetParam(), standin::NewData::Zeros);
}

// The outputs are not cleared by the module, only written: every element of
// all three, even from a host whose new arrays hold no zeros.
TEST_P(OverSizes, WritesEveryElementOfItsOutputs) {
  expect_oracle(GetParam(), standin::NewData::Marked);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OverSizes,
                         ::testing::Values(Size{1, 1, 1, 1, 1}, Size{2, 2, 5, 5, 4},
                                           Size{3, 2, 7, 9, 10}, Size{4, 4, 12, 10, 16},
                                           Size{8, 8, 23, 19, 32}, Size{1, 6, 9, 6, 3},
                                           Size{5, 1, 5, 13, 100}),
                         ByName());

// The module's list is reused: a small call after a large one must not see
// the earlier candidates.
TEST(Simscan, CallsDoNotDependOnEarlierCalls) {
  const Array big = Array::matrix(20, 20, Values(400, 0.0));
  scan(Array::scalar(0), big, 400);
  const Scan s = scan(ref6_7_10_11(), window3x4(), 40);
  EXPECT_EQ(s.idx_c(), (Values{1, 2, 0, 2, 1, 0}));
}

}  // namespace
