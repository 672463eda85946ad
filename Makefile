# Thin wrapper over the CMake presets.
JOBS ?= $(shell nproc)

.PHONY: run test build release deps clean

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

deps:
	@sh tools/test-deps.sh

clean:
	rm -rf build
