# Front door: `make test` and `make run` install what is missing, configure, build and go.

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
GENERATOR := $(if $(shell command -v ninja),-G Ninja,)
JOBS ?= $(shell nproc)

.PHONY: all deps build test test-sanitize clean

all: build

deps:
	scripts/install-deps

build: deps
	cmake -S . -B $(BUILD_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The same tests built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DVELLOQUIN_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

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

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
