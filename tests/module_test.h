// Shared by the module tests: the shipped module loaded once, and the checks
// and tables every module's tests use.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/standin/mexcall.h"
#include "tests/huge.h"

namespace moduletest {

constexpr double kInf = std::numeric_limits<double>::infinity();
inline const double kNaN = std::nan("");

// The count messages that several entries share.
inline const std::string kInputCount = "Invalid number of input arguments.";
inline const std::string kTooManyOutputs = "Too many output arguments.";

// The messages of X, r, c and the block size that simgroup and tilepick share.
inline const std::string kBadMatrixX = "X should be a 2-D double matrix.";
inline const std::string kXTooLarge = "X is too large.";
inline const std::string kBadRows = "r must be a real double array.";
inline const std::string kBadColumns = "c must be a real double array.";
inline const std::string kBadBlockSize = "Invalid block size.";
inline const std::string kBlockSizeTooLarge = "Block size too large.";

using mexcall::Array;
using standin::ClassId;
using standin::WideExtents;
using Dims = std::vector<std::size_t>;
using Values = std::vector<double>;

// NAME.mexa64 from the build's MATLAB folder, loaded for the whole run.
inline const mexcall::Module& load(const char* name) {
  static std::vector<std::unique_ptr<mexcall::Module>> loaded;
  loaded.push_back(std::make_unique<mexcall::Module>(PATCHMEX_MATLAB_DIR, name));
  return *loaded.back();
}

// Extents as the host reports them: trailing singletons past the second dropped.
inline Dims host_dims(Dims d) {
  while (d.size() > 2 && d.back() == 1) d.pop_back();
  return d;
}

// The error a call raises; every failed call must leave no array behind.
inline std::string failure(const mexcall::Module& module, int nlhs,
                           std::initializer_list<const Array*> inputs) {
  const mexcall::Result r = module.call(nlhs, inputs);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.created, 0u) << r.error;
  EXPECT_FALSE(r.wrote_past_slots);
  return r.error;
}

// A call that must fail with `message`, at exactly one check.
struct ErrorCase {
  const char* what;
  int nlhs;
  std::vector<const Array*> inputs;
  std::string message;
};

// Each case fails with its message and leaves nothing behind. The cases of
// a table that also fail later checks show the order of the checks.
inline void expect_errors(const mexcall::Module& module, const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    std::vector<const mxArray*> inputs;
    for (const Array* a : c.inputs) inputs.push_back(a->get());
    const mexcall::Result r = module.call(c.nlhs, inputs);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.error, c.message) << c.what;
    EXPECT_EQ(r.created, 0u) << c.what;
    EXPECT_FALSE(r.wrote_past_slots) << c.what;
  }
}

// A successful call that creates `created` arrays stores the first `stored`
// of them into the slots the host provides (at least one, also for nlhs = 0),
// nothing past those slots; the host reclaims the rest.
inline void expect_slots(const mexcall::Result& r, int nlhs, std::size_t stored,
                         std::size_t created) {
  ASSERT_TRUE(r.ok) << r.error;
  const std::size_t provided = static_cast<std::size_t>(std::max(nlhs, 1));
  const std::size_t filled = std::min(stored, provided);
  std::vector<bool> expected(provided, false);
  std::fill_n(expected.begin(), filled, true);
  EXPECT_EQ(r.written, expected) << "nlhs = " << nlhs;
  EXPECT_FALSE(r.wrote_past_slots) << "nlhs = " << nlhs;
  EXPECT_EQ(r.created, created) << "nlhs = " << nlhs;
  EXPECT_EQ(r.reclaimed, created - filled) << "nlhs = " << nlhs;
}

// Test names for tables of sizes: 2x3x4; 4.99 as 4p99, -1 as m1.
inline std::string dims_name(const Dims& d) {
  std::string s;
  for (std::size_t k = 0; k < d.size(); ++k) s += (k ? "x" : "") + std::to_string(d[k]);
  return s;
}
inline std::string values_name(const Values& v) {
  std::string s;
  for (std::size_t k = 0; k < v.size(); ++k) {
    std::ostringstream e;
    e << std::setprecision(12) << v[k];
    s += k ? "x" : "";
    for (char c : e.str()) s += c == '.' ? 'p' : c == '-' ? 'm' : c;
  }
  return s;
}

// Names the tests of a table by the name_of its parameter type defines; the
// same name shows in failure messages through PrintTo.
struct ByName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& p) const {
    return name_of(p.param);
  }
};

// An input with a name for failure messages.
struct Named {
  std::string name;
  Array array;
};

// A 1 x 1 array of class cls holding v, stored as T.
template <class T>
Array scalar_of(ClassId cls, T v) {
  Array a = Array::of_class(cls, {1, 1});
  *static_cast<T*>(standin::real_data(a.get())) = v;
  return a;
}

// A logical true and the char 'a' (97).
inline Array logical_true() {
  return scalar_of<unsigned char>(ClassId::Logical, 1);
}
inline Array char_a() {
  return scalar_of<char16_t>(ClassId::Char, u'a');
}

// Arrays without a numeric value: mxGetScalar of them fails in the host.
inline std::vector<Named> non_numeric_values() {
  std::vector<Named> v;
  v.push_back({"cell", Array::of_class(ClassId::Cell, {1, 1})});
  v.push_back({"empty cell", Array::of_class(ClassId::Cell, {0, 0})});
  v.push_back({"struct", Array::of_class(ClassId::Struct, {1, 1})});
  v.push_back({"function handle", Array::of_class(ClassId::Function, {1, 1})});
  v.push_back({"object", Array::of_class(ClassId::Object, {1, 1})});
  return v;
}

// Values that are not numeric, though a host could read a number from some:
// "N2 must be a number.", "tau_match must be a number.".
inline std::vector<Named> non_numbers() {
  std::vector<Named> v = non_numeric_values();
  v.push_back({"logical true", logical_true()});
  v.push_back({"logical 1x0", Array::of_class(ClassId::Logical, {1, 0})});
  v.push_back({"char a", char_a()});
  v.push_back({"char 3", scalar_of<char16_t>(ClassId::Char, u'3')});
  v.push_back({"empty char", Array::of_class(ClassId::Char, {0, 0})});
  return v;
}

// Numeric third inputs that give no count: "N2 must be a nonnegative number."
inline std::vector<Named> non_counts() {
  std::vector<Named> v;
  v.push_back({"NaN", Array::scalar(std::nan(""))});
  v.push_back({"-1", Array::scalar(-1)});
  v.push_back({"-7.5", Array::scalar(-7.5)});
  v.push_back({"-Inf", Array::scalar(-std::numeric_limits<double>::infinity())});
  v.push_back({"0x0", Array::matrix(0, 0, {})});
  v.push_back({"1x0", Array::matrix(1, 0, {})});
  v.push_back({"int8 -3", scalar_of<signed char>(ClassId::Int8, -3)});
  v.push_back({"single NaN", scalar_of<float>(ClassId::Single, std::nanf(""))});
  v.push_back({"empty int32", Array::of_class(ClassId::Int32, {0, 1})});
  return v;
}

// The rules of simscan's and stackrank's third and fourth inputs, after two
// valid arrays: N2's kind, then its value, each refused also before a bad
// tau_match; every value that is not numeric refused as tau_match.
inline void expect_count_and_threshold_refusals(const mexcall::Module& module, const Array& a,
                                                const Array& b) {
  const Array zero = Array::scalar(0), one = Array::scalar(1);
  const Array cell = Array::of_class(ClassId::Cell, {1, 1});
  for (const Array* t : {&zero, &cell}) {
    for (const Named& n : non_numbers())
      EXPECT_EQ(failure(module, 1, {&a, &b, &n.array, t}), "N2 must be a number.") << n.name;
    for (const Named& n : non_counts())
      EXPECT_EQ(failure(module, 1, {&a, &b, &n.array, t}), "N2 must be a nonnegative number.")
          << n.name;
  }
  for (const Named& t : non_numbers())
    EXPECT_EQ(failure(module, 1, {&a, &b, &one, &t.array}), "tau_match must be a number.")
        << t.name;
}

// simscan's and stackrank's output count, after two valid arrays: more than
// `most` outputs refused before any input is examined (four char arrays
// would fail every later check), but after the count of the inputs.
inline void expect_output_count_refusals(const mexcall::Module& module, const Array& a,
                                         const Array& b, int most) {
  const Array n = Array::scalar(1), t = Array::scalar(0), bad = char_a();
  expect_errors(
      module,
      {
          {"one output too many", most + 1, {&a, &b, &n, &t}, kTooManyOutputs},
          {"two outputs too many", most + 2, {&a, &b, &n, &t}, kTooManyOutputs},
          {"too many outputs, bad inputs", most + 1, {&bad, &bad, &bad, &bad}, kTooManyOutputs},
          {"too many outputs, three inputs", most + 1, {&a, &b, &n}, "Not enough input arguments."},
      });
}

// Counts and thresholds of every numeric class are read as numbers.
inline std::vector<Named> numeric_twos() {
  std::vector<Named> v;
  v.push_back({"double", Array::scalar(2)});
  v.push_back({"single 2.5", scalar_of<float>(ClassId::Single, 2.5f)});
  v.push_back({"int32", scalar_of<std::int32_t>(ClassId::Int32, 2)});
  v.push_back({"uint8", scalar_of<unsigned char>(ClassId::UInt8, 2)});
  return v;
}

// Offsets of three blocks of 2 x 3 in an array of 5 x 6, and the first
// block (counted from 1) that does not fit, 0 when all three do. An offset
// fits when it is a whole number >= 0 (-0 is 0) with the block inside,
// compared exactly; NaN and the infinities do not fit.
struct OffsetFit {
  Values r, c;
  int misfit;
  std::string name() const {
    std::ostringstream s;
    s << r[0] << " " << r[1] << " " << r[2] << " / " << c[0] << " " << c[1] << " " << c[2];
    return s.str();
  }
};

inline std::vector<OffsetFit> offset_fits() {
  return {
      {{0, 3, 2}, {0, 3, 1}, 0},        // r + 2 = 5 and c + 3 = 6: at the edge
      {{-0.0, 0, 0}, {0, -0.0, 0}, 0},  // -0 is 0
      {{0, 4, 0}, {0, 0, 0}, 2},        // one row past
      {{0, 0, 0}, {0, 0, 4}, 3},        // one column past
      {{0, 1.5, 9}, {0, 0, 0}, 2},      // not whole, before a later misfit
      {{-1, 0, 0}, {0, 0, 0}, 1},        {{0, 0, 0}, {kNaN, 0, 0}, 1},
      {{0, kInf, 0}, {0, 0, 0}, 2},      {{0, 0, -kInf}, {0, 0, 0}, 3},
      {{0, 0, 1e300}, {0, 0, 0}, 3},     {{0, 0, 0}, {0, 0, 2147483648.0}, 3},
      {{0, 0, 0}, {0.5, 0, 0}, 1},       {{0, 0, 0}, {0, -1e-300, 0}, 2},  // below 0 by a hair
      {{0, 0, 3 + 1e-15}, {0, 0, 0}, 3},                                   // not whole by a hair
  };
}

// Wide extents: the host's two behaviours

inline const char* mode_name(WideExtents mode) {
  return mode == WideExtents::Truncate ? "Truncate" : "Refuse";
}

// What a refusing host raises for an extent of 2^31 or more.
inline std::string host_refusal(std::size_t extent) {
  return "array extent " + std::to_string(extent) +
         " does not fit in 32 bits (largest: 2147483647).";
}

// The message of a call whose first refused input has the extent `wide`
// (0: none of 2^31 or more): the host's when it refuses such extents, the
// module's own otherwise.
inline std::string expected_refusal(WideExtents mode, std::size_t wide, const std::string& own) {
  return mode == WideExtents::Refuse && wide != 0 ? host_refusal(wide) : own;
}

// The address space that the largest huge case maps at once (untouched).
constexpr std::size_t kHugeReserve = std::size_t{1} << 34;  // doubles: 128 GiB

// A case of a table runs under both behaviours; the default is restored
// afterwards.
template <class Case>
class WideTest : public ::testing::TestWithParam<std::tuple<Case, WideExtents>> {
 protected:
  void SetUp() override { standin::set_wide_extents(mode()); }
  void TearDown() override { standin::set_wide_extents(WideExtents::Truncate); }
  static const Case& wide_case() { return std::get<0>(WideTest::GetParam()); }
  static WideExtents mode() { return std::get<1>(WideTest::GetParam()); }
};

// The same for a huge case: where its address space cannot be reserved
// (ulimit -v), it is skipped.
template <class Case>
class HugeTest : public WideTest<Case> {
 protected:
  void SetUp() override {
    if (const std::string why = address_space::unreservable(kHugeReserve); !why.empty())
      GTEST_SKIP() << why;
    WideTest<Case>::SetUp();
  }
  static const Case& huge_case() { return WideTest<Case>::wide_case(); }
};

// A test without a table of cases, run under both behaviours.
class WideHostTest : public ::testing::TestWithParam<WideExtents> {
 protected:
  void SetUp() override { standin::set_wide_extents(GetParam()); }
  void TearDown() override { standin::set_wide_extents(WideExtents::Truncate); }
};

// The same for a huge test, skipped where its address space cannot be
// reserved.
class HugeHostTest : public WideHostTest {
 protected:
  void SetUp() override {
    if (const std::string why = address_space::unreservable(kHugeReserve); !why.empty())
      GTEST_SKIP() << why;
    WideHostTest::SetUp();
  }
};

inline auto both_hosts() {
  return ::testing::Values(WideExtents::Truncate, WideExtents::Refuse);
}

struct HostName {
  std::string operator()(const ::testing::TestParamInfo<WideExtents>& info) const {
    return mode_name(info.param);
  }
};

// Test names: the case's name, then the host's behaviour.
struct HugeName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return std::string(std::get<0>(info.param).name) + "_" + mode_name(std::get<1>(info.param));
  }
};

// The parameters of a HugeTest: every case under both behaviours.
template <class Case, std::size_t N>
auto under_both_hosts(const Case (&cases)[N]) {
  return ::testing::Combine(::testing::ValuesIn(cases), both_hosts());
}

// Powers of two and a little more, for extents.
constexpr std::size_t kTwo31 = std::size_t{1} << 31;
constexpr std::size_t kTwo32 = std::size_t{1} << 32;

// Empty matrices that hide an extent of 2^31 or more: a truncating host's
// 32-bit extents disagree with the full-width counts (or are negative), so
// no entry may take them; a refusing host refuses them. Nothing is mapped.
struct HiddenMatrix {
  const char* name;
  Dims dims;
  std::size_t wide;  // the extent a refusing host names
  friend void PrintTo(const HiddenMatrix& c, std::ostream* os) { *os << c.name; }
};

inline const HiddenMatrix kHiddenMatrices[] = {
    {"RowsTwo32Plus3NoColumns", {kTwo32 + 3, 0}, kTwo32 + 3},
    {"NoRowsColumnsTwo32Plus2", {0, kTwo32 + 2}, kTwo32 + 2},
    {"NoRowsColumnsTwo31", {0, kTwo31}, kTwo31},
};

// An array the stand-in maps lazily: untouched pages use no memory.
inline Array huge(const Dims& dims) {
  return Array(standin::create(ClassId::Double, dims));
}

}  // namespace moduletest

namespace standin {
// Found by argument-dependent lookup: test names and parameters show the mode.
inline void PrintTo(WideExtents mode, std::ostream* os) {
  *os << ::moduletest::mode_name(mode);
}
}  // namespace standin
