# Thin wrapper over the CMake presets.
JOBS ?= $(shell nproc)

.PHONY: run test build release asan fuzz deps clean

run: release
	./build/release/zendrivo

release:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

build: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

test: build
	ctest --preset dev -j $(JOBS)

# The program and every test under AddressSanitizer and UBSan.
asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Each libFuzzer target for FUZZ_SECONDS (60 by default).
fuzz: deps
	JOBS=$(JOBS) sh tools/run-fuzz.sh

deps:
	@sh tools/test-deps.sh

clean:
	rm -rf build
