# Thin wrapper over the CMake presets. `make` alone builds the release
# binary; `make help` lists the goals. Each goal line's "##" comment is its
# line in `make help`.
PREFIX ?= /usr/local
MAKEFLAGS += --no-print-directory
# Goals that install missing Debian packages when run as root say so first.
DEPS = @sh tools/test-deps.sh

# A package build (dpkg-buildpackage exports DEB_HOST_ARCH, rpmbuild
# RPM_BUILD_ROOT; ZENDRIVO_INSTALL=no asks the same) installs nothing, runs
# the tests whose dependencies are there, builds with DEB_BUILD_OPTIONS'
# parallel=N jobs (one without it) and shows every command unless terse.
# V=1 shows them in any build.
PACKAGE_BUILD := $(if $(DEB_BUILD_ARCH)$(DEB_HOST_ARCH)$(RPM_BUILD_ROOT)$(filter no,$(ZENDRIVO_INSTALL)),yes)
ifeq ($(PACKAGE_BUILD),yes)
JOBS ?= $(or $(patsubst parallel=%,%,$(filter parallel=%,$(DEB_BUILD_OPTIONS))),1)
VERBOSE_BUILD := $(if $(filter terse,$(DEB_BUILD_OPTIONS)),,--verbose)
# A distribution links the shared C++ runtime, so that the runtime's fixes
# reach the program; the project's own package (`make package`) carries
# it inside.
RUNTIME_FLAGS := -DZENDRIVO_STATIC_RUNTIME=OFF
else
JOBS ?= $(shell nproc)
endif
VERBOSE_BUILD := $(if $(filter 1,$(V)),--verbose,$(VERBOSE_BUILD))
# The packager's CXXFLAGS, CPPFLAGS and LDFLAGS are the release build's, on
# every configure (CMake would read them only on the first, and never
# CPPFLAGS); an optimisation level among them replaces the build type's.
PACKAGER_FLAGS = -DCMAKE_CXX_FLAGS="$(strip $(CXXFLAGS) $(CPPFLAGS))" \
	-DCMAKE_EXE_LINKER_FLAGS="$(strip $(LDFLAGS))"
RELEASE_FLAGS = $(PACKAGER_FLAGS) $(RUNTIME_FLAGS) \
	-DCMAKE_CXX_FLAGS_RELEASE="$(if $(filter -O%,$(CXXFLAGS)),,-O3 )-DNDEBUG"

.DEFAULT_GOAL := release
.PHONY: help release run test fault-test build posix clang bench asan fuzz install install-strip uninstall \
	package check-package check-build check-debian check-fresh picture windows windows-test cross-test emulator-test clean \
	distclean

help: ## this list
	@echo "Goals (those marked * install missing Debian packages when run as root, never in a package build):"
	@sed -n 's/^\([a-z-]*\):.*## \(.*\)$$/\1|\2/p' Makefile | \
		awk -F'|' '{ printf "  %-15s %s\n", $$1, $$2 }'

release: ## * build the optimised build/release/zendrivo (the default goal)
	$(DEPS) build
	cmake --preset release $(RELEASE_FLAGS) >/dev/null
	cmake --build --preset release -j $(JOBS) $(VERBOSE_BUILD)

run: release ## * build the program and start the clock
	./build/release/zendrivo

# In a package build, with the packager's flags and without warnings as
# errors; tests whose dependencies are missing are left out, one line each.
ifeq ($(PACKAGE_BUILD),yes)
TEST_DEPS = build
DEV_FLAGS = $(PACKAGER_FLAGS) -DZENDRIVO_E2E=AUTO -DZENDRIVO_WERROR=OFF \
	$(if $(filter -O%,$(CXXFLAGS)),-DCMAKE_CXX_FLAGS_DEBUG=-g)
else
TEST_DEPS = test
DEV_FLAGS = >/dev/null
endif
build: ## * build the program and all tests (the dev preset)
	$(DEPS) $(TEST_DEPS)
	cmake --preset dev $(DEV_FLAGS)
	cmake --build --preset dev -j $(JOBS) $(VERBOSE_BUILD)

# A test that skips passes: the reasons follow, one line each, after a
# failed run too.
TEST_LOG = build/dev/Testing/Temporary/LastTest.log
test: build ## * build and run all tests
	ctest --preset dev -j $(JOBS) || { sh tools/skipped-tests.sh $(TEST_LOG); exit 1; }
	@sh tools/skipped-tests.sh $(TEST_LOG)

# The release binary through random schedules of hostile events, about a
# minute (ctest label faults). ZENDRIVO_FAULT_SEED=<seed> replays one
# printed trial.
fault-test: build release ## * run the release binary through random hostile schedules
	ZENDRIVO_FAULT_BINARY="$(CURDIR)/build/release/zendrivo" \
	  ctest --test-dir build/dev -L faults -j $(JOBS) --output-on-failure

# The program built with no GNU or Linux extension in sight: strict
# POSIX.1-2008, as on macOS and the BSDs.
posix: ## build the program as strict POSIX.1-2008 with GCC
	cmake --preset posix >/dev/null
	cmake --build --preset posix -j $(JOBS)

# The toolchain of macOS and the BSDs: clang and libc++, strict POSIX.
clang: ## * build and run the unit tests with clang and libc++
	$(DEPS) clang
	cmake --preset clang >/dev/null
	cmake --build --preset clang -j $(JOBS)
	ctest --preset clang -j $(JOBS)

# Measures the release binary, the one `make run` starts.
bench: release ## * measure what the idle clock costs (docs/performance.md)
	$(DEPS) bench
	cmake --preset bench >/dev/null
	cmake --build --preset bench -j $(JOBS)
	./build/bench/zendrivo_bench ./build/release/zendrivo ./build/bench/zendrivo_floor
	./build/bench/zendrivo_emulator_bench ./build/release/zendrivo ./build/bench/zendrivo_first_key

asan: ## * build and run all tests under AddressSanitizer and UBSan
	$(DEPS) test
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

fuzz: ## * run each libFuzzer target for FUZZ_SECONDS (60 by default)
	$(DEPS) fuzz
	JOBS=$(JOBS) sh tools/run-fuzz.sh

# DESTDIR stages the files under another root. build/installed records
# what went where and the folders made for it, for `make uninstall`;
# `make clean` keeps it, `make distclean` not. As GNU's conventions have
# it, `make install` leaves the program's symbols to the packager's strip
# (and debug package) and `make install-strip` strips it.
INSTALLED = build/installed
install: release ## install the program and its documents under PREFIX
	DESTDIR="$(DESTDIR)" sh tools/install.sh build/release "$(PREFIX)" $(INSTALLED)

install-strip: release ## install as `make install` does, the program stripped
	DESTDIR="$(DESTDIR)" sh tools/install.sh build/release "$(PREFIX)" $(INSTALLED) --strip

uninstall: ## remove what the last `make install` installed, and the folders it made
	DESTDIR="$(DESTDIR)" sh tools/uninstall.sh $(INSTALLED)

package: ## * build the Debian package build/release/zendrivo_*.deb
	$(DEPS) package
	cmake --preset release $(RELEASE_FLAGS) >/dev/null
	cmake --build --preset release -j $(JOBS) --target package

check-package: ## * build the package twice, check it, install and remove it
	sh tools/check-package.sh

check-build: ## * check the plain CMake build, `make`, install and uninstall
	sh tools/check-build.sh

check-debian: ## * build packaging/debian as a Debian maintainer would, check it
	sh tools/check-debian.sh

# Needs root and Debian's mirror; takes some minutes (not part of CI).
check-fresh: ## * on a fresh Debian 12 root: make run, then make test
	sh tools/check-fresh-machine.sh

picture: release ## draw docs/zendrivo.svg from the clock's own picture
	cmake --build --preset release --target picture

windows: ## * cross-compile build/windows/zendrivo.exe with mingw-w64
	$(DEPS) windows
	cmake --preset windows >/dev/null
	cmake --build --preset windows -j $(JOBS)

# The Windows build's unit tests, then the end-to-end tests of zendrivo.exe
# on a pseudo-terminal, registered in the dev tree for this goal only.
windows-test: windows build ## * run the Windows build's tests under wine
	ctest --preset windows
	cmake --preset dev -DZENDRIVO_WINDOWS_TESTS=ON >/dev/null
	cmake --build --preset dev -j $(JOBS) --target e2e_windows_tests
	ctest --test-dir build/dev -C windows -L windows --output-on-failure

# The program and its unit tests cross-built for i386 (run natively by its
# own loader), s390x (big-endian) and aarch64 (both under qemu-user), each
# in build/cross-<arch>; ZENDRIVO_CROSS picks some of them.
ZENDRIVO_CROSS ?= i386 s390x aarch64
cross-test: ## * cross-build for i386, s390x and aarch64 and run the unit tests
	$(DEPS) cross
	@set -e; for arch in $(ZENDRIVO_CROSS); do \
	  echo "== $$arch"; \
	  cmake --preset cross-$$arch >/dev/null; \
	  cmake --build --preset cross-$$arch -j $(JOBS); \
	  ctest --preset cross-$$arch -j $(JOBS); \
	done

# The release binary in real terminal emulators under Xvfb (tests/emulators).
emulator-test: release ## * run the release binary in real terminal emulators
	$(DEPS) emulators
	cmake --preset dev >/dev/null
	cmake --build --preset dev -j $(JOBS) --target emulator_tests
	ctest --test-dir build/dev -L emulators -j 4 --output-on-failure

clean: ## remove every build, but not the record for `make uninstall`
	@[ ! -d build ] || find build/. ! -name . -prune ! -name installed -exec rm -rf {} +

distclean: ## remove every build and the record of the last install
	rm -rf build
