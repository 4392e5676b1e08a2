# make test   install what is missing, build, run every test (CTest)
# make demo   install what is missing, build, run the denoising demo (IMAGE=path for another picture)
# make bench  build and run the benchmarks
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: build test demo bench deps clean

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

deps:
	tools/install-deps.sh

clean:
	rm -rf $(BUILD)
