# make test   install what is missing, build, run every test (CTest)
# make demo   install what is missing, build, run the denoising demo (IMAGE=path for another picture)
# make bench  build and run the benchmarks
# make windows        cross-build the Windows modules into $(WINDOWS_BUILD) (part of make build)
# make format         format every C++ file in place
# make format-check   fail when a C++ file is not formatted
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
WINDOWS_BUILD ?= $(BUILD)/windows

.PHONY: build test demo bench deps clean format format-check windows

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	$(MAKE) --no-print-directory windows

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(WINDOWS_BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# The Windows modules, cross-built with mingw-w64; their tests run under Wine
# and compare the identity calls with the Linux build in $(BUILD).
windows: deps
	cmake -S . -B $(WINDOWS_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DPATCHMEX_LINUX_BUILD=$(abspath $(BUILD)) $(CMAKE_FLAGS)
	cmake --build $(WINDOWS_BUILD) -j $(JOBS)

demo: build
	sh demo/run.sh $(BUILD) $(IMAGE)

bench: deps
	tools/install-deps.sh libbenchmark-dev
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPATCHMEX_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/patchmex_bench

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
