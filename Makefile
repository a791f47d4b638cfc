# The two set-up commands are `make run` and `make test`; see README.md.
JOBS ?= $(shell nproc)
BUILD := build

.PHONY: run test bench fuzz monkey help-screens deps release install clean

deps:
	@scripts/deps.sh

release: deps
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DREEL_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)

# make install [PREFIX=/usr/local] [DESTDIR=staging folder]: the program, reelcab, the help, the
# desktop entry, icons, metainfo and the catalogue file type. Installed for real (no DESTDIR), the
# desktop's caches are refreshed so the program and the file type are known at once.
PREFIX ?= /usr/local
install: release
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD)/release --prefix "$(PREFIX)"
	@if [ -z "$(DESTDIR)" ]; then \
	  command -v update-mime-database >/dev/null && update-mime-database "$(PREFIX)/share/mime" || true; \
	  command -v update-desktop-database >/dev/null && update-desktop-database -q "$(PREFIX)/share/applications" || true; \
	  command -v gtk-update-icon-cache >/dev/null && gtk-update-icon-cache -q -t "$(PREFIX)/share/icons/hicolor" || true; \
	fi

run: release
	scripts/run.sh $(BUILD)/release/ReelCabinet $(BUILD)/screenshot.png

test: deps
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DREEL_SANITIZE=ON
	cmake --build $(BUILD)/test -j $(JOBS)
	cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS) --timeout 600

bench: deps
	cmake -S . -B $(BUILD)/bench -DCMAKE_BUILD_TYPE=Release -DREEL_TESTS=OFF -DREEL_BENCH=ON
	cmake --build $(BUILD)/bench -j $(JOBS)
	$(BUILD)/bench/bench/reel_bench --benchmark_counters_tabular=true
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/bench/reel_window_bench --benchmark_counters_tabular=true
	QT_QPA_PLATFORM=offscreen $(BUILD)/bench/bench/reel_browse_bench --benchmark_counters_tabular=true
	bench/startup.sh $(BUILD)/bench

# make monkey MINUTES=10 [SEED=n]: the whole program under a random user on a virtual display,
# in the sanitized build.
MINUTES ?= 10
monkey: deps
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DREEL_SANITIZE=ON
	cmake --build $(BUILD)/test -j $(JOBS) --target reel_monkey reelcab
	REEL_MONKEY_XVFB=1 tests/monkey/monkey.sh $(BUILD)/test $$(( $(MINUTES) * 60 )) $(SEED)

# make help-screens: the help file's pictures (docs/help/), taken on a virtual display.
help-screens: deps
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DREEL_SANITIZE=ON
	cmake --build $(BUILD)/test -j $(JOBS) --target reel_help_screens
	scripts/help_screens.sh $(BUILD)/test docs/help

# make fuzz SECONDS=600: libFuzzer (clang, optimised, with the sanitizers) on the engine's reader
# and writer, then on the comma-separated reader, each for SECONDS seconds. A finding stops it
# and leaves the input that caused it in $(BUILD)/fuzz.
SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DREEL_TESTS=OFF -DREEL_GUI=OFF -DREEL_FUZZ=ON
	cmake --build $(BUILD)/fuzz -j $(JOBS) --target store_fuzz csv_fuzz
	mkdir -p $(BUILD)/fuzz/corpus $(BUILD)/fuzz/csv_corpus
	cd $(BUILD)/fuzz && fuzz/store_fuzz -max_total_time=$(SECONDS) -print_final_stats=1 corpus
	cd $(BUILD)/fuzz && fuzz/csv_fuzz -max_total_time=$(SECONDS) -print_final_stats=1 csv_corpus

clean:
	rm -rf $(BUILD)
