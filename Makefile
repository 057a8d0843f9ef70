# Set-up and everyday commands. `make play` and `make test` install what is missing first.
BUILD      ?= build
BUILD_SAN  ?= build-sanitize
BUILD_BENCH ?= build-bench
BUILD_TSAN ?= build-tsan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=
ARGS       ?=

.PHONY: all deps test-deps configure build play test test-sanitize test-thread bench clean

all: build

deps:
	@tools/install-deps.sh

test-deps:
	@tools/install-deps.sh --test

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	$(BUILD)/zept $(ARGS)

test: test-deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEPT_TESTS=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize: test-deps
	@cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DZEPT_TESTS=ON -DZEPT_SANITIZE=address,undefined $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_SAN) -j $(JOBS)
	@cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS)

# The sound queue and player under ThreadSanitizer, with the player ticking on its own thread.
test-thread: test-deps
	@cmake -S . -B $(BUILD_TSAN) -DCMAKE_BUILD_TYPE=Debug -DZEPT_TESTS=ON -DZEPT_SANITIZE=thread $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_TSAN) -j $(JOBS) --target sound_queue_test sound_test
	@cd $(BUILD_TSAN) && ctest --output-on-failure -j $(JOBS) -R '^Sound'

bench: test-deps
	@cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DZEPT_TESTS=ON -DZEPT_BENCH=ON $(CMAKE_ARGS) >/dev/null
	@cmake --build $(BUILD_BENCH) -j $(JOBS)
	@bench/run.sh $(BUILD_BENCH)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_BENCH) $(BUILD_TSAN)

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
