# Thin wrapper around CMake: `make` builds the programs into build/bin,
# `make check` builds and runs every test, `make install` honours PREFIX
# and DESTDIR. `make check-asan` runs the tests again under the sanitizers,
# `make fuzz` builds the libFuzzer targets and `make fuzz-run` runs each for
# FUZZ_TIME seconds. `make package` builds a .deb and a .tar.gz for
# PACKAGE_PREFIX (default /opt/linewright) in a build folder of its own;
# `make update-po` re-extracts po/linewright.pot and merges it into the
# translations.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 60
PACKAGE_BUILD ?= build-package
PACKAGE_PREFIX ?= /opt/linewright
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

.PHONY: all build check install clean check-asan fuzz fuzz-run package update-po

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

check: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
check-asan:
	cmake -S . -B $(ASAN_BUILD) -DLW_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

# libFuzzer targets (clang++), and a bounded run of each over its corpus.
fuzz:
	cmake -S . -B $(FUZZ_BUILD) -DLW_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzzers

fuzz-run: fuzz
	$(SANITIZER_ENV) tests/fuzz/run_fuzzers.sh $(FUZZ_BUILD) $(FUZZ_TIME)

# Packages are built for their own prefix, which the programs also use to
# find their catalogues, so they get a build folder of their own.
package:
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PACKAGE_PREFIX) $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack

update-po: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) --target update-po

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
