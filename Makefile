# Skelwright's two entry points: `make run` and `make test`. A plain `make` only builds.
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 15
SHELL      := /bin/bash -o pipefail
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
# No "Entering directory" lines from the make that cmake --build runs.
MAKEFLAGS  += --no-print-directory

.PHONY: all build configure program run test test-release test-tidy test-asan test-fuzz fuzz \
        fuzz-build deps deps-program install deb clean

all: build

# Everything the tests, the checks and the benchmarks need; `deps-program` only what building and
# running the program needs.
deps:
	@scripts/install-deps

deps-program:
	@scripts/install-deps program

# Everything: the program, the tests and the benchmarks.
configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKELWRIGHT_TESTS=ON \
	    -DSKELWRIGHT_BENCH=ON $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The program alone. A build folder configured before keeps its tests and benchmarks; a new one
# gets them only where GoogleTest and Google Benchmark are installed.
program: deps-program
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target skelwright

run: program
	./$(BUILD)/skelwright

# Every stage runs even when one before it failed; each one's time goes to BUILD/stage-times. The
# summary comes last, with those times, and fails the target when anything failed.
test:
	@mkdir -p $(BUILD); rm -f $(BUILD)/stage-times; status=0; \
	for stage in release tidy asan fuzz; do \
	    start=$$(date +%s); \
	    $(MAKE) test-$$stage || status=1; \
	    echo "$$stage $$(($$(date +%s) - start))" >>$(BUILD)/stage-times; \
	done; \
	scripts/test-summary $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) || status=1; \
	exit $$status

# The release suite without clang-tidy, which test-tidy runs once, for this build only.
test-release:
	@rm -f $(BUILD)/ctest.log
	$(MAKE) build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE tidy | tee $(BUILD)/ctest.log

# clang-tidy over the release build's sources; a file whose translation unit did not change since
# the last run keeps its result from BUILD/tidy-cache/.
test-tidy: configure
	@rm -f $(BUILD)/tidy.log
	JOBS=$(JOBS) scripts/check-tidy $(BUILD) 2>&1 | tee $(BUILD)/tidy.log

test-asan: deps
	@rm -f $(ASAN_BUILD)/ctest.log
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DSKELWRIGHT_SANITIZE=ON -DSKELWRIGHT_TESTS=ON \
	    $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS) | tee $(ASAN_BUILD)/ctest.log

# The fuzz targets, built with clang; `make test` runs each briefly, `make fuzz` for longer and
# keeps what it finds in the corpus.
fuzz-build: deps
	@rm -f $(FUZZ_BUILD)/fuzz.log
	cmake -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DSKELWRIGHT_FUZZ=ON -DSKELWRIGHT_TESTS=OFF -DSKELWRIGHT_BENCH=OFF -DSKELWRIGHT_WERROR=OFF \
	    $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

test-fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS) 2>&1 | tee $(FUZZ_BUILD)/fuzz.log

fuzz: fuzz-build
	scripts/run-fuzzers $(FUZZ_BUILD) 300 --keep

# The stripped program into PREFIX/bin and its manual page into PREFIX/share/man/man1
# (PREFIX defaults to /usr/local).
install: program
	cmake --install $(BUILD) --strip $(if $(PREFIX),--prefix $(PREFIX),)

# build/skelwright_VERSION_ARCH.deb: the program in /usr/bin and its manual page.
deb: program
	cd $(BUILD) && cpack -G DEB

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
