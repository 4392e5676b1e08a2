# make test   install what is missing, build, run every test (CTest), also the sanitized run
# make sanitize  build with AddressSanitizer and UBSan in $(BUILD)/sanitize, run the C++ tests
# make demo   install what is missing, build, run the denoising demo
#             (IMAGE=path for another picture, OUT=path for the result)
# make bench  build and run the benchmarks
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

.PHONY: build test sanitize demo bench deps clean format format-check package windows arm64 \
  arm64-tests fuzz fuzz-build fuzz-test

build: deps
	$(CONFIGURE)
	+$(COMPILE)
	+$(MAKE) windows
	+$(if $(ARM64_MISSING),@$(ARM64_SKIPPED),$(MAKE) arm64)

# Every test of both builds: the tests on (GoogleTest required), the Octave
# tests on when Octave is installed, and CTest fails when no test ran. The
# Windows and ARM64 builds come after it: their identity tests run the Linux
# build's. The ARM64 tests leave out the Huge ones (tests/qemu.cmake says why).
test: deps sanitize fuzz-test
	$(CONFIGURE) $(TESTS_ON) -DPATCHMEX_OCTAVE=ON
	+$(COMPILE)
	+$(MAKE) windows WINDOWS_FLAGS="$(TESTS_ON)"
	+$(if $(ARM64_MISSING),@$(ARM64_SKIPPED),$(MAKE) arm64-tests)
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure --no-tests=error -j $(JOBS)
	$(if $(ARM64_MISSING),@$(ARM64_SKIPPED),ctest --test-dir $(ARM64_BUILD) --output-on-failure --no-tests=error -j $(JOBS))

# The Windows modules, cross-built with mingw-w64; their tests run under Wine
# and compare the identity calls with the Linux build in $(BUILD).
windows: deps
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DPATCHMEX_LINUX_BUILD=$(abspath $(BUILD)) $(CMAKE_FLAGS) \
	  $(WINDOWS_FLAGS)
	+cmake --build $(WINDOWS_BUILD) $(BUILD_JOBS)

# The ARM64 modules and Octave folder, cross-built with aarch64-linux-gnu-g++;
# their tests run under qemu-aarch64 and compare the identity calls with the
# Linux build in $(BUILD).
arm64: deps
	cmake -S . -B $(ARM64_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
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
demo: deps
	$(CONFIGURE) -DPATCHMEX_OCTAVE=ON
	+$(COMPILE)
	sh demo/run.sh "$(BUILD)" "$(IMAGE)" "$(OUT)"

# The modules, the stand-in host and the C++ tests built with the sanitizers;
# valgrind and Octave stay with the normal build. Unoptimized, it builds in
# less than half the time. Left out: the one test that reads 16 GiB of a
# mapped array, which the sanitizers do not watch (guard pages do), and which
# takes minutes under them. Skipped, and said so, under a limit on the
# address space (ulimit -v), which the sanitizers cannot run with.
sanitize: deps
	+@if tools/address-space.sh "the sanitized build and its tests"; then \
	  cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Release \
	    -DCMAKE_CXX_FLAGS_RELEASE="-O0 -DNDEBUG" -DPATCHMEX_SANITIZE=ON $(TESTS_ON) $(CMAKE_FLAGS) && \
	  cmake --build $(SANITIZE_BUILD) $(BUILD_JOBS) && \
	  ctest --test-dir $(SANITIZE_BUILD) --output-on-failure --no-tests=error -j $(JOBS) \
	    -E StackIsAddressedIn64Bits; \
	fi

# BENCH_PIN="taskset -c 13" runs the benchmarks on one idle core.
BENCH_PIN ?=

bench: deps
	$(CONFIGURE) -DPATCHMEX_BENCH=ON
	+$(COMPILE)
	$(BENCH_PIN) $(BUILD)/bench/patchmex_bench
	if command -v octave-cli >/dev/null && [ -f $(BUILD)/octave/simscan.mex ]; then \
	  $(BENCH_PIN) octave-cli --norc --no-history --quiet --path $(BUILD)/octave --path bench \
	    --eval octave_bench; fi

package: build
	cmake --build $(BUILD) --target patchmex_package

# Fuzz targets and the leak test: a clang tree of their own, everything in it
# built with AddressSanitizer and UndefinedBehaviorSanitizer.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DPATCHMEX_FUZZ=ON \
	  -DPATCHMEX_TESTS=OFF -DPATCHMEX_OCTAVE=OFF $(FUZZ_FLAGS)
	+cmake --build $(FUZZ_BUILD) $(BUILD_JOBS)

fuzz: fuzz-build
	sh fuzz/run.sh $(FUZZ_BUILD)/fuzz $(FUZZ_TIME)

# What make test runs of the fuzz tree: each target briefly, the known
# findings, the leak test; skipped, as the sanitized build is, under ulimit -v.
fuzz-test: deps
	+@if tools/address-space.sh "the fuzz targets and the leak test"; then \
	  $(MAKE) fuzz-build && \
	  ctest --test-dir $(FUZZ_BUILD)/fuzz --output-on-failure --no-tests=error -j $(JOBS); \
	fi

deps:
	tools/install-deps.sh

# Every C++ file that git knows, with the tree's one .clang-format.
FORMAT_FILES = git ls-files -z '*.cpp' '*.h'

format:
	tools/install-deps.sh clang-format
	$(FORMAT_FILES) | xargs -0 clang-format -i

format-check:
	tools/install-deps.sh clang-format
	$(FORMAT_FILES) | xargs -0 clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD)
