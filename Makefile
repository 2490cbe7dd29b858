# Two commands: `make demo` runs Varnoset on a scratch copy of the sample
# configuration; `make test` builds and runs every test.
BUILD ?= build
# ctest runs this many tests at once (the package test alone).
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: build demo test clean

build:
	cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)

# The program alone: trying it needs none of the test tools.
demo:
	cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=OFF $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target varnoset
	rm -rf demo && mkdir demo && cp sample/cv.cfg sample/cv.log demo/
	cd demo && ../$(BUILD)/varnoset

# After the run, every test skipped (whole or in part) is listed with its
# reason, read from the JUnit file ctest writes with each test's output.
test: build
	cd $(BUILD) && { ctest --output-on-failure -j$(JOBS) --output-junit test-results.xml \
	    --test-output-size-passed 4000000 --test-output-size-failed 4000000; status=$$?; \
	  python3 $(CURDIR)/tests/skipped_tests.py test-results.xml; exit $$status; }

clean:
	rm -rf $(BUILD) demo

# `make bench` builds with the benchmarks and runs them: the configuration
# store, the terminal output and the instructions per key
# (doc/PERFORMANCE.md). Needs Google Benchmark; valgrind and dialog where present.
BENCH_BUILD ?= build-bench

.PHONY: bench
bench:
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DVARNOSET_BENCHMARKS=ON -DBUILD_TESTING=OFF
	cmake --build $(BENCH_BUILD)
	$(BENCH_BUILD)/bench/varnoset_store_benchmark --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
	python3 bench/terminal_output.py --binary $(BENCH_BUILD)/varnoset --driver $(BENCH_BUILD)/bench/varnoset_headless_driver
	python3 bench/callgrind_key.py --binary $(BENCH_BUILD)/varnoset --driver $(BENCH_BUILD)/bench/varnoset_headless_driver

# `make screenshots` runs the program in real terminal emulators under Xvfb,
# each with its default font, on a copy of the sample and writes PNGs of the
# splash, the main menu, a field in the mood editor, a paste into it, the
# colour editor, the user editor, an alert and the shell after the run in
# each one installed (xterm, kitty, urxvt, st, mlterm, konsole, zutty,
# alacritty, qterminal, xfce4-terminal, gnome-terminal, lxterminal), the
# wizard in xterm, and one contact sheet of them all, terminals.png, into
# screenshots/ (doc/main-menu.png and doc/mood-editor.png in the README are
# two of them). It names the Debian package of each emulator not found and
# fails on a shot it refused (a pop-up, or less than 80x24). Needs xterm,
# xvfb, xdotool, imagemagick, x11-utils and xclip; CI does not run it.
# EMULATORS="xterm kitty" runs those alone.
.PHONY: screenshots
screenshots: build
	tools/screenshots.sh $(BUILD)/varnoset screenshots

# `make windows` cross-builds build-windows/varnoset.exe (static, no DLLs
# beside it) and its zip with mingw-w64; `make test-windows` builds the unit
# and whole-flow tests too and runs them under wine, in a wine prefix inside
# build-windows, and the program under wine in tmux beside the Linux build's
# (in $(BUILD)). Needs g++-mingw-w64-x86-64, wine, wine64 and googletest.
WINDOWS_BUILD ?= build-windows
WINDOWS_PACKAGES = g++-mingw-w64-x86-64 wine wine64 googletest

.PHONY: windows test-windows windows-tools
windows-tools:
	@missing=""; \
	command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing="$$missing g++-mingw-w64-x86-64"; \
	command -v wine >/dev/null || missing="$$missing wine"; \
	[ -x /usr/lib/wine/wine64 ] || missing="$$missing wine64"; \
	[ -f /usr/src/googletest/CMakeLists.txt ] || missing="$$missing googletest"; \
	if [ -n "$$missing" ]; then \
	  echo "The Windows build needs the Debian packages$$missing (all: $(WINDOWS_PACKAGES))" >&2; exit 1; \
	fi
	cmake -S . -B $(WINDOWS_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DVARNOSET_LINUX_PROGRAM=$(CURDIR)/$(BUILD)/varnoset \
	  $(CMAKE_FLAGS)

windows: windows-tools
	cmake --build $(WINDOWS_BUILD) --target varnoset varnoset_windows_zip
	sh tools/windows_imports.sh $(WINDOWS_BUILD)/varnoset.exe

test-windows: windows
	cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD) --target varnoset
	cmake --build $(WINDOWS_BUILD)
	cd $(WINDOWS_BUILD) && ctest --output-on-failure
