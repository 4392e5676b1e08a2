// Where the stand-in host differs between Linux and Windows: loading a module
// and mapping huge arrays whose untouched pages cost no memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX  // MSVC's windows.h would make std::max and numeric_limits::max macros
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace standin {
namespace platform {

#ifdef _WIN32

// Null on failure; last_error() then says why.
inline void* open_library(const std::string& path) {
  return reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
}
inline void* find_symbol(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}
inline void close_library(void* library) {
  FreeLibrary(static_cast<HMODULE>(library));
}
// The loader's code and Windows' text for it (126: a module or a DLL it
// needs was not found; Wine's err messages name which).
inline std::string last_error() {
  const DWORD code = GetLastError();
  char text[512] = {};
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                 sizeof text, nullptr);
  std::string message = "error " + std::to_string(code) + ": " + text;
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  return message;
}

// Committed pages are zero and take memory only once touched. Null on failure.
inline void* map_lazily(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}
inline void unmap(void* p, std::size_t) {
  VirtualFree(p, 0, MEM_RELEASE);
}

#else

inline void* open_library(const std::string& path) {
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}
inline void* find_symbol(void* library, const char* name) {
  return dlsym(library, name);
}
inline void close_library(void* library) {
  dlclose(library);
}
inline std::string last_error() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

inline std::size_t page_size() {
  static const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

// Whole pages for the data, plus a guard page on either side.
inline std::size_t mapped_length(std::size_t bytes) {
  const std::size_t page = page_size();
  return (bytes + page - 1) / page * page + 2 * page;
}

// MAP_NORESERVE: pages cost nothing until they are touched. The data sits
// between two inaccessible pages, its end flush against the second, so a
// read past either end faults. Null on failure.
inline void* map_lazily(std::size_t bytes) {
  const std::size_t length = mapped_length(bytes), page = page_size();
  void* base = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (base == MAP_FAILED) return nullptr;
  auto* first = static_cast<char*>(base) + page;
  if (mprotect(first, length - 2 * page, PROT_READ | PROT_WRITE) != 0) {
    munmap(base, length);
    return nullptr;
  }
  // The start stays aligned to any element size, a divisor of the page size.
  return first + (length - 2 * page - bytes);
}
inline void unmap(void* p, std::size_t bytes) {
  // The data starts inside the page after the first guard.
  const std::size_t page = page_size();
  const auto start = reinterpret_cast<std::uintptr_t>(p);
  munmap(reinterpret_cast<void*>(start / page * page - page), mapped_length(bytes));
}

#endif

}  // namespace platform
}  // namespace standin
