# Zul Tanks front door.
#   make play   install what is missing, build, run the game
#   make test   install what is missing, build, run every test (SAN=1: with ASan and UBSan;
#               SAN=clang: the same built by clang, which also checks float-to-integer casts)
#   make web    build the browser version into build-web/ (make serve-web: open it locally)
SHELL := /bin/bash
JOBS ?= $(shell nproc)
# The sanitizer build's compilers: SAN_CC=clang-14 SAN_CXX=clang++-14 builds it with clang instead.
SAN_CC ?= gcc
SAN_CXX ?= g++
# How much debug information the compilers write: full, lines (file and line only: enough for a
# backtrace, and cheaper to compile and link) or none. CI asks for less than a developer's build.
DEBUG_INFO ?= full
# SAN=clang: the sanitizer build by clang (build-san-clang), whose UBSan also checks that every real
# converted to an integer fits (GCC's leaves that check out).
ifeq ($(SAN),clang)
SAN_CC := clang-14
SAN_CXX := clang++-14
BUILD_DIR ?= build-san-clang
endif
ifneq ($(SAN),)
BUILD_DIR ?= build-san
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Debug -DZUL_SANITIZE=ON -DCMAKE_C_COMPILER=$(SAN_CC) -DCMAKE_CXX_COMPILER=$(SAN_CXX)
else
BUILD_DIR ?= build
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif
CMAKE_FLAGS += -DZUL_DEBUG_INFO=$(DEBUG_INFO)
# The targets `make build` (and so `make test`) builds: everything unless named (the sanitizer step
# of CI builds only the test programs and what they run).
TARGETS ?=

# Debian packages needed to build, run and test the game.
DEPS := g++ cmake ninja-build pkg-config libsdl2-dev libepoxy-dev libassimp-dev libstb-dev \
        libfreetype-dev libharfbuzz-dev zlib1g-dev nlohmann-json3-dev libfmt-dev libglm-dev \
        libgtest-dev libgmock-dev libbenchmark-dev libgl1-mesa-dri libegl-mesa0
# Extra tools needed only for the fuzz targets (make fuzz).
FUZZ_DEPS := clang-14 libfuzzer-14-dev
# Extra tools needed only for the clang sanitizer build (make test SAN=clang).
SAN_CLANG_DEPS := clang-14 libclang-rt-14-dev
# Extra tools needed only to regenerate models, sounds and images.
ASSET_DEPS := blender python3-numpy sox libsox-fmt-all vorbis-tools librsvg2-bin python3
# Extra tools needed only for the browser build and its test (make web, make test-web).
WEB_DEPS := emscripten binaryen chromium python3 brotli
# Extra tools needed only for the balance report.
BALANCE_DEPS := python3 python3-matplotlib

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

define install_missing
	@missing=$$(for p in $(1); do dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	  echo "installing:" $$missing; \
	  $(SUDO) apt-get update -qq && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq $$missing >/dev/null; \
	fi
endef

.PHONY: bake web-deps web serve-web test-web crashtest fuzz fuzz-deps deps assets-deps balance-deps configure build play test bench assets balance clean content icons contact

deps:
	$(call install_missing,$(DEPS))
ifeq ($(SAN),clang)
	$(call install_missing,$(SAN_CLANG_DEPS))
endif

fuzz-deps: deps
	$(call install_missing,$(FUZZ_DEPS))

web-deps:
	$(call install_missing,$(WEB_DEPS))

assets-deps:
	$(call install_missing,$(ASSET_DEPS))

balance-deps: deps
	$(call install_missing,$(BALANCE_DEPS))

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS)

configure: $(BUILD_DIR)/build.ninja

build: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

# Bakes the model templates and font atlases into $(BUILD_DIR)/baked (part of every build too).
bake: deps configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target zul_baked

play: build
	./$(BUILD_DIR)/zultanks $(ARGS)

# Under the sanitizers, leak reports are off: the GL driver (Mesa) keeps a few blocks until exit and
# frees them with its own unloading, which the leak checker reports as leaks of unknown modules.
# Memory errors and undefined behaviour still stop the run.
ifneq ($(SAN),)
TEST_ENV := ASAN_OPTIONS=detect_leaks=0
endif
test: build
	cd $(BUILD_DIR) && $(TEST_ENV) SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true ctest --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD_DIR)/zul_bench
	bash bench/autoplay_rate.sh $(BUILD_DIR)
	bash bench/frame_cost.sh $(BUILD_DIR)

# Kills the game at random moments (SIGKILL, some SIGTERM) for CRASH_SECONDS and checks the save the
# next start loads; prints tries, recoveries from the backup, the worst loss, "N passed, N failed".
# First it runs a few set cases (a save without its record, two copies on one folder, a full disk
# through the write fault hook, named pipes in place of files, a save of many maps), within the time.
CRASH_SECONDS ?= 120
crashtest: build
	./$(BUILD_DIR)/zul_crashtest --binary=./$(BUILD_DIR)/zultanks --res=$(CURDIR) --seconds=$(CRASH_SECONDS)

# Runs every fuzz target for FUZZ_SECONDS each, from the seeds in tests/fuzz/<name>/ (new inputs
# go to build-fuzz/corpus/<name>/, crashers to build-fuzz/crashers/). Fails when one crashes.
FUZZ_SECONDS ?= 60
# A fixed seed makes a run repeatable: a slower machine tries a prefix of the same inputs.
# FUZZ_SEED=0 lets libFuzzer pick a fresh one for a longer hunt.
FUZZ_SEED ?= 1
FUZZ_TARGETS := save data lang fight remote record json
fuzz: fuzz-deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
	  -DCMAKE_CXX_COMPILER=clang++-14 -DZUL_FUZZ=ON -DZUL_DEBUG_INFO=$(DEBUG_INFO)
	cmake --build build-fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))
	@set -e; mkdir -p build-fuzz/crashers; for t in $(FUZZ_TARGETS); do \
	  mkdir -p build-fuzz/corpus/$$t; \
	  echo "fuzz $$t: $(FUZZ_SECONDS) s"; \
	  SDL_AUDIODRIVER=dummy ./build-fuzz/fuzz_$$t -max_total_time=$(FUZZ_SECONDS) -seed=$(FUZZ_SEED) -timeout=10 -rss_limit_mb=2048 \
	    -max_len=65536 -print_final_stats=1 -artifact_prefix=build-fuzz/crashers/$$t- \
	    build-fuzz/corpus/$$t tests/fuzz/$$t > build-fuzz/$$t.log 2>&1 \
	    || { tail -40 build-fuzz/$$t.log; echo "fuzz $$t: FAILED (inputs in build-fuzz/crashers/)"; exit 1; }; \
	  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" build-fuzz/$$t.log | tr '\n' ' '; echo; \
	done

assets: assets-deps
	bash tools/assets/make_all.sh

# Plays the campaign headless for several seeds and writes build/balance/report.html (Debian's python3,
# which has matplotlib from balance-deps). Not part of make test.
balance: balance-deps build
	/usr/bin/python3 tools/balance/report.py --binary ./$(BUILD_DIR)/zultanks

# Regenerates the seven data files (data/*.json) from the content generator.
content:
	python3 tools/content/gen_content.py

# Re-renders the interface icons (assets/ui/icons/*.png), the tank icon and the application icon
# (assets/ui/app_icon.png, with its 192-pixel and maskable install copies) with the game's renderer;
# without a display it draws off-screen.
# ONLY=name bakes one picture. The outputs are committed.
icons: build
	SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true ./$(BUILD_DIR)/bake_icons $(if $(ONLY),--only=$(ONLY))

# Labelled grids of every model and the four game tanks, twelve to a picture so each stays
# readable: build/contact_sheets/sheet_NN.png (for looking, not committed). MODELS=a.gltf,b.fbx,tank:name
# draws one sheet of just those entries into OUT= (default build/contact.png).
CONTACT_DIR ?= $(BUILD_DIR)/contact_sheets
contact: build
	@export SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true; \
	if [ -n "$(MODELS)" ]; then \
	  ./$(BUILD_DIR)/contact --out=$(if $(OUT),$(OUT),$(BUILD_DIR)/contact.png) --models=$(MODELS); exit $$?; \
	fi; \
	mkdir -p $(CONTACT_DIR); \
	entries=$$(ls assets/models/q_tanks/*.fbx assets/models/q_icons/*.gltf assets/models/q_icons/*.fbx \
	           assets/models/q_props/*.gltf assets/models/q_nature/*.fbx) ; \
	entries="tank:player $$entries"; \
	set -- $$entries; n=0; \
	while [ $$# -gt 0 ]; do \
	  n=$$((n + 1)); chunk=""; \
	  for i in 1 2 3 4 5 6 7 8 9 10 11 12; do [ $$# -gt 0 ] && { chunk="$$chunk$${chunk:+,}$$1"; shift; }; done; \
	  ./$(BUILD_DIR)/contact --out=$(CONTACT_DIR)/sheet_$$(printf %02d $$n).png --models=$$chunk || exit 1; \
	done

# The browser build: build-web/ holds index.html, zultanks.js, zultanks.wasm and zultanks.data,
# and build-web/site/ the deployable site made from them.
# The desktop build bakes the models and fonts first (the browser reads only the baked files).
# emcc needs its JavaScript helpers on NODE_PATH above -O0.
WEB_DIR ?= build-web
WEB_ENV := NODE_PATH=/usr/share/nodejs
web: web-deps build
	@if [ ! -f $(WEB_DIR)/build.ninja ]; then \
	  $(WEB_ENV) emcmake cmake -S . -B $(WEB_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	    -DZUL_BAKED_DIR=$(CURDIR)/$(BUILD_DIR)/baked; fi
	$(WEB_ENV) cmake --build $(WEB_DIR) -j $(JOBS)

# Serves the deployable site (build-web/site/, only the page's files, pre-compressed) on this
# machine only: open http://127.0.0.1:$(WEB_PORT)/ in a browser.
WEB_PORT ?= 8017
serve-web: web
	python3 web/serve.py --dir $(WEB_DIR)/site --port $(WEB_PORT)

# Opens the page in headless Chromium as a phone (touch, 540x960, scale 2) and plays through it;
# prints "N passed, N failed". WEB_SHOTS=DIR keeps its screenshots for a person to look at.
test-web: web
	python3 tests/web/web_test.py --dir $(WEB_DIR) $(if $(WEB_SHOTS),--shots $(WEB_SHOTS))

clean:
	rm -rf build build-san build-san-clang build-fuzz build-web
