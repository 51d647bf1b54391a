# Set-up, build and test. `make test` installs what the project needs first.
BUILD := build
CMAKE_FLAGS := -G Ninja
SAN_ASAN := $(BUILD)/sanitize-address
SAN_TSAN := $(BUILD)/sanitize-thread
FUZZ := $(BUILD)/fuzz
# Seconds per fuzz target: `make fuzz` runs six, `make test` a smoke run of each.
FUZZ_SECONDS ?= 40
FUZZ_SMOKE_SECONDS ?= 3

.PHONY: setup build translations demo test test-plain test-asan test-tsan test-fuzz test-trixie test-packages fuzz fuzz-build package bench bench-levers soak

setup:
	bash scripts/install-deps

build: setup
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD)

# The translation template from the marked texts, merged into each po/*.po.
translations: build
	cmake --build $(BUILD) --target update-translations

# The shell on a stand-in for the service's site, in private namespaces. On a
# display it opens there; without one it runs under Xvfb and saves a screenshot.
DEMO_SCREENSHOT := $(BUILD)/demo/varnel-demo.png
demo: build
ifneq ($(DISPLAY)$(WAYLAND_DISPLAY),)
	scripts/sandbox --display node demo/run.mjs $(BUILD)/varnel
else
	scripts/sandbox node demo/run.mjs $(BUILD)/varnel --screenshot $(DEMO_SCREENSHOT)
endif

test-plain: build
	cd $(BUILD) && ctest --output-on-failure
	@grep -h -E '^(urltestdata|toascii|urlpatterntestdata): ' $(BUILD)/Testing/Temporary/LastTest.log || true

# Unit tests again under AddressSanitizer + UndefinedBehaviorSanitizer.
test-asan: setup
	cmake -S . -B $(SAN_ASAN) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=address
	cmake --build $(SAN_ASAN)
	cd $(SAN_ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure

# The shell's tests, and URL Pattern matching from several threads, under ThreadSanitizer.
test-tsan: setup
	cmake -S . -B $(SAN_TSAN) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Debug -DVARNEL_SANITIZE=thread
	cmake --build $(SAN_TSAN)
	cd $(SAN_TSAN) && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure

# libFuzzer targets, built with clang under AddressSanitizer + UndefinedBehaviorSanitizer.
fuzz-build: setup
	CXX=clang++ cmake -S . -B $(FUZZ) $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVARNEL_FUZZ=ON
	cmake --build $(FUZZ)

fuzz: fuzz-build
	scripts/run-fuzz $(FUZZ) $(FUZZ_SECONDS)

test-fuzz: fuzz-build
	scripts/run-fuzz --smoke $(FUZZ) $(FUZZ_SMOKE_SECONDS)

# The .deb for this machine's release, build/varnel_<version>_<arch>.deb; with
# DIST=<release> (trixie, say) built in a clean root of that release instead,
# into build/<release>/.
DIST ?=
ifeq ($(DIST),)
package: build
	packaging/build-deb $(BUILD) $(BUILD)
else
package: setup
	packaging/build-in-root $(DIST)
endif

# The whole suite but the sanitizers, the fuzzing and the Windows checks, in
# the clean Debian 13 root that the package tests use, with the test packages
# added (the root and its build tree stay under build/: about 35 minutes from
# a fresh clone, of which the tests take about 15; after `test-packages`, which
# makes both, about 20).
test-trixie: setup
	packaging/build-in-root trixie --suite

# The packages of Debian 13 and of this machine's release, installed, started
# and purged in clean roots of their releases (about 15 minutes from a fresh
# clone; the roots and the Debian 13 build tree stay under build/).
test-packages: build
	packaging/test-packages

# Each part in turn, with the time it took.
TEST_PARTS := test-plain test-asan test-tsan test-fuzz test-packages test-trixie
test:
	@for part in $(TEST_PARTS); do \
	  start=$$(date +%s); \
	  $(MAKE) --no-print-directory $$part || exit 1; \
	  echo "make test: $$part passed in $$(( $$(date +%s) - start )) s"; \
	done

# Figures only, nothing asserted: parsing and decoding, the bridge in Chromium,
# then the shell against chromium --app and a minimal WebKitGTK program on the
# stand-in site, start-up also pinned to 2 and 4 cores with its timeline
# (build/bench/summary.json; BENCH_ROUNDS rounds, 5 by default), and both idle
# on a chat page for BENCH_IDLE_SECONDS (120) in each of three states.
bench: build
	$(BUILD)/bench/url_bench
	$(BUILD)/bench/payload_bench
	BRIDGE_JS=$(BUILD)/bridge/bridge.js node bench/bridge_bench.mjs
	scripts/sandbox node bench/compare.mjs
	scripts/sandbox node bench/idle.mjs

# What the rendering path, a shared web process and the cache model are worth.
bench-levers: build
	scripts/sandbox node bench/levers.mjs

# A long day's use, and what each process keeps of it: 1,000 cycles of room
# windows and notifications with reloads, downloads and web-process deaths on
# the shell, the same page loads on the floor (SOAK_CYCLES, SOAK_FLOOR_CYCLES
# for a shorter run). Figures only, nothing asserted.
soak: build
	scripts/sandbox node bench/soak.mjs
