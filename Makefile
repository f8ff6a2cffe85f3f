# Front door: `make test` and `make run` install what is missing, configure, build and go.

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
GENERATOR := $(if $(shell command -v ninja),-G Ninja,)
JOBS ?= $(shell nproc)

.PHONY: all deps build test check test-sanitize fuzz clean

all: build

deps:
	scripts/install-deps

# Compilers run through ccache where it is installed (scripts/install-deps installs it): CI
# builds the same units again in later steps and in the unprivileged pass, and a second clone
# of the tree shares the cache, as paths inside the tree are hashed relative to it. The release
# builds (scripts/make-release) compile without it, so that their check of a second build
# compares two real compilations.
LAUNCHER = $(if $(shell command -v ccache),-DCMAKE_C_COMPILER_LAUNCHER=ccache \
	-DCMAKE_CXX_COMPILER_LAUNCHER=ccache,)
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

# The benchmark is compiled here too (run only by `make bench`), so that it builds and is linted
# with the rest.
CONFIGURE = cmake -S . -B $(BUILD_DIR) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DVELLOQUIN_BUILD_BENCH=ON

build: deps
	$(CONFIGURE)
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The quick loop: builds what changed and runs the tests not labelled slow. Packages are
# installed and CMake run only for a build folder not yet configured; after that the build
# itself runs CMake again when a CMakeLists.txt changes.
check: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -LE slow

$(BUILD_DIR)/CMakeCache.txt:
	scripts/install-deps
	$(CONFIGURE)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=Debug -DVELLOQUIN_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# libFuzzer targets built with clang, each run FUZZ_SECONDS from its seed corpus.
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(GENERATOR) $(LAUNCHER) \
		-DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DVELLOQUIN_FUZZ=ON -DVELLOQUIN_BUILD_TESTS=OFF -DVELLOQUIN_BUILD_GUI=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	scripts/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

# Starts the desktop program. Without a display it lists the example match with the
# command-line companion instead.
.PHONY: run
run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set): listing examples/sample.pkm with pkm2tac instead."; \
		$(BUILD_DIR)/tools/pkm2tac --list examples/sample.pkm; \
	else \
		$(BUILD_DIR)/velloquin; \
	fi

# The scan benchmark: an optimised build of its own, not part of the tests.
BENCH_DIR ?= build-bench
.PHONY: bench
bench: deps
	cmake -S . -B $(BENCH_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release \
		-DVELLOQUIN_BUILD_TESTS=OFF -DVELLOQUIN_BUILD_GUI=OFF -DVELLOQUIN_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	$(BENCH_DIR)/bench/velloquin_bench --work-dir $(BENCH_DIR)/bench-files \
		--benchmark_min_time=0.2

# Keeps the cross-built libjpeg, slow to build again and the same for every build; `make
# clean-windows` removes it too.
clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(BENCH_DIR) $(WINDOWS_DIR) $(WINDOWS32_DIR) \
		build-release build-windows-release dist

# The core, pkm2tac, the Win32 desktop program and their tests cross-built for Windows with
# mingw-w64 and run under Wine, with Wine prefixes inside the build folder: `make test-windows`
# for 64-bit Windows in $(WINDOWS_DIR), `make test-windows32` for 32-bit Windows (the build a
# player of any Windows from XP on can start) in $(WINDOWS32_DIR), under 32-bit Wine. Each
# installs the cross-compilers and Wine on first use and cross-builds libjpeg-turbo into a
# folder of its own that the release shares.
WINDOWS_DIR ?= build-windows
WINDOWS_LIBJPEG_DIR ?= build-windows-libjpeg
WINDOWS_LIBJPEG = $(abspath $(WINDOWS_LIBJPEG_DIR))/install
WINDOWS32_DIR ?= build-windows32
WINDOWS32_LIBJPEG_DIR ?= build-windows32-libjpeg
WINDOWS32_LIBJPEG = $(abspath $(WINDOWS32_LIBJPEG_DIR))/install

.PHONY: test-windows test-windows32 clean-windows

WINDOWS_CONFIGURE = cmake -S . -B $(WINDOWS_DIR) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	-DJPEG_INCLUDE_DIR=$(WINDOWS_LIBJPEG)/include \
	-DJPEG_LIBRARY=$(WINDOWS_LIBJPEG)/lib/libjpeg.a -DVELLOQUIN_BUILD_GUI=ON

test-windows:
	scripts/install-deps windows
	scripts/build-windows-libjpeg $(WINDOWS_LIBJPEG_DIR)
	$(WINDOWS_CONFIGURE)
	cmake --build $(WINDOWS_DIR) -j $(JOBS)
	scripts/run-windows-tests $(WINDOWS_DIR) -j $(JOBS)

test-windows32:
	scripts/install-deps windows
	scripts/build-windows-libjpeg $(WINDOWS32_LIBJPEG_DIR) i686
	cmake -S . -B $(WINDOWS32_DIR) $(GENERATOR) $(LAUNCHER) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
		-DJPEG_INCLUDE_DIR=$(WINDOWS32_LIBJPEG)/include \
		-DJPEG_LIBRARY=$(WINDOWS32_LIBJPEG)/lib/libjpeg.a -DVELLOQUIN_BUILD_GUI=ON
	cmake --build $(WINDOWS32_DIR) -j $(JOBS)
	scripts/run-windows-tests $(WINDOWS32_DIR) -j $(JOBS)

# The collection benchmark of `make bench`, cross-built into the same folder and run under Wine
# with the tests' prefix (created here if no test run made it, without .NET and HTML engines).
.PHONY: bench-windows
bench-windows:
	scripts/install-deps windows
	scripts/build-windows-libjpeg $(WINDOWS_LIBJPEG_DIR)
	$(WINDOWS_CONFIGURE) -DVELLOQUIN_BUILD_BENCH=ON
	cmake --build $(WINDOWS_DIR) -j $(JOBS) --target velloquin_bench
	cd $(WINDOWS_DIR) && WINEPREFIX=$$PWD/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
		/usr/lib/wine/wine64 bench/velloquin_bench.exe --work-dir bench-files

clean-windows:
	rm -rf $(WINDOWS_DIR) $(WINDOWS_LIBJPEG_DIR) $(WINDOWS32_DIR) $(WINDOWS32_LIBJPEG_DIR)

# What a player downloads, built into dist/: the Debian package, the Windows zip and installer
# and the source tarball, named after the project's version, each build with JOBS jobs. scripts/check-release checks them as CI does.
.PHONY: release
release:
	JOBS=$(JOBS) scripts/make-release

# The house style, checked: clang-format leaves every file as it is, clang-tidy finds nothing.
# The checks that read the sources alone come first, so that a formatting slip shows before the
# build; clang-tidy then needs the build's compile commands and generated headers.
.PHONY: lint
lint: deps
	scripts/lint --sources-only
	$(MAKE) build
	scripts/lint $(BUILD_DIR)
