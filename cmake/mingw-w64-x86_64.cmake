# Cross build for 64-bit Windows with mingw-w64 (Debian g++-mingw-w64-x86-64):
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Test executables run under Wine (Debian wine64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix thread model, whose C++ runtime has std::mutex (GoogleTest needs
# it); linked statically, like the rest of the runtime (see patchmex_flags).
set(PATCHMEX_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PATCHMEX_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PATCHMEX_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${PATCHMEX_MINGW}-windres)

# Libraries and headers of the target only; programs (Wine, the shell tools
# of the tests) of the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${PATCHMEX_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The 64-bit loader itself: the wine wrapper looks for a 32-bit Wine first.
find_program(PATCHMEX_WINE NAMES wine64 PATHS /usr/lib/wine /usr/lib64/wine NO_DEFAULT_PATH)
find_program(PATCHMEX_WINE NAMES wine64 wine)
if(PATCHMEX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${PATCHMEX_WINE})
endif()
