# Skelwright's two entry points: `make run` and `make test`. A plain `make` only builds.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 15
SHELL      := /bin/bash -o pipefail
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build run test test-release test-asan test-fuzz fuzz fuzz-build deps install clean

all: build

deps:
	@scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/skelwright

test: test-release test-asan test-fuzz
	@scripts/test-summary $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) | tee $(BUILD)/ctest.log

test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSKELWRIGHT_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) | tee $(ASAN_BUILD)/ctest.log

# The fuzz targets, built with clang; `make test` runs each briefly, `make fuzz` for longer and
# keeps what it finds in the corpus.
fuzz-build: deps
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DSKELWRIGHT_FUZZ=ON -DSKELWRIGHT_TESTS=OFF -DSKELWRIGHT_BENCH=OFF -DSKELWRIGHT_WERROR=OFF \
	    $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

test-fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD) 300 --keep

install: build
	cmake --install $(BUILD) $(if $(PREFIX),--prefix $(PREFIX),)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
