// Shared by the module tests: the shipped module loaded once, and the checks
// every module's tests make.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host/standin/mexcall.h"

namespace moduletest {

using mexcall::Array;
using standin::ClassId;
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

}  // namespace moduletest
