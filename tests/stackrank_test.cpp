// stackrank through the stand-in host, loaded from the shipped stackrank.mexa64.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/huge.h"
#include "tests/module_test.h"
#include "tests/reference.h"

namespace {

using namespace moduletest;

const mexcall::Module& stackrank() {
  static const mexcall::Module& module = load("stackrank");
  return module;
}

// Bit patterns, so that signed zeros and NaN payloads are compared too.
std::vector<std::uint64_t> bits(const Values& v) {
  std::vector<std::uint64_t> b(v.size());
  if (!v.empty()) std::memcpy(b.data(), v.data(), v.size() * sizeof(double));
  return b;
}

double with_payload(std::uint64_t payload) {
  const std::uint64_t b = 0x7ff8000000000000u | payload;
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

Array rank(const Array& ref, const Array& stack, double n2, double tau = 0.0) {
  const Array n = Array::scalar(n2), t = Array::scalar(tau);
  mexcall::Result r = stackrank().call(1, {&ref, &stack, &n, &t});
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.created, 1u);
  return std::move(r.outputs[0]);
}

std::string failure(int nlhs, std::initializer_list<const Array*> inputs) {
  return moduletest::failure(stackrank(), nlhs, inputs);
}

// Reference 1 2 3 4; slices s0 = 1 2 3 6 (distance 1), s1 = 1 2 3 4 (0),
// s2 = 2 2 3 4 (0.25), all column-major.
const Values kSlices[] = {{1, 2, 3, 6}, {1, 2, 3, 4}, {2, 2, 3, 4}};
Array ref1234() {
  return Array::matrix(2, 2, {1, 2, 3, 4});
}
Array stack2x2x3() {
  Values v;
  for (const Values& s : kSlices) v.insert(v.end(), s.begin(), s.end());
  return Array::doubles({2, 2, 3}, v);
}

struct OrderCase {
  double n2;
  std::vector<int> slices;
};

void PrintTo(const OrderCase& c, std::ostream* os) {
  *os << "N2 = " << c.n2;
}

class WorkedStack : public ::testing::TestWithParam<OrderCase> {};

TEST_P(WorkedStack, SlicesComeOutInIncreasingDistance) {
  const OrderCase& c = GetParam();
  const Array out = rank(ref1234(), stack2x2x3(), c.n2);
  Values expected;
  for (int s : c.slices) expected.insert(expected.end(), kSlices[s].begin(), kSlices[s].end());
  EXPECT_EQ(out.values(), expected);
  EXPECT_EQ(out.dims(), host_dims({2, 2, c.slices.size()}));
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkedStack,
                         ::testing::Values(OrderCase{2, {1, 2}}, OrderCase{5, {1, 2, 0}},
                                           OrderCase{3, {1, 2, 0}}, OrderCase{1, {1}},
                                           OrderCase{2.9, {1, 2}}, OrderCase{0, {}},
                                           OrderCase{0.7, {}}, OrderCase{-0.5, {}}));

// Distances 1, 0, 1, 0; the zeros differ in sign so the order is visible.
TEST(Stackrank, EqualDistancesComeOutInHeapOrder) {
  const Array stack = Array::doubles({1, 1, 4}, {1, 0.0, -1, -0.0});
  const Array ref = Array::scalar(0);
  EXPECT_EQ(bits(rank(ref, stack, 2).values()), bits({-0.0, 0.0}));         // slices 3, 1
  EXPECT_EQ(bits(rank(ref, stack, 4).values()), bits({0.0, -0.0, 1, -1}));  // 1, 3, 0, 2
  EXPECT_EQ(bits(rank(ref, stack, 1).values()), bits({0.0}));  // earliest of the smallest
}

// A NaN distance never compares less; slices are copied bit for bit.
TEST(Stackrank, NaNDistancesFollowTheRankingRules) {
  const double nan = with_payload(0x123);
  const Array ref = Array::scalar(0);
  const Array stack = Array::doubles({1, 1, 3}, {-1, nan, -0.0});  // distances 1, NaN, 0
  EXPECT_EQ(bits(rank(ref, stack, 3).values()), bits({-0.0, nan, -1}));
  EXPECT_EQ(bits(rank(ref, stack, 1).values()), bits({-0.0}));
  // A NaN on top of the one-entry heap is never replaced.
  const Array first = Array::doubles({1, 1, 3}, {nan, 1, 0});
  EXPECT_EQ(bits(rank(ref, first, 1).values()), bits({nan}));
}

// The means differ in double precision but round to the same float, so the
// two slices are ordered as equal distances are: slice 0 first.
TEST(Stackrank, DistancesAreComparedInSinglePrecision) {
  const double a = 1.0 + std::ldexp(1.0, -40);
  const Array out = rank(Array::scalar(0), Array::doubles({1, 1, 2}, {a, 1.0}), 2);
  EXPECT_EQ(out.values(), (Values{a, 1.0}));
}

// Slice 0 holds (column-major) 5*2^-29, 1, 2^-27, 2^-12 against a zero
// reference. Rows outer, the two small squares meet first and survive:
// the sum is 1 + 2^-24 + 2^-52 and the mean rounds up to the float
// 0.25 + 2^-25. In memory order each is lost against 1, the mean is the exact
// float midpoint 0.25 + 2^-26 and rounds to 0.25, tying slice 1 (1, 0, 0, 0).
TEST(Stackrank, SquaresAreSummedRowsOuterColumnsInner) {
  const Values a = {5 * std::ldexp(1.0, -29), 1.0, std::ldexp(1.0, -27), std::ldexp(1.0, -12)};
  const Values b = {1, 0, 0, 0};
  Values v = a;
  v.insert(v.end(), b.begin(), b.end());
  const Array out = rank(Array::matrix(2, 2, Values(4, 0.0)), Array::doubles({2, 2, 2}, v), 2);
  Values expected = b;
  expected.insert(expected.end(), a.begin(), a.end());
  EXPECT_EQ(out.values(), expected);
}

TEST(Stackrank, MatrixStackIsOneSlice) {
  const Values data = {4, -1, 7, 2.5, 0, 9};
  const Array stack = Array::matrix(2, 3, data);
  const Array ref = Array::matrix(2, 3, Values(6, 100.0));
  for (double n2 : {1.0, 7.0}) {
    const Array out = rank(ref, stack, n2);
    EXPECT_EQ(out.values(), data);
    EXPECT_EQ(out.dims(), (Dims{2, 3}));
  }
  EXPECT_EQ(rank(ref, stack, 0).dims(), (Dims{2, 3, 0}));
}

// The reference's second slice equals s0 of the stack and would make s0 best.
TEST(Stackrank, OnlyTheFirstSliceOfAThreeDReferenceIsCompared) {
  const Array ref = Array::doubles({2, 2, 2}, {1, 2, 3, 4, 1, 2, 3, 6});
  const Array out = rank(ref, stack2x2x3(), 5);
  Values expected;
  for (int s : {1, 2, 0}) expected.insert(expected.end(), kSlices[s].begin(), kSlices[s].end());
  EXPECT_EQ(out.values(), expected);
  for (std::size_t n2 : {0, 1, 2, 3, 9})
    EXPECT_EQ(rank(ref, stack2x2x3(), static_cast<double>(n2)).dims(),
              host_dims({2, 2, std::min<std::size_t>(n2, 3)}));
}

TEST(Stackrank, LargerSlicesAreReadAsConsecutiveRuns) {
  Array out = rank(Array::scalar(5), Array::matrix(2, 1, {5, 7}), 1);
  EXPECT_EQ(out.values(), (Values{5}));
  EXPECT_EQ(out.dims(), (Dims{1, 1}));
  // Runs of two elements, 5 5 (distance 16) and 1 1 (0); scored from the
  // stack's own slices, 5 5 would beat 9 9 (64).
  const Array stack = Array::doubles({2, 2, 2}, {5, 5, 1, 1, 9, 9, 0, 0});
  out = rank(Array::row({1, 1}), stack, 2);
  EXPECT_EQ(out.values(), (Values{1, 1, 5, 5}));
  EXPECT_EQ(out.dims(), (Dims{1, 2, 2}));
}

TEST(Stackrank, StackWithoutSlicesGivesNone) {
  const Array stack = Array::doubles({2, 2, 0}, {});
  for (double n2 : {0.0, 3.0, std::numeric_limits<double>::infinity()})
    EXPECT_EQ(rank(ref1234(), stack, n2).dims(), (Dims{2, 2, 0}));
}

// No elements per block: every distance is NaN, every slice still counts.
TEST(Stackrank, BlockWithoutElementsKeepsTheSliceCount) {
  const Array stack = Array::doubles({0, 3, 4}, {});
  EXPECT_EQ(rank(Array::matrix(0, 3, {}), stack, 2).dims(), (Dims{0, 3, 2}));
  EXPECT_EQ(rank(Array::matrix(0, 3, {}), stack, 9).dims(), (Dims{0, 3, 4}));
  // Nothing to read, so a reference without slices is accepted here.
  EXPECT_EQ(rank(Array::doubles({0, 3, 0}, {}), stack, 9).dims(), (Dims{0, 3, 4}));
  EXPECT_EQ(rank(Array::matrix(2, 0, {}), Array::matrix(5, 5, Values(25, 1.0)), 3).dims(),
            (Dims{2, 0}));
}

// The scoring loops are skipped, not run over 2^31 - 1 empty rows for each
// of 64 slices. All distances are NaN: five come out in the ranking's tie
// order, and have no elements.
TEST(Stackrank, TallBlockWithoutColumnsIsScoredWithoutItsRows) {
  const Array ref(standin::create(ClassId::Double, {2147483647, 0}));
  const Array stack = Array::doubles({1, 1, 64}, Values(64, 1.0));
  EXPECT_EQ(rank(ref, stack, 5).dims(), (Dims{2147483647, 0, 5}));
}

TEST(Stackrank, TauMatchChangesNothing) {
  const Values base = rank(ref1234(), stack2x2x3(), 3, 0.0).values();
  for (double tau : {-5.0, 1e300, std::nan(""), std::numeric_limits<double>::infinity()})
    EXPECT_EQ(rank(ref1234(), stack2x2x3(), 3, tau).values(), base) << tau;
}

TEST(Stackrank, ComplexInputsContributeTheirRealPart) {
  const Array ref = Array::complex({2, 2}, {1, 2, 3, 4}, {-9, 9, -9, 9});
  Values re;
  for (const Values& s : kSlices) re.insert(re.end(), s.begin(), s.end());
  const Array stack = Array::complex({2, 2, 3}, re, Values(12, 50.0));
  EXPECT_EQ(rank(ref, stack, 3).values(), rank(ref1234(), stack2x2x3(), 3).values());
}

TEST(Stackrank, LargeCountsSaturateToEverySlice) {
  const Values all = rank(ref1234(), stack2x2x3(), 3).values();
  for (double n2 : {2147483647.0, 2147483648.0, 1e12, std::numeric_limits<double>::infinity()}) {
    const Array out = rank(ref1234(), stack2x2x3(), n2);
    EXPECT_EQ(out.values(), all) << n2;
    EXPECT_EQ(out.dims(), (Dims{2, 2, 3})) << n2;
  }
}

// One output, stored also when none is requested; more are refused
// (StackrankErrors).
TEST(Stackrank, OnlyTheFirstOutputSlotIsWritten) {
  const Array ref = ref1234(), stack = stack2x2x3(), n = Array::scalar(2), t = Array::scalar(0);
  for (int nlhs = 0; nlhs <= 1; ++nlhs)
    expect_slots(stackrank().call(nlhs, {&ref, &stack, &n, &t}), nlhs, 1, 1);
}

// A count or threshold of any numeric class is read as a number (single 2.5
// truncated to 2); char and logical values are refused (StackrankErrors).
TEST(Stackrank, NumericCountsAndThresholdsOfEveryClassAreRead) {
  const Array ref = ref1234(), stack = stack2x2x3(), two = Array::scalar(2);
  Values best_two = kSlices[1];
  best_two.insert(best_two.end(), kSlices[2].begin(), kSlices[2].end());
  for (const Named& n : numeric_twos()) {
    for (const Array* in : {&n.array, &two}) {
      const mexcall::Result r = stackrank().call(1, {&ref, &stack, in, &n.array});
      ASSERT_TRUE(r.ok) << n.name << ": " << r.error;
      EXPECT_EQ(r.outputs[0].dims(), (Dims{2, 2, 2})) << n.name;
      EXPECT_EQ(r.outputs[0].values(), best_two) << n.name;
    }
  }
}

TEST(Stackrank, ExtraInputsAreNotExamined) {
  const Array ref = ref1234(), stack = stack2x2x3(), n = Array::scalar(1), t = Array::scalar(0);
  const Array junk = Array::of_class(ClassId::Char, {4, 4, 4, 4});
  const mexcall::Result r = stackrank().call(1, {&ref, &stack, &n, &t, &junk});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.outputs[0].values(), kSlices[1]);
}

// The order of the checks: count, input 1 (dimensions, class), input 2
// (dimensions, class), the reference's slices, the stack's slices, N2.
TEST(StackrankErrors, FewerThanFourInputs) {
  const Array ref = ref1234(), stack = stack2x2x3(), n = Array::scalar(1);
  const Array cube4 = Array::doubles({2, 2, 2, 2}, Values(16, 0.0));
  EXPECT_EQ(failure(1, {}), "Not enough input arguments.");
  EXPECT_EQ(failure(1, {&ref}), "Not enough input arguments.");
  EXPECT_EQ(failure(1, {&ref, &stack, &n}), "Not enough input arguments.");
  EXPECT_EQ(failure(1, {&cube4, &cube4, &n}), "Not enough input arguments.");
}

TEST(StackrankErrors, MoreThanOneOutput) {
  expect_output_count_refusals(stackrank(), ref1234(), stack2x2x3(), 1);
}

TEST(StackrankErrors, FourDimensionalInputs) {
  const std::string message = "only 2D and 3D arrays supported.";
  const Array cube4 = Array::doubles({2, 2, 2, 2}, Values(16, 0.0));
  const Array single4 = Array::of_class(ClassId::Single, {2, 2, 2, 2});
  const Array ref = ref1234(), stack = stack2x2x3(), n = Array::scalar(1), t = Array::scalar(0);
  EXPECT_EQ(failure(1, {&cube4, &stack, &n, &t}), message);
  EXPECT_EQ(failure(1, {&ref, &cube4, &n, &t}), message);
  EXPECT_EQ(failure(1, {&cube4, &cube4, &n, &t}), message);
  const Array cube5 = Array::doubles({1, 1, 1, 1, 2}, {0, 0});
  EXPECT_EQ(failure(1, {&ref, &cube5, &n, &t}), message);
  // The dimension test of an input comes before its class test, and input 1
  // is checked fully before input 2.
  EXPECT_EQ(failure(1, {&single4, &stack, &n, &t}), message);
  EXPECT_EQ(failure(1, {&ref, &single4, &n, &t}), message);
  const Array single = Array::of_class(ClassId::Single, {2, 2});
  EXPECT_EQ(failure(1, {&single, &cube4, &n, &t}),
            "ref_blk and array3D_in must be full double arrays.");
}

TEST(StackrankErrors, InputsThatAreNotFullDoubleArrays) {
  const std::string message = "ref_blk and array3D_in must be full double arrays.";
  const Array ref = ref1234(), stack = stack2x2x3(), n = Array::scalar(1), t = Array::scalar(0);
  for (ClassId cls :
       {ClassId::Single, ClassId::Int32, ClassId::UInt8, ClassId::Logical, ClassId::Char}) {
    for (const Dims& d : {Dims{2, 2}, Dims{2, 2, 3}}) {
      const Array bad = Array::of_class(cls, d);
      EXPECT_EQ(failure(1, {&bad, &stack, &n, &t}), message);
      EXPECT_EQ(failure(1, {&ref, &bad, &n, &t}), message);
    }
  }
  const Array sparse = Array::sparse(2, 2, 2);
  EXPECT_EQ(failure(1, {&sparse, &stack, &n, &t}), message);
  EXPECT_EQ(failure(1, {&ref, &sparse, &n, &t}), message);
}

const std::string kSlicesTooSmall =
    "array3D_in slices must have at least as many elements as ref_blk.";

class StackSlicesSmallerThanTheBlock : public ::testing::TestWithParam<Dims> {};

TEST_P(StackSlicesSmallerThanTheBlock, AreRefused) {
  const Dims& d = GetParam();
  const Array ref = ref1234(), n = Array::scalar(1), t = Array::scalar(0);
  std::size_t count = 1;
  for (std::size_t e : d) count *= e;
  const Array small = Array::doubles(d, Values(count, 1.0));
  EXPECT_EQ(failure(1, {&ref, &small, &n, &t}), kSlicesTooSmall);
}

INSTANTIATE_TEST_SUITE_P(Stacks, StackSlicesSmallerThanTheBlock,
                         ::testing::Values(Dims{2, 1, 3}, Dims{1, 3}, Dims{3, 1}, Dims{0, 0},
                                           Dims{1, 1, 5}),
                         [](const ::testing::TestParamInfo<Dims>& p) {
                           return "Stack" + dims_name(p.param);
                         });

TEST(StackrankErrors, SlicesAreMeasuredByElementsBeforeN2IsRead) {
  const Array ref = ref1234(), t = Array::scalar(0);
  const Array small = Array::matrix(1, 3, {1, 2, 3}), bad_n = Array::scalar(-4);
  EXPECT_EQ(failure(1, {&ref, &small, &bad_n, &t}), kSlicesTooSmall);
  // Four elements in another shape are enough, and a stack without slices reads nothing.
  EXPECT_EQ(rank(ref, Array::matrix(4, 1, {1, 2, 3, 4}), 1).values(), (Values{1, 2, 3, 4}));
  EXPECT_EQ(rank(ref, Array::doubles({2, 1, 0}, {}), 1).dims(), (Dims{2, 2, 0}));
}

TEST(StackrankErrors, ReferenceWithoutSlices) {
  const std::string message = "ref_blk must have at least one slice.";
  const Array ref = Array::doubles({2, 2, 0}, {}), n = Array::scalar(1), t = Array::scalar(0);
  const Array stack = stack2x2x3(), bad_n = Array::scalar(std::nan(""));
  const Array no_slices = Array::doubles({2, 2, 0}, {}), small = Array::scalar(0);
  EXPECT_EQ(failure(1, {&ref, &stack, &n, &t}), message);
  EXPECT_EQ(failure(1, {&ref, &no_slices, &n, &t}), message);
  // Before the stack's slices and before N2.
  EXPECT_EQ(failure(1, {&ref, &small, &n, &t}), message);
  EXPECT_EQ(failure(1, {&ref, &stack, &bad_n, &t}), message);
}

TEST(StackrankErrors, CountsAndThresholdsWithoutAUsableValue) {
  expect_count_and_threshold_refusals(stackrank(), ref1234(), stack2x2x3());
}

// Independent oracle: every run's distance by the definition, then a full
// sort. Random data has no ties, so the order is fixed by the distances.
struct Size {
  int hb, wb, db;  // reference
  int ha, wa, da;  // stack
  int n2;
};

void PrintTo(const Size& z, std::ostream* os) {
  *os << z.hb << "x" << z.wb << "x" << z.db << " against " << z.ha << "x" << z.wa << "x" << z.da
      << ", N2 = " << z.n2;
}

Values brute_force(const Values& ref, const Values& stack, const Size& z) {
  const std::size_t slice = static_cast<std::size_t>(z.hb * z.wb);
  const std::vector<float> d =
      reference::stack_distances(ref.data(), z.hb, z.wb, stack.data(), z.da);
  std::vector<float> sorted = d;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "tie in data";
  Values out;
  for (int s : reference::best(d, z.n2))
    out.insert(out.end(), stack.begin() + static_cast<long>(s * slice),
               stack.begin() + static_cast<long>((s + 1) * slice));
  return out;
}

class Oracle : public ::testing::TestWithParam<Size> {};

// Random data of size z, called through a host whose new arrays hold `data`
// at first, against the brute-force ranking.
void expect_oracle(const Size& z, standin::NewData data) {
  std::mt19937 rng(20261221 + z.da);
  std::uniform_real_distribution<double> value(0.0, 255.0);
  Values ref(z.hb * z.wb * z.db), stack(z.ha * z.wa * z.da);
  for (double& x : ref) x = value(rng);
  for (double& x : stack) x = value(rng);
  const Dims rd = {std::size_t(z.hb), std::size_t(z.wb), std::size_t(z.db)};
  const Dims sd = {std::size_t(z.ha), std::size_t(z.wa), std::size_t(z.da)};
  standin::set_new_data(data);
  const Array out = rank(Array::doubles(rd, ref), Array::doubles(sd, stack), z.n2);
  standin::set_new_data(standin::NewData::Zeros);
  EXPECT_EQ(out.values(), brute_force(ref, stack, z));
  EXPECT_EQ(out.dims(), host_dims({rd[0], rd[1], std::size_t(std::min(z.n2, z.da))}));
}

TEST_P(Oracle, MatchesABruteForceRanking) {
  expect_oracle(GetParam(), standin::NewData::Zeros);
}

// The output is not cleared by the module, only written: every element, even
// from a host whose new arrays hold no zeros.
TEST_P(Oracle, WritesEveryElementOfItsOutput) {
  expect_oracle(GetParam(), standin::NewData::Marked);
}

std::string name_of(const Size& z) {
  return "Block" + std::to_string(z.hb) + "x" + std::to_string(z.wb) + "x" + std::to_string(z.db) +
         "Stack" + std::to_string(z.ha) + "x" + std::to_string(z.wa) + "x" + std::to_string(z.da) +
         "N2Is" + std::to_string(z.n2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Oracle,
                         ::testing::Values(Size{1, 1, 1, 1, 1, 1, 1}, Size{2, 2, 1, 2, 2, 5, 3},
                                           Size{3, 2, 1, 3, 2, 40, 10},
                                           Size{8, 8, 1, 8, 8, 100, 16},
                                           Size{4, 4, 3, 4, 4, 17, 17}, Size{4, 4, 2, 4, 4, 9, 100},
                                           Size{1, 6, 1, 1, 6, 30, 30}, Size{5, 1, 1, 5, 1, 64, 1},
                                           Size{7, 5, 1, 7, 5, 1, 2}, Size{2, 2, 1, 2, 2, 5, 0},
                                           // Slices larger than the block: runs of hb*wb elements.
                                           Size{2, 3, 1, 4, 5, 12, 6}, Size{3, 1, 1, 1, 3, 8, 4},
                                           Size{2, 2, 2, 3, 3, 1, 1}),
                         ByName());

// The module's list is reused: a small call after a large one must not see
// the earlier candidates.
TEST(Stackrank, CallsDoNotDependOnEarlierCalls) {
  rank(Array::scalar(0), Array::doubles({1, 1, 400}, Values(400, 0.0)), 400);
  const Array out = rank(ref1234(), stack2x2x3(), 40);
  EXPECT_EQ(out.dims(), (Dims{2, 2, 3}));
  EXPECT_EQ(out.values(), rank(ref1234(), stack2x2x3(), 3).values());
}

// Slice 2048 starts at element 2^31, past 32-bit offsets; it is the only exact
// match. The stand-in leaves the untouched pages of the stack unallocated. No
// extent reaches 2^31, so both host behaviours give the same.
using StackrankHuge = HugeHostTest;

TEST_P(StackrankHuge, StackIsAddressedIn64Bits) {
  constexpr std::size_t kRows = std::size_t{1} << 20, kSliceCount = 2049;
  if (const std::string why = address_space::unreservable(kRows * kSliceCount); !why.empty())
    GTEST_SKIP() << why;
  Values ref(kRows, 0.0);
  ref.front() = 1;
  ref.back() = 3;
  const Array stack(standin::create(ClassId::Double, {kRows, 1, kSliceCount}));
  double* last = mxGetPr(stack.get()) + (kSliceCount - 1) * kRows;
  last[0] = 1;
  last[kRows - 1] = 3;
  const Values out = rank(Array::matrix(kRows, 1, ref), stack, 1).values();
  EXPECT_EQ(out, ref);
}

INSTANTIATE_TEST_SUITE_P(Hosts, StackrankHuge, both_hosts(), HostName());

// Extents of 2^31 or more are refused, by the module or by a host that
// refuses them, never read by their low 32 bits (2^32 + 1 slices are not one
// slice, 2^31 are not none, and no output extent is negative).
struct HugeCase {
  const char* name;
  Dims ref, stack;
  std::size_t wide;  // the first extent of 2^31 or more the entry asks for
  friend void PrintTo(const HugeCase& c, std::ostream* os) { *os << c.name; }
};

const HugeCase kHugeCases[] = {
    {"RefRowsTwo31", {kTwo31, 0}, {2, 2, 3}, kTwo31},
    {"StackColumnsTwo31", {2, 2}, {0, kTwo31}, kTwo31},
    {"StackSlicesTwo32Plus1", {1, 1}, {1, 1, kTwo32 + 1}, kTwo32 + 1},
    {"StackSlicesTwo31", {1, 1}, {1, 1, kTwo31}, kTwo31},
    {"ThreeDRefRowsTwo31", {kTwo31, 1, 2}, {2, 2, 3}, kTwo31},
    {"ThreeDStackWithoutRows", {0, 1}, {0, kTwo32 + 5, 2}, kTwo32 + 5},
};

using StackrankHugeErrors = HugeTest<HugeCase>;

TEST_P(StackrankHugeErrors, AreRefused) {
  const HugeCase& c = huge_case();
  const Array ref = huge(c.ref), stack = huge(c.stack), n = Array::scalar(1), t = Array::scalar(0);
  EXPECT_EQ(failure(1, {&ref, &stack, &n, &t}),
            expected_refusal(mode(), c.wide,
                             "ref_blk and array3D_in must have fewer than 2^31 rows and columns."));
}

INSTANTIATE_TEST_SUITE_P(Cases, StackrankHugeErrors, under_both_hosts(kHugeCases), HugeName());

// A stack of 5 x 0 x (2^32 + 2) has no columns, so every count a truncating
// host gives agrees with its cut extents, 5 x 0 x 2: it is taken at those, as
// the help says, and gives min(N2, 2) slices. A refusing host refuses it.
// It has no element, so nothing is mapped.
using StackrankHiddenWide = WideHostTest;

TEST_P(StackrankHiddenWide, EmptyStackIsTakenAtItsCutExtents) {
  const Array ref = Array::matrix(5, 0, {}), stack = huge({5, 0, kTwo32 + 2});
  const Array n = Array::scalar(3), t = Array::scalar(0);
  if (GetParam() == WideExtents::Refuse) {
    EXPECT_EQ(failure(1, {&ref, &stack, &n, &t}), host_refusal(kTwo32 + 2));
    return;
  }
  EXPECT_EQ(rank(ref, stack, 3).dims(), (Dims{5, 0, 2}));
}

INSTANTIATE_TEST_SUITE_P(Hosts, StackrankHiddenWide, both_hosts(), HostName());

}  // namespace
