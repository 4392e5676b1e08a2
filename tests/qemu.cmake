# Tests of the ARM64 build under qemu-aarch64 (user mode): each executable
# target as a test's COMMAND runs under the toolchain's emulator, which CMake
# prepends. No session to start or stop.
#
# The Huge tests are left out here: each maps up to 128 GiB, and the one
# that reads 16 GiB of it would take most of an hour under emulation. The
# x86-64 build runs them.

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  message(FATAL_ERROR "ARM64 tests need qemu-aarch64 (Debian qemu-user), none found; -DPATCHMEX_TESTS=OFF builds without them")
endif()
message(STATUS "ARM64 tests under ${CMAKE_CROSSCOMPILING_EMULATOR}; the Huge tests left out "
  "(128 GiB mappings, a 16 GiB read under emulation)")
set(PATCHMEX_CROSS_PREFIX arm64)
# The emulator as one -D value, commas for its list.
string(REPLACE ";" "," patchmex_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")

# patchmex_cross_test(NAME COMMAND...): a test run under the emulator.
function(patchmex_cross_test name)
  add_test(NAME ${name} COMMAND ${ARGN})
endfunction()
