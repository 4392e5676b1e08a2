# make test   install what is missing, build, run every test (CTest)
# make demo   install what is missing, build, run the denoising demo (IMAGE=path for another picture)
# make bench  build and run the benchmarks
# make format         format every C++ file in place
# make format-check   fail when a C++ file is not formatted
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: build test demo bench deps clean format format-check

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	sh demo/run.sh $(BUILD) $(IMAGE)

# BENCH_PIN="taskset -c 13" runs the benchmarks on one idle core.
BENCH_PIN ?=

bench: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPATCHMEX_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	$(BENCH_PIN) $(BUILD)/bench/patchmex_bench
	if command -v octave-cli >/dev/null && [ -f $(BUILD)/octave/simscan.mex ]; then \
	  $(BENCH_PIN) octave-cli --norc --no-history --quiet --path $(BUILD)/octave --path bench \
	    --eval octave_bench; fi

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
