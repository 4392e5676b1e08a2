# Cross build for 64-bit ARM Linux (Debian g++-aarch64-linux-gnu):
#   cmake -S . -B build/arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# Test executables run under qemu-aarch64 (Debian qemu-user), which finds the
# target's loader and libraries in the cross toolchain's sysroot.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(PATCHMEX_AARCH64 aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${PATCHMEX_AARCH64}-gcc)
set(CMAKE_CXX_COMPILER ${PATCHMEX_AARCH64}-g++)

# Libraries and headers of the target only; programs (qemu, the shell tools
# of the tests) of the build machine.
set(PATCHMEX_AARCH64_SYSROOT /usr/${PATCHMEX_AARCH64})
set(CMAKE_FIND_ROOT_PATH ${PATCHMEX_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(PATCHMEX_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(PATCHMEX_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PATCHMEX_QEMU_AARCH64} -L ${PATCHMEX_AARCH64_SYSROOT})
endif()
