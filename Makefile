# Each job first installs what it needs and is missing (tools/install-deps.sh JOB).
# make test   build, run every test (CTest) of every build tree, one count at the end
# make sanitize  build with AddressSanitizer and UBSan in $(BUILD)/sanitize, run the C++ tests
# make tsan   build with ThreadSanitizer in $(BUILD)/tsan, run the tests of the code that runs threads
# make demo   build, run the denoising demo
#             (IMAGE=path for another picture, OUT=path for the result)
# make bench  build and run the benchmarks; their output also in $(BUILD)/bench/results.txt,
#             their speed-ups drawn in $(BUILD)/bench/speedups.png (gnuplot)
# make package  build, then the archives in $(BUILD)/dist (Linux; Windows when
#               $(BUILD)/windows/matlab exists; ARM64 when $(BUILD)/arm64/octave does)
# make windows  cross-build the Windows modules into $(WINDOWS_BUILD) (part of make build)
# make arm64  cross-build the ARM64 modules and Octave folder into $(ARM64_BUILD)
#             (part of make build when the cross compiler and qemu are installed)
# make fuzz   build the fuzz targets (clang, sanitizers) and run each for FUZZ_TIME seconds
# make format         format every C++ file in place
# make format-check   fail when a C++ file is not formatted
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
WINDOWS_BUILD ?= $(BUILD)/windows
ARM64_BUILD ?= $(BUILD)/arm64
# What the ARM64 build and its tests need and is not installed (Debian
# g++-aarch64-linux-gnu, qemu-user); looked up when a recipe runs, after deps.
ARM64_MISSING = $(strip $(foreach tool,aarch64-linux-gnu-g++ qemu-aarch64,\
  $(if $(shell command -v $(tool)),,$(tool))))
ARM64_SKIPPED = echo "ARM64 build and tests skipped: $(ARM64_MISSING) not installed"
# An ARM64 Debian root with Octave, for the Octave tests of the ARM64 folder
# (tools/arm64-octave-root.sh; about 160 MB downloaded once).
ARM64_ROOT ?= $(BUILD)/arm64-root

# The nested makes of the CMake build: no "Entering directory" lines.
MAKEFLAGS += --no-print-directory

# Under make -jN the CMake build joins make's job server (the recipe lines
# start with '+'); a -j of its own would reset it, with a warning. Expanded
# when a recipe runs, where MAKEFLAGS names the job server.
BUILD_JOBS = $(if $(findstring jobserver,$(MAKEFLAGS)),,-j $(JOBS))
CONFIGURE = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
COMPILE = cmake --build $(BUILD) $(BUILD_JOBS)
# The tests on, whatever an earlier configure left in the cache.
TESTS_ON = -DPATCHMEX_TESTS=ON -DPATCHMEX_TESTS_REQUIRED=ON

SANITIZE_BUILD ?= $(BUILD)/sanitize

FUZZ_BUILD ?= $(BUILD)/fuzz
FUZZ_TIME ?= 600
FUZZ_FLAGS ?=

.PHONY: build test sanitize sanitize-build tsan tsan-build demo bench clean format format-check package windows \
  arm64 arm64-tests fuzz fuzz-build fuzz-test fuzz-test-build deps-demo deps-test deps-package \
  deps-bench deps-format

build: deps-package
	$(CONFIGURE)
	+$(COMPILE)
	+$(MAKE) windows
	+$(if $(ARM64_MISSING),@$(ARM64_SKIPPED),$(MAKE) arm64)

# Every test of every build: the tests on (GoogleTest required), the Octave
# tests on when Octave is installed, and a suite fails when no test ran. The
# Windows and ARM64 builds come after the Linux one: their identity tests run
# the Linux build's program. The ARM64 tests leave out the Huge ones
# (tests/qemu.cmake says why).
test: deps-test sanitize-build tsan-build fuzz-test-build
	$(CONFIGURE) $(TESTS_ON) -DPATCHMEX_OCTAVE=ON
	+$(COMPILE)
	+$(MAKE) windows WINDOWS_FLAGS="$(TESTS_ON)"
	+$(if $(ARM64_MISSING),@$(ARM64_SKIPPED),$(MAKE) arm64-tests)
	@$(SUITES_START)
	@$(SUITE) linux $(BUILD)
	@$(SUITE) sanitize $(SANITIZE_BUILD) --if '$(ASAN_ROOM)' $(SANITIZE_CTEST)
	@$(SUITE) tsan $(TSAN_BUILD) --if '$(ASAN_ROOM)'
	@$(SUITE) fuzz $(FUZZ_BUILD)/fuzz --if '$(ASAN_ROOM)'
	@$(SUITE) windows $(WINDOWS_BUILD)
	@$(SUITE) arm64 $(ARM64_BUILD) --if '$(ARM64_READY)'
	@$(SUITES_SUMMARY)

# The suites of make test: one line each, $(SUITE) NAME TREE [--if 'COMMAND']
# [CTEST ARGS], run in order, each with its output in $(TEST_LOGS)/NAME.log
# and one line of counts (the failed tests' output in full); a suite whose
# COMMAND fails is skipped, COMMAND's output the reason. The summary ends
# with one line, "N passed, M failed", and fails when a test failed.
TEST_LOGS = $(BUILD)/test-logs
SUITE = CTEST_PARALLEL_LEVEL=$(JOBS) tools/test-suite.sh $(TEST_LOGS)
SUITES_START = tools/test-suite.sh --start $(TEST_LOGS)
SUITES_SUMMARY = tools/test-suite.sh --summary $(TEST_LOGS)
# AddressSanitizer and ThreadSanitizer cannot run under a limit on the
# address space (ulimit -v).
ASAN_ROOM = tools/address-space.sh
ARM64_READY = $(if $(ARM64_MISSING),$(ARM64_SKIPPED); false,true)

# The Windows modules, cross-built with mingw-w64; their tests run under Wine
# and compare the identity calls with the Linux build in $(BUILD).
# The toolchain file is read by the first configure only: given again, CMake
# would warn that it is unused.
windows: deps-package
	cmake -S . -B $(WINDOWS_BUILD) \
	  $(if $(wildcard $(WINDOWS_BUILD)/CMakeCache.txt),,-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake) \
	  -DCMAKE_BUILD_TYPE=Release -DPATCHMEX_LINUX_BUILD=$(abspath $(BUILD)) $(CMAKE_FLAGS) \
	  $(WINDOWS_FLAGS)
	+cmake --build $(WINDOWS_BUILD) $(BUILD_JOBS)

# The ARM64 modules and Octave folder, cross-built with aarch64-linux-gnu-g++;
# their tests run under qemu-aarch64 and compare the identity calls with the
# Linux build in $(BUILD). The toolchain file is read by the first configure
# only, as for Windows.
arm64: deps-package
	cmake -S . -B $(ARM64_BUILD) \
	  $(if $(wildcard $(ARM64_BUILD)/CMakeCache.txt),,-DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake) \
	  -DCMAKE_BUILD_TYPE=Release -DPATCHMEX_LINUX_BUILD=$(abspath $(BUILD)) $(CMAKE_FLAGS) \
	  $(ARM64_FLAGS)
	+cmake --build $(ARM64_BUILD) $(BUILD_JOBS)

# The ARM64 tree with its tests, and its Octave tests when the ARM64 Octave
# root can be made; without it they are left out, and said so.
arm64-tests:
	+@if tools/arm64-octave-root.sh $(ARM64_ROOT); then root=$(abspath $(ARM64_ROOT)); else \
	  echo "ARM64 Octave tests left out: no ARM64 Octave root in $(ARM64_ROOT)"; root=; fi; \
	  $(MAKE) arm64 ARM64_FLAGS="$(TESTS_ON) -DPATCHMEX_TARGET_OCTAVE_ROOT=$$root"

# The demo runs in Octave: the Octave folder on, whatever the cache holds.
# DEMO_COMPARE=1 also times the one-pass method on the same noisy image.
DEMO_COMPARE ?=

demo: deps-demo
	$(CONFIGURE) -DPATCHMEX_OCTAVE=ON
	+$(COMPILE)
	DEMO_COMPARE=$(DEMO_COMPARE) sh demo/run.sh "$(BUILD)" "$(IMAGE)" "$(OUT)"

# The modules, the stand-in host and the C++ tests built with the sanitizers;
# valgrind and Octave stay with the normal build. Unoptimized, it builds in
# less than half the time. Left out: the one test that reads 16 GiB of a
# mapped array, which the sanitizers do not watch (guard pages do), and which
# takes minutes under them. Skipped, and said so, under a limit on the
# address space (ulimit -v), which the sanitizers cannot run with.
sanitize: sanitize-build
	@$(SUITES_START)
	@$(SUITE) sanitize $(SANITIZE_BUILD) --if '$(ASAN_ROOM)' $(SANITIZE_CTEST)
	@$(SUITES_SUMMARY)

SANITIZE_CTEST = -E StackIsAddressedIn64Bits

sanitize-build: deps-test
	+@if tools/address-space.sh "the sanitized build and its tests"; then \
	  cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_CXX_FLAGS_RELEASE="-O0 -DNDEBUG" -DPATCHMEX_SANITIZE=ON $(TESTS_ON) $(CMAKE_FLAGS) && \
	  cmake --build $(SANITIZE_BUILD) $(BUILD_JOBS); \
	fi

# The modules, the stand-in host and the tests of the code that runs threads
# (simgroup's, its kernel's and workers/'s) built with ThreadSanitizer (GCC,
# whose runtime the modules loaded by dlopen share); any report fails its
# test. Skipped, as the sanitized build is, under ulimit -v.
TSAN_BUILD ?= $(BUILD)/tsan

tsan: tsan-build
	@$(SUITES_START)
	@$(SUITE) tsan $(TSAN_BUILD) --if '$(ASAN_ROOM)'
	@$(SUITES_SUMMARY)

tsan-build: deps-test
	+@if tools/address-space.sh "the ThreadSanitizer build and its tests"; then \
	  cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g -DNDEBUG" -DPATCHMEX_TSAN=ON -DPATCHMEX_OCTAVE=OFF \
	    $(TESTS_ON) $(CMAKE_FLAGS) && \
	  cmake --build $(TSAN_BUILD) $(BUILD_JOBS); \
	fi

# BENCH_PIN="taskset -c 13" runs the benchmarks on one idle core (those on
# all processors, simgroup's threads, run unpinned after them).
# bench/run.sh keeps what they print and charts it.
BENCH_PIN ?=

bench: deps-bench
	$(CONFIGURE) -DPATCHMEX_BENCH=ON
	+$(COMPILE)
	sh bench/run.sh $(BUILD) $(BENCH_PIN)

package: build
	cmake --build $(BUILD) --target patchmex_package

# Fuzz targets and the leak test: a clang tree of their own, everything in it
# built with AddressSanitizer and UndefinedBehaviorSanitizer.
fuzz-build: deps-test
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DPATCHMEX_FUZZ=ON \
	  -DPATCHMEX_TESTS=OFF -DPATCHMEX_OCTAVE=OFF $(FUZZ_FLAGS)
	+cmake --build $(FUZZ_BUILD) $(BUILD_JOBS)

fuzz: fuzz-build
	sh fuzz/run.sh $(FUZZ_BUILD)/fuzz $(FUZZ_TIME)

# What make test runs of the fuzz tree: each target briefly, the known
# findings, the leak test; skipped, as the sanitized build is, under ulimit -v.
fuzz-test: fuzz-test-build
	@$(SUITES_START)
	@$(SUITE) fuzz $(FUZZ_BUILD)/fuzz --if '$(ASAN_ROOM)'
	@$(SUITES_SUMMARY)

fuzz-test-build: deps-test
	+@if tools/address-space.sh "the fuzz targets and the leak test"; then \
	  $(MAKE) fuzz-build; \
	fi

# What each job needs, installed when missing (tools/install-deps.sh JOB).
deps-demo deps-test deps-package deps-bench deps-format:
	tools/install-deps.sh $(@:deps-%=%)

# Every C++ file that git knows, with the tree's one .clang-format.
FORMAT_FILES = git ls-files -z '*.cpp' '*.h'

format: deps-format
	$(FORMAT_FILES) | xargs -0 clang-format -i

format-check: deps-format
	$(FORMAT_FILES) | xargs -0 clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD)
