# Set-up and everyday commands. `make` and `make install` only configure and build: they never
# call a package manager. `make play`, `make test` and the other test targets install what is
# missing on Debian first (tools/install-deps.sh).
# The builds CMake runs are makes of their own: they name no directories they enter and leave.
MAKEFLAGS += --no-print-directory
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
BUILD_BENCH ?= build-bench
BUILD_TSAN ?= build-tsan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
ARGS       ?=
BUILD_FUZZ  ?= build-fuzz
BUILD_REPRO ?= build-repro
BUILD_DEB   ?= build-deb
BUILD_WEB   ?= build-web
BUILD_TIDY  ?= build-tidy
WEB_PORT    ?= 8000
CLANGXX     ?= clang++-16
FUZZ_SECONDS ?= 60
FUZZ_TARGETS ?=
SOAK_HOURS  ?= 10

.PHONY: all deps test-deps configure build play test test-sanitize test-thread bench clean
.PHONY: fuzz soak test-repro test-valgrind fonts deb test-deb screenshots web serve-web test-web bench-web web-check-setup tidy

all: build

deps:
	@tools/install-deps.sh

test-deps:
	@tools/install-deps.sh --test

configure:
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: deps
	@$(MAKE) --no-print-directory build
	$(BUILD)/zept $(ARGS)

test: test-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPT_TESTS=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: test-deps
	@cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DZEPT_TESTS=ON -DZEPT_SANITIZE=address,undefined $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_SAN) -j $(JOBS)
	@cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS)

# The sound queue, player and ring under ThreadSanitizer, with the player ticking on its own
# thread and the ring between two.
test-thread: test-deps
	@cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=Debug -DZEPT_TESTS=ON -DZEPT_SANITIZE=thread $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_TSAN) -j $(JOBS) --target sound_queue_test sound_test synth_test sound_ring_test
	@cd $(BUILD_TSAN) && ctest --output-on-failure -j $(JOBS) -R '^Sound'

bench: test-deps
	@cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DZEPT_TESTS=ON -DZEPT_BENCH=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_BENCH) -j $(JOBS)
	@bench/run.sh $(BUILD_BENCH)

# The libFuzzer targets (clang, ASan+UBSan), each run for FUZZ_SECONDS; FUZZ_TARGETS picks some
# of: music path read_line game key_decoder configuration recording. Findings are kept in
# $(BUILD_FUZZ)/fuzz-findings.
fuzz: test-deps
	@cmake -S . -B $(BUILD_FUZZ) -DCMAKE_CXX_COMPILER=$(CLANGXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPT_FUZZ=ON -DZEPT_SANITIZE=address,undefined $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_FUZZ) -j $(JOBS) --target music_fuzz path_fuzz read_line_fuzz game_fuzz key_decoder_fuzz \
	  configuration_fuzz recording_fuzz
	@fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

# clang-tidy's checks of .clang-tidy (the names of constants) over every native source file,
# the tests, benchmarks and tools included; any finding fails.
tidy: test-deps
	@cmake -S . -B $(BUILD_TIDY) -DCMAKE_BUILD_TYPE=Debug -DZEPT_TESTS=ON -DZEPT_BENCH=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON $(CMAKE_ARGS) >/dev/null
	@run-clang-tidy-16 -p $(BUILD_TIDY) -j $(JOBS) -quiet '$(CURDIR)/(src|tests|bench|tools)/' >$(BUILD_TIDY)/tidy.log 2>&1 || { grep -E 'error:|warning:' $(BUILD_TIDY)/tidy.log | sort -u; echo "tidy: findings above (all of them in $(BUILD_TIDY)/tidy.log)" >&2; exit 1; }
	@echo "tidy: no findings"

# SOAK_HOURS of machine time of random play and restarts in one process.
soak: test-deps
	@cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DZEPT_TESTS=ON -DZEPT_BENCH=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_BENCH) -j $(JOBS) --target zept_soak
	@bench/soak.sh $(BUILD_BENCH) $(SOAK_HOURS)

# The same scripted headless run built by GCC and clang, at -O0 and -O2: identical dumps and WAV.
REPRO_VARIANTS = gcc-O0:g++:Debug gcc-O2:g++:RelWithDebInfo clang-O0:$(CLANGXX):Debug clang-O2:$(CLANGXX):RelWithDebInfo
test-repro: test-deps
	@for v in $(REPRO_VARIANTS); do \
	  set -- $$(echo "$$v" | tr : ' '); \
	  cmake -S . -B $(BUILD_REPRO)-$$1 -DCMAKE_CXX_COMPILER=$$2 -DCMAKE_BUILD_TYPE=$$3 $(CMAKE_ARGS) >/dev/null && \
	  cmake --build $(BUILD_REPRO)-$$1 -j $(JOBS) --target zept >/dev/null || exit 1; \
	done
	@tools/repro.sh $(foreach v,$(REPRO_VARIANTS),$(BUILD_REPRO)-$(firstword $(subst :, ,$(v)))/zept)

# Valgrind memcheck of headless games on the everyday build: no errors, no leaks.
test-valgrind: test-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target zept
	@tools/valgrind.sh $(BUILD)/zept

# The glyph tables in src/console/glyphs/ made again from the installed console fonts (the
# font suite checks that the tree's tables are what this makes).
fonts:
	@tools/install-deps.sh --fonts
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target fonts

# The README's pictures in docs/, made by the headless program with docs/screenshots.script.
screenshots: test-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target zept
	@tools/screenshots.sh $(BUILD)/zept docs

# The Debian package, built by Debian's tools from a copy of the tree:
# $(BUILD_DEB)/zept_VERSION_ARCH.deb. `make test-deb` then runs lintian on it (failing on an
# error) and checks what it holds and that the program in it runs.
deb: test-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPT_DEB_DIR=$(abspath $(BUILD_DEB)) $(CMAKE_ARGS) >/dev/null
	@JOBS=$(JOBS) cmake --build $(BUILD) --target deb

test-deb: deb
	@tests/deb_test.sh $(BUILD_DEB)

# The browser build: a static site in $(BUILD_WEB)/site (index.html and its files) that any
# static web server serves. It needs emscripten (Debian package emscripten; `make test-web`
# installs it). `make serve-web` serves the site on localhost to try it, gzip-compressed as a
# static host serves it (tools/serve_site.mjs, with Node.js).
web:
	@command -v emcmake >/dev/null || { echo "make web needs emscripten (and g++ and libpng-dev for the page's icons): apt-get install emscripten g++ libpng-dev (or tools/install-deps.sh --web)" >&2; exit 1; }
	@emcmake cmake -S . -B $(BUILD_WEB) -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_WEB) -j $(JOBS)

serve-web: web
	@node tools/serve_site.mjs $(BUILD_WEB)/site $(WEB_PORT)

# What the page's tests and benchmark use: the site, the native program for the recordings
# that go between the two, and the test drivers' packages (playwright-core, puppeteer-core,
# selenium-webdriver; none of them downloads a browser).
web-check-setup:
	@tools/install-deps.sh --web
	@tools/install-deps.sh
	@$(MAKE) --no-print-directory web
	@cmake --build $(BUILD_WEB) -j $(JOBS) --target zept_where_check
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target zept zept_where_check
	@cd src/host/web && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error

WEB_CHECK_ENV = ZEPT_SITE=$(abspath $(BUILD_WEB))/site ZEPT_BINARY=$(abspath $(BUILD))/zept \
                ZEPT_WHERE_NATIVE=$(abspath $(BUILD))/zept_where_check \
                ZEPT_WHERE_WEB=$(abspath $(BUILD_WEB))/zept_where_check.js

# The page in Debian's browser engines (src/host/web/test/*.test.mjs, each file in each of
# WEB_ENGINES): Chromium's headless shell through playwright-core, Firefox through
# puppeteer-core, WebKitGTK through WebKitWebDriver and selenium-webdriver under Xvfb.
WEB_ENGINES ?= chromium,firefox,webkit
test-web: web-check-setup
	@$(WEB_CHECK_ENV) ZEPT_ENGINES=$(WEB_ENGINES) node --test src/host/web/test/*.test.mjs

# The browser front end's goals (bench/web/bench.mjs), in each of WEB_ENGINES: the bytes one
# load fetches, its first picture, ?timedemo against zept --timedemo, and CPU in play against a
# minimal page, for BENCH_WEB_SECONDS each.
BENCH_WEB_SECONDS ?= 20
bench-web: web-check-setup
	@$(WEB_CHECK_ENV) ZEPT_ENGINES=$(WEB_ENGINES) node bench/web/bench.mjs $(BENCH_WEB_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_BENCH) $(BUILD_TSAN) $(BUILD_FUZZ) $(BUILD_REPRO)-* $(BUILD_DEB) $(BUILD_WEB) $(BUILD_TIDY)

# Installs the program, its launcher, icon, metainfo and manual page under PREFIX (DESTDIR is
# put in front of every path, for staging); `make uninstall` (with the same DESTDIR) removes
# what the last install put in place.
PREFIX  ?= /usr/local
DESTDIR ?=
.PHONY: install uninstall

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

uninstall:
	@DESTDIR="$(DESTDIR)" cmake --build $(BUILD) --target uninstall
