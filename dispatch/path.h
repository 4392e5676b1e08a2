// The code path of a module's kernels, chosen once when the module is
// loaded: AVX2 where the processor has it, the plain path on every other
// processor and architecture, or when PATCHMEX_FORCE_SCALAR is set (to
// anything but empty or "0"). Every path gives the same bits.
#pragma once

#include <cstdlib>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
// Only the code between these two uses AVX2; the rest of the module stays
// baseline x86-64, so it loads and runs on any x86-64 processor.
#define PATCHMEX_AVX2_PATH 1
#ifdef __clang__
#define PATCHMEX_AVX2_BEGIN \
  _Pragma("clang attribute push(__attribute__((target(\"avx2\"))), apply_to = function)")
#define PATCHMEX_AVX2_END _Pragma("clang attribute pop")
#else
#define PATCHMEX_AVX2_BEGIN _Pragma("GCC push_options") _Pragma("GCC target(\"avx2\")")
#define PATCHMEX_AVX2_END _Pragma("GCC pop_options")
#endif
#endif

namespace dispatch {

enum class Path { plain, avx2 };

inline const char* name(Path p) {
  return p == Path::avx2 ? "avx2" : "plain";
}

// Whether this process may run p.
inline bool available(Path p) {
  if (p == Path::plain) return true;
#ifdef PATCHMEX_AVX2_PATH
  // The choice is made in a static initializer, possibly before libgcc's own.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

inline bool plain_forced() {
#ifdef PATCHMEX_AVX2_PATH
  const char* v = std::getenv("PATCHMEX_FORCE_SCALAR");
  return v != nullptr && *v != '\0' && !(v[0] == '0' && v[1] == '\0');
#else
  return true;
#endif
}

inline Path chosen() {
  return !plain_forced() && available(Path::avx2) ? Path::avx2 : Path::plain;
}

}  // namespace dispatch
