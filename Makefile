# Thin wrapper over the CMake presets.
JOBS ?= $(shell nproc)

.PHONY: run test build release bench deps clean

run: release
	./build/release/zendrivo

release:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# Measures the release binary, the one `make run` starts.
bench: release deps
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	./build/bench/zendrivo_bench ./build/release/zendrivo

build: deps
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

test: build
	ctest --preset dev -j $(JOBS)

deps:
	@sh tools/test-deps.sh

clean:
	rm -rf build
