# The two commands of the README: `make demo` and `make test`. Each target first makes
# sure that the tools it needs are there (tools/setup.sh, with the package groups of
# tools/packages.txt); `make test SETUP=true` skips that.
BUILD ?= build
JOBS ?= $(shell nproc)
SETUP ?= sh tools/setup.sh
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all setup demo test release package install uninstall clean windows test-windows \
        dos test-dos test-freedos bench-dos

all: release

# Everything that `make test`, `make lint` and `make fuzz` need, in one go.
setup:
	$(SETUP) build test lint fuzz

release:
	@$(SETUP) build
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DBRIVEL_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)

demo: release
	BRIVEL=$(BUILD)/release/brivel sh examples/demo.sh
	@echo
	@echo "The program is $(BUILD)/release/brivel: run it from there ($(BUILD)/release/brivel --help),"
	@echo "or install it (make install) to run it as brivel."

# The tests run on a build with the sanitizers; what they keep from running (memory that
# runs out, a run with few descriptors) runs on a small build without them, $(BUILD)/plain:
# its program and the driver's unit tests.
test:
	@$(SETUP) build test
	cmake -S . -B $(BUILD)/plain -DCMAKE_BUILD_TYPE=Release -DBRIVEL_SANITIZE=OFF
	cmake --build $(BUILD)/plain -j $(JOBS) --target brivel driver_test
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DBRIVEL_SANITIZE=ON \
	  -DBRIVEL_PLAIN=$(abspath $(BUILD)/plain)
	cmake --build $(BUILD)/test -j $(JOBS)
	cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS)

# brivel.exe for 64-bit Windows, cross-built (cmake/mingw-w64.cmake), and its zip:
# $(BUILD)/windows/brivel.exe and $(BUILD)/windows/brivel-<version>-win64.zip.
WINDOWS_BUILD = cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBRIVEL_SANITIZE=OFF
windows:
	@$(SETUP) build windows
	$(WINDOWS_BUILD) -S . -B $(BUILD)/windows -DCMAKE_BUILD_TYPE=Release -DBRIVEL_TESTS=OFF
	cmake --build $(BUILD)/windows -j $(JOBS)
	cd $(BUILD)/windows && cpack -G ZIP

# The unit tests and the end-to-end tables against brivel.exe, under wine; the files that
# it writes are compared with those of the Linux build's program. A failed test runs once
# more: on a busy machine wine now and then starts a program without its standard
# handles, which no code of ours can mend; a fault of ours fails both times.
test-windows: release
	@$(SETUP) build test windows
	$(WINDOWS_BUILD) -S . -B $(BUILD)/windows-test -DCMAKE_BUILD_TYPE=Debug \
	  -DBRIVEL_LINUX=$(abspath $(BUILD)/release/brivel)
	cmake --build $(BUILD)/windows-test -j $(JOBS)
	cd $(BUILD)/windows-test && ctest --output-on-failure -j $(JOBS) --repeat until-pass:2

# BRIVEL.EXE for MS-DOS, cross-built (cmake/dos.cmake, dos/), and its zip in the layout of
# a FreeDOS package: $(BUILD)/dos/BRIVEL.EXE and $(BUILD)/dos/brivel-<version>-dos.zip.
DOS_BUILD = cmake -DCMAKE_TOOLCHAIN_FILE=cmake/dos.cmake
dos:
	@$(SETUP) build dos
	$(DOS_BUILD) -S . -B $(BUILD)/dos -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD)/dos -j $(JOBS)

# The end-to-end tables that apply on DOS against BRIVEL.EXE, each in DOSBox, side by side;
# the files that it writes are compared with those of the Linux build's program. The unit
# tests stay on Linux and Windows (GoogleTest needs exceptions and more than 64 KB).
test-dos: release
	@$(SETUP) build test dos
	$(DOS_BUILD) -S . -B $(BUILD)/dos -DCMAKE_BUILD_TYPE=Release \
	  -DBRIVEL_LINUX=$(abspath $(BUILD)/release/brivel)
	cmake --build $(BUILD)/dos -j $(JOBS)
	cd $(BUILD)/dos && ctest --output-on-failure -j $(JOBS) -LE freedos

# The same tables, the comparison with the Linux build and the cases that only a real DOS
# kernel shows, on the FreeDOS kernel in qemu, booted from a copy of the FreeDOS boot
# diskette BRIVEL_FREEDOS (tests/freedos.py). Skipped, with a line that says why, where
# the diskette is missing or qemu cannot be had; the last line gives the time taken. A
# failed test runs once more: now and then (about one boot in a few hundred) the kernel
# stops at boot on a disk that mtools has just made ("Bad FAT index"); a fault of ours
# fails both times.
BRIVEL_FREEDOS ?= $(abspath ../shared/freedos/FDBOOT.IMG)
test-freedos: release
	@$(SETUP) build test dos
	@if [ ! -f '$(BRIVEL_FREEDOS)' ]; then \
	  echo "test-freedos: skipped: no FreeDOS boot diskette at $(BRIVEL_FREEDOS) (BRIVEL_FREEDOS)"; \
	elif ! { $(SETUP) freedos && command -v qemu-system-i386 && command -v mcopy; } >/dev/null; then \
	  echo "test-freedos: skipped: no qemu, mtools or dosfstools (tools/packages.txt, group freedos)"; \
	else \
	  $(MAKE) --no-print-directory freedos-tables; \
	fi

.PHONY: freedos-tables
freedos-tables:
	$(DOS_BUILD) -S . -B $(BUILD)/dos -DCMAKE_BUILD_TYPE=Release \
	  -DBRIVEL_LINUX=$(abspath $(BUILD)/release/brivel)
	cmake --build $(BUILD)/dos -j $(JOBS)
	@start=$$(date +%s); \
	cd $(BUILD)/dos && BRIVEL_FREEDOS='$(BRIVEL_FREEDOS)' ctest --output-on-failure -j $(JOBS) -L freedos \
	  --repeat until-pass:2; \
	status=$$?; echo "test-freedos: $$(( $$(date +%s) - start )) s on the FreeDOS kernel"; exit $$status

# The Debian package, $(BUILD)/release/brivel_<version>_<arch>.deb.
package: release
	cmake --build $(BUILD)/release --target package

# The binary, its manual page, the licence and the changelog below $(DESTDIR)$(PREFIX).
# The list of the files installed, DESTDIR included, is kept for `make uninstall`.
INSTALLED = $(BUILD)/release/installed-files.txt
install: release
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD)/release --prefix '$(PREFIX)'
	DESTDIR='$(DESTDIR)' awk '{ print ENVIRON["DESTDIR"] $$0 }' \
	  $(BUILD)/release/install_manifest.txt >$(INSTALLED)

# Removes the files of the last `make install` from $(BUILD), and brivel's own documentation
# directory (a .deb is removed with `apt remove brivel`).
uninstall:
	@test -f $(INSTALLED) || \
	  { echo "uninstall: no $(INSTALLED): nothing was installed from $(BUILD)" >&2; exit 1; }
	xargs -d '\n' rm -f -- <$(INSTALLED)
	sed -n 's|/copyright$$||p' $(INSTALLED) | xargs -r -d '\n' rmdir --ignore-fail-on-non-empty --
	rm $(INSTALLED)

clean:
	rm -rf $(BUILD)

# ---- Lint (tools/lint.sh): clang-format and clang-tidy over src/ ----
.PHONY: lint
lint:
	@$(SETUP) build lint
	@sh tools/lint.sh

# Benchmarks against the standard tools (bench/run.sh --help lists its options, which
# BENCH_ARGS passes on, e.g. make bench BENCH_ARGS='--sizes 50').
.PHONY: bench
bench:
	bash bench/run.sh $(BENCH_ARGS)

# The split on the FreeDOS kernel in qemu against its floor on DOS, a program that makes the
# same files with one create, one write and one close each (bench/dos_bench.py; its options
# through BENCH_DOS_ARGS, e.g. make bench-dos BENCH_DOS_ARGS='--pieces 4000 --rounds 1').
# Skipped, with a line that says why, where the diskette, qemu or mtools are missing.
.PHONY: bench-dos
bench-dos: release
	@$(SETUP) build dos
	@if [ ! -f '$(BRIVEL_FREEDOS)' ]; then \
	  echo "bench-dos: skipped: no FreeDOS boot diskette at $(BRIVEL_FREEDOS) (BRIVEL_FREEDOS)"; \
	elif ! { $(SETUP) freedos && command -v qemu-system-i386 && command -v mcopy; } >/dev/null; then \
	  echo "bench-dos: skipped: no qemu, mtools or dosfstools (tools/packages.txt, group freedos)"; \
	else \
	  $(DOS_BUILD) -S . -B $(BUILD)/dos -DCMAKE_BUILD_TYPE=Release && \
	  cmake --build $(BUILD)/dos -j $(JOBS) && \
	  BRIVEL_FREEDOS='$(BRIVEL_FREEDOS)' python3 bench/dos_bench.py --bin $(BUILD)/dos \
	    --linux $(BUILD)/release/brivel $(BENCH_DOS_ARGS); \
	fi

# Every fuzz target for a bounded time (fuzz/run.sh; clang), e.g.
# make fuzz FUZZ_SECONDS=600 FUZZ_WORKERS=4.
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 1
.PHONY: fuzz
fuzz:
	@$(SETUP) build fuzz
	BUILD=$(BUILD) bash fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_WORKERS)
