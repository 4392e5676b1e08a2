# make test   install what is missing, build, run every test (CTest)
# make demo   install what is missing, build, run the denoising demo (IMAGE=path for another picture)
# make bench  build and run the benchmarks
# make package  build, then the archives in $(BUILD)/dist (Linux; Windows when
#               $(BUILD)/windows/matlab exists)
# make format         format every C++ file in place
# make format-check   fail when a C++ file is not formatted
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: build test demo bench deps clean format format-check package

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

demo: build
	sh demo/run.sh $(BUILD) $(IMAGE)

bench: deps
	tools/install-deps.sh libbenchmark-dev
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DPATCHMEX_BENCH=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/bench/patchmex_bench

package: build
	cmake --build $(BUILD) --target patchmex_package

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
