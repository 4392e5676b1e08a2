# make test   install what is missing, build, run every test (CTest)
# make demo   install what is missing, build, run the denoising demo (IMAGE=path for another picture)
# make bench  build and run the benchmarks
# make fuzz   build the fuzz targets (clang, sanitizers) and run each for FUZZ_TIME seconds
# make format         format every C++ file in place
# make format-check   fail when a C++ file is not formatted
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_BUILD ?= build/fuzz
FUZZ_TIME ?= 600
FUZZ_FLAGS ?=

.PHONY: build test demo bench deps clean format format-check fuzz fuzz-build

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build fuzz-build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	ctest --test-dir $(FUZZ_BUILD)/fuzz --output-on-failure -j $(JOBS)

demo: build
	sh demo/run.sh $(BUILD) $(IMAGE)

bench: deps
	tools/install-deps.sh libbenchmark-dev
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPATCHMEX_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/patchmex_bench

# Fuzz targets and the leak test: a clang tree of their own, everything in it
# built with AddressSanitizer and UndefinedBehaviorSanitizer.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DPATCHMEX_FUZZ=ON \
	  -DPATCHMEX_TESTS=OFF -DPATCHMEX_OCTAVE=OFF $(FUZZ_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

fuzz: fuzz-build
	sh fuzz/run.sh $(FUZZ_BUILD)/fuzz $(FUZZ_TIME)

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
