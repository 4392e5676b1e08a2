// The stand-in host itself, where the module tests rely on its behaviour: the
// two treatments of wide extents, the classes without values, guard pages.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tests/module_test.h"

namespace {

using namespace moduletest;

using StandinHuge = HugeHostTest;

// Full-width counts are exact under both behaviours; only the 32-bit extents
// differ: cut to their low bits, or refused with the Octave bridge's message.
TEST_P(StandinHuge, WideExtentsAreCutOrRefused) {
  const Array a = huge({kTwo32 + 3, 0});
  EXPECT_EQ(mxGetM(a.get()), kTwo32 + 3);
  EXPECT_EQ(mxGetN(a.get()), 0u);
  EXPECT_EQ(mxGetNumberOfDimensions_700(a.get()), 2);
  if (GetParam() == WideExtents::Truncate) {
    EXPECT_EQ(mxGetDimensions_700(a.get())[0], 3);
  } else {
    try {
      mxGetDimensions_700(a.get());
      ADD_FAILURE() << "no error";
    } catch (const standin::HostError& e) {
      EXPECT_EQ(std::string(e.what()), host_refusal(kTwo32 + 3));
    }
  }
  // Extents below 2^31 are handed out as they are, also for 2^31 elements.
  const Array b = huge({65536, 32768});
  EXPECT_EQ(mxGetDimensions_700(b.get())[1], 32768);
}

// A lazily mapped array lies between two inaccessible pages: the element
// before its first and the one after its last fault, as a checker would
// report them for a small array.
TEST_P(StandinHuge, ReadsPastAMappedArrayFault) {
  constexpr std::size_t kElements = std::size_t{1} << 27;  // 1 GiB, the first size mapped
  for (std::size_t n : {kElements, kElements + 3}) {
    const Array a = huge({n, 1});
    const volatile double* p = mxGetPr(a.get());
    EXPECT_EQ(p[0] + p[n - 1], 0.0);
    EXPECT_DEATH(static_cast<void>(p[n]), "") << n;
    if (n == kElements) {
      EXPECT_DEATH(static_cast<void>(p[-1]), "");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hosts, StandinHuge, both_hosts(), HostName());

TEST(Standin, ClassesWithoutValues) {
  for (const Named& n : non_numeric_values()) {
    const mxArray* a = n.array.get();
    EXPECT_FALSE(mxIsNumeric(a) || mxIsLogical(a) || mxIsChar(a) || mxIsDouble(a)) << n.name;
    EXPECT_THROW(mxGetScalar(a), standin::HostError) << n.name;
  }
  EXPECT_TRUE(mxIsLogical(logical_true().get()));
  EXPECT_EQ(mxGetScalar(logical_true().get()), 1.0);
  EXPECT_TRUE(mxIsChar(char_a().get()));
  EXPECT_EQ(mxGetScalar(char_a().get()), 97.0);
  EXPECT_TRUE(mxIsNumeric(Array::scalar(2).get()));
  EXPECT_TRUE(mxIsNumeric(Array::of_class(ClassId::UInt8, {1, 1}).get()));
}

}  // namespace
