# Thin wrapper over CMake. `make run` builds and starts the menu in examples/,
# `make test` builds and runs every test, `make bench` runs the benchmarks,
# `make fuzz` builds the fuzz targets with clang and runs each (or FUZZ_TARGETS) for FUZZ_SECONDS.
# Every target first installs what it needs and the machine lacks (tools/install-deps.sh).
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_TARGETS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
DEPS := tools/install-deps.sh

# The groups of dependencies that the goals of this call need: `make run` only the build's.
DEP_GROUPS := build
ifneq ($(filter test test-sanitize,$(MAKECMDGOALS)),)
DEP_GROUPS += test
endif
ifneq ($(filter bench,$(MAKECMDGOALS)),)
DEP_GROUPS += bench
endif
ifneq ($(filter fuzz,$(MAKECMDGOALS)),)
DEP_GROUPS += fuzz
endif

.PHONY: all deps build run test test-sanitize bench fuzz install clean

all: build

deps:
	@$(DEPS) $(DEP_GROUPS)

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release

# Configured again when the tests' or benchmarks' libraries came after the first
# configuration (a `make run` before the first `make test`).
build: $(BUILD)/CMakeCache.txt | deps
	@if [ -n "$(filter test,$(DEP_GROUPS))" ] && [ ! -d $(BUILD)/tests ]; then cmake $(BUILD) >/dev/null; fi
	@if [ -n "$(filter bench,$(DEP_GROUPS))" ] && [ ! -d $(BUILD)/bench ]; then cmake $(BUILD) >/dev/null; fi
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd examples && ../$(BUILD)/quellan

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUELLAN_SANITIZE=ON -DQUELLAN_BENCH=OFF

test-sanitize: $(ASAN_BUILD)/CMakeCache.txt | deps
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

bench: build
	cmake --build $(BUILD) -j $(JOBS) --target quellan_bench
	$(BUILD)/bench/quellan_bench

$(FUZZ_BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DQUELLAN_FUZZ=ON -DQUELLAN_TESTS=OFF -DQUELLAN_BENCH=OFF

fuzz: $(FUZZ_BUILD)/CMakeCache.txt | deps
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

install: build
	cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD)
