# Thin wrapper over the CMake presets.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local

.PHONY: run test fault-test build release posix bench asan fuzz install package picture check-package \
	clean windows windows-test

run: release
	./build/release/zendrivo

release:
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)

# The program built with no GNU or Linux extension in sight: strict
# POSIX.1-2008, as on macOS and the BSDs.
posix:
	cmake --preset posix >/dev/null
	cmake --build --preset posix -j $(JOBS)

# Measures the release binary, the one `make run` starts.
bench:
	@sh tools/test-deps.sh bench
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	./build/bench/zendrivo_bench ./build/release/zendrivo ./build/bench/zendrivo_floor

build:
	@sh tools/test-deps.sh test
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS)

test: build
	ctest --preset dev -j $(JOBS)

# The release binary through random schedules of hostile events, about a
# minute (ctest label faults; `make test` leaves them out).
# ZENDRIVO_FAULT_SEED=<seed> replays one printed trial.
fault-test: build release
	ZENDRIVO_FAULT_BINARY="$(CURDIR)/build/release/zendrivo" \
	  ctest --test-dir build/dev -L faults -j $(JOBS) --output-on-failure

# zendrivo in $(PREFIX)/bin, its manual page in $(PREFIX)/share/man/man1;
# DESTDIR stages the files under another root.
install: release
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

# The Debian package, build/release/zendrivo_<version>_<arch>.deb.
package:
	@sh tools/test-deps.sh package
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target package

# Builds the package, has lintian check it, installs it into a scratch root
# and removes it again.
check-package:
	sh tools/check-package.sh

# Draws docs/zendrivo.svg from the clock's own picture.
picture: release
	cmake --build --preset release --target picture

# The program and every test under AddressSanitizer and UBSan.
asan:
	@sh tools/test-deps.sh test
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# Each libFuzzer target for FUZZ_SECONDS (60 by default).
fuzz:
	@sh tools/test-deps.sh fuzz
	JOBS=$(JOBS) sh tools/run-fuzz.sh

# build/windows/zendrivo.exe, cross-compiled with mingw-w64, and its unit tests.
windows:
	@sh tools/test-deps.sh windows
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

# The Windows build's tests under wine: its unit tests, then the end-to-end
# tests of zendrivo.exe on a pseudo-terminal.
windows-test: windows build
	ctest --preset windows
	ctest --test-dir build/dev -L windows --output-on-failure

clean:
	rm -rf build
