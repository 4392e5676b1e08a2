// Shared by the huge-array tests: arrays of 2^31 elements and more, mapped
// by the stand-in without being touched, still need their address space.
// Under a limit such as `ulimit -v` they are skipped, never failed.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <string>

namespace huge {

// Empty when `doubles` doubles of address space can be mapped at once, else
// why the test cannot run.
inline std::string unreservable(std::size_t doubles) {
  const std::size_t bytes = doubles * sizeof(double);
  void* p = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p != MAP_FAILED) {
    munmap(p, bytes);
    return {};
  }
  return "needs " + std::to_string((bytes + (std::size_t{1} << 30) - 1) >> 30) +
         " GiB of address space (never touched), which this process cannot reserve "
         "(ulimit -v?); ctest -LE huge leaves out every such test";
}

}  // namespace huge
