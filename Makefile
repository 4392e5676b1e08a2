# make test   install what is missing, build, run every test (CTest), also the sanitized run
# make sanitize       build with AddressSanitizer and UBSan in $(BUILD)/sanitize, run the C++ tests
# make demo   install what is missing, build, run the denoising demo (IMAGE=path for another picture)
# make bench  build and run the benchmarks
# make format         format every C++ file in place
# make format-check   fail when a C++ file is not formatted
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

SANITIZE_BUILD ?= $(BUILD)/sanitize

.PHONY: build test sanitize demo bench deps clean format format-check

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build sanitize
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The modules, the stand-in host and the C++ tests built with the sanitizers;
# valgrind and Octave stay with the normal build. Unoptimized, it builds in
# less than half the time. Left out: the one test that reads 16 GiB of a
# mapped array, which the sanitizers do not watch (guard pages do), and which
# takes minutes under them.
sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O0 -DNDEBUG" \
	  -DPATCHMEX_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS) -E StackIsAddressedIn64Bits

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
