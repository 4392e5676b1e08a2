#include "workers/workers.h"

#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#endif
#endif

// glibc 2.34 moved the threads from libpthread into libc under a new symbol
// version and kept the old one beside it; the old one is what a host with
// glibc 2.17 has (in libpthread.so.0, which the module therefore needs). The
// sanitizers' runtimes catch the calls under their own names.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PATCHMEX_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PATCHMEX_SANITIZED 1
#endif
#endif
#if defined(__GLIBC__) && !defined(PATCHMEX_SANITIZED)
#if defined(__x86_64__)
__asm__(".symver pthread_create, pthread_create@GLIBC_2.2.5");
__asm__(".symver pthread_join, pthread_join@GLIBC_2.2.5");
#elif defined(__aarch64__)
__asm__(".symver pthread_create, pthread_create@GLIBC_2.17");
__asm__(".symver pthread_join, pthread_join@GLIBC_2.17");
#endif
#endif

namespace workers {

namespace {

// What every worker of one call shares. The next item to hand out has a
// cache line of its own, so that taking a run does not evict what the others
// only read.
struct Shared {
  Task task;
  void* context;
  std::int64_t count, run_length;
  alignas(64) std::atomic<std::int64_t> next{0};
};

struct Worker {
  Shared* shared;
  std::int32_t index;
};

void work(Shared& s, std::int32_t index) {
  for (;;) {
    const std::int64_t first = s.next.fetch_add(s.run_length, std::memory_order_relaxed);
    if (first >= s.count) return;
    const std::int64_t last = first + s.run_length < s.count ? first + s.run_length : s.count;
    s.task(s.context, index, first, last);
  }
}

void* start(void* arg) {
  const Worker& w = *static_cast<const Worker*>(arg);
  work(*w.shared, w.index);
  return nullptr;
}

// A decimal number and nothing else, spaces around it allowed: no hex, no
// "inf" or "nan", which strtod would also read.
bool decimal(const char* text) {
  bool digit = false;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p >= '0' && *p <= '9')
      digit = true;
    else if (std::strchr(".eE+- \t", *p) == nullptr)
      return false;
  }
  return digit;
}

}  // namespace

std::int32_t processors() {
#if defined(_WIN32)
  DWORD_PTR process = 0, system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0) {
    std::int32_t n = 0;
    for (; process != 0; process &= process - 1) ++n;
    if (n > 0) return n;
  }
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<std::int32_t>(info.dwNumberOfProcessors) : 1;
#else
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
#endif
  const long n = sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<std::int32_t>(n < 0x7fffffff ? n : 0x7fffffff) : 1;
#endif
}

std::int64_t default_count() {
  constexpr double kLargest = 2147483647.0;
  if (const char* text = std::getenv("PATCHMEX_THREADS"); text != nullptr && decimal(text)) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    while (*end == ' ' || *end == '\t') ++end;
    // A number past the doubles ("1e400") reads as Inf, no whole number.
    if (*end == '\0' && std::isfinite(v) && v >= 1.0 && v == std::floor(v))
      return static_cast<std::int64_t>(v < kLargest ? v : kLargest);
  }
  return processors();
}

std::int32_t run(std::int32_t workers, std::int64_t count, Task task, void* context) {
  if (count <= 0) return 0;
  std::int32_t wanted = workers < kMostWorkers ? workers : kMostWorkers;
  if (wanted > count) wanted = static_cast<std::int32_t>(count);
  if (wanted < 1) wanted = 1;
  Shared shared{task, context, count, 1, {}};
  // Runs of several items, so that handing them out costs nothing beside
  // them, and short enough (some 32 per worker) that the workers end together.
  const std::int64_t length = count / (std::int64_t{wanted} * 32);
  shared.run_length = length < 1 ? 1 : length > 64 ? 64 : length;

  pthread_t threads[kMostWorkers];
  Worker workers_of[kMostWorkers];
  std::int32_t started = 1;  // the calling thread is worker 0
  for (; started < wanted; ++started) {
    workers_of[started] = {&shared, started};
    if (pthread_create(&threads[started], nullptr, start, &workers_of[started]) != 0) break;
  }
  work(shared, 0);
  for (std::int32_t k = 1; k < started; ++k) pthread_join(threads[k], nullptr);
  return started;
}

}  // namespace workers
