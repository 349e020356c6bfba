# The two commands of the README: `make demo` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all demo test release clean

all: release

release:
	cmake -S . -B $(BUILD)/release -DCMAKE_BUILD_TYPE=Release -DBRIVEL_TESTS=OFF
	cmake --build $(BUILD)/release -j $(JOBS)

demo: release
	BRIVEL=$(BUILD)/release/brivel sh examples/demo.sh

test:
	cmake -S . -B $(BUILD)/test -DCMAKE_BUILD_TYPE=Debug -DBRIVEL_SANITIZE=ON
	cmake --build $(BUILD)/test -j $(JOBS)
	cd $(BUILD)/test && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# ---- Lint (tools/lint.sh): clang-format and clang-tidy over src/ ----
.PHONY: lint
lint:
	sh tools/lint.sh

# Benchmarks against the standard tools (bench/run.sh --help lists its options, which
# BENCH_ARGS passes on, e.g. make bench BENCH_ARGS='--sizes 50').
.PHONY: bench
bench:
	bash bench/run.sh $(BENCH_ARGS)

# Every fuzz target for a bounded time (fuzz/run.sh; clang), e.g.
# make fuzz FUZZ_SECONDS=600 FUZZ_WORKERS=4.
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 1
.PHONY: fuzz
fuzz:
	BUILD=$(BUILD) bash fuzz/run.sh $(FUZZ_SECONDS) $(FUZZ_WORKERS)
