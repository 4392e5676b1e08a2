// The test process itself: an environment variable set for a while, and the
// number of threads it runs (to see that none outlives a call).
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#elif defined(__linux__)
#include <dirent.h>
#endif

namespace process {

// NAME set to a value (or removed, for null) until the end of the scope,
// then given back the value it had. Windows removes a variable set to "".
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      had_ = true;
      before_ = old;
    }
    set(name, value);
  }
  ~ScopedVariable() { set(name_.c_str(), had_ ? before_.c_str() : nullptr); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  static void set(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
#endif
  }

  std::string name_, before_;
  bool had_ = false;
};

// The threads of this process, or -1 where that cannot be read.
inline int thread_count() {
#ifdef _WIN32
  const HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (all == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 e;
  e.dwSize = sizeof e;
  int n = 0;
  for (BOOL more = Thread32First(all, &e); more; more = Thread32Next(all, &e))
    n += e.th32OwnerProcessID == GetCurrentProcessId();
  CloseHandle(all);
  return n;
#elif defined(__linux__)
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return -1;
  int n = 0;
  while (const dirent* e = readdir(tasks))
    if (e->d_name[0] != '.') ++n;
  closedir(tasks);
  return n;
#else
  return -1;
#endif
}

// The thread count once it has come back to `before`, or what it still is
// after some seconds: a joined thread may stay listed a moment while the
// system releases it.
inline int thread_count_settled(int before) {
  int now = thread_count();
  for (int tries = 0; now != before && tries < 500; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    now = thread_count();
  }
  return now;
}

}  // namespace process
