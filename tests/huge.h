// Shared by the huge-array tests: arrays of 2^31 elements and more, mapped
// by the stand-in without being touched, still need their address space.
// Under a limit such as `ulimit -v` they are skipped, never failed.
#pragma once

#include <cstddef>
#include <string>

#include "host/standin/platform.h"

namespace address_space {

// Empty when `doubles` doubles of address space can be mapped at once, else
// why the test cannot run.
inline std::string unreservable(std::size_t doubles) {
  const std::size_t bytes = doubles * sizeof(double);
  if (void* p = standin::platform::map_lazily(bytes)) {
    standin::platform::unmap(p, bytes);
    return {};
  }
  return "needs " + std::to_string((bytes + (std::size_t{1} << 30) - 1) >> 30) +
         " GiB of address space (never touched), which this process cannot reserve "
         "(ulimit -v?); ctest -LE huge leaves out every such test";
}

}  // namespace address_space
