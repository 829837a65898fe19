# Thin wrapper around CMake: `make` builds the programs into build/bin,
# `make check` installs what the tests need when the machine lacks it
# (tests/deps.sh), then builds and runs every test; `make install` honours
# PREFIX and DESTDIR and builds no test. `make check-asan` runs the tests again under the sanitizers,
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

.PHONY: all build configure deps check install clean check-asan fuzz fuzz-run package update-po

all: build

# What the build needs comes first (tests/deps.sh). The build folder is
# configured once; afterwards a PREFIX or CMAKE_FLAGS given on make's
# command line that differs from the cache configures it again, so
# `make PREFIX=/opt/x` after `make` takes the new prefix.
GIVEN_SETTINGS = $(if $(filter command line,$(origin PREFIX)),-DCMAKE_INSTALL_PREFIX=$(PREFIX)) \
	$(if $(filter command line,$(origin CMAKE_FLAGS)),$(CMAKE_FLAGS))

configure:
	@tests/deps.sh install build
	@cmake/configure.sh $(BUILD) $(GIVEN_SETTINGS) -- -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

deps:
	@tests/deps.sh install

# A build configured before GoogleTest was there has no tests yet.
check: deps configure
	@[ -d $(BUILD)/tests ] || cmake -S . -B $(BUILD)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

install: configure
	cmake --build $(BUILD) -j $(JOBS) --target installable
	DESTDIR=$(DESTDIR) cmake --install $(BUILD)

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
# find their catalogues, so they get a build folder of their own. cpack
# would build every target before installing; the programs are built here.
package:
	cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PACKAGE_PREFIX) -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON $(CMAKE_FLAGS)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS) --target installable
	cd $(PACKAGE_BUILD) && cpack

update-po: configure
	cmake --build $(BUILD) --target update-po

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(PACKAGE_BUILD)
