# The front door: `make play` runs the game, `make test` runs every test.
PRESET ?= default
BUILD  := build/$(PRESET)
JOBS   ?= $(shell nproc)

.PHONY: setup configure build play test asan bench reliability clean

setup:
	@scripts/setup

configure: setup
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	@$(BUILD)/motorpool

# One short line per test (scripts/test), readable at 100 columns.
test: build
	@scripts/test $(BUILD) -j $(JOBS)

asan:
	@$(MAKE) --no-print-directory test PRESET=asan

# The engine's own benchmarks, the window's frame times on a virtual screen of their own, then the
# table of every goal beside its floor and the peer engine (which reads the window's rows from
# their run's JSON).
bench: build
	@scripts/setup bench
	@$(BUILD)/bench/mp_bench '--benchmark_filter=-^(Peer|Window)/' --benchmark_out=$(BUILD)/bench.json --benchmark_out_format=json
	@rm -f $(BUILD)/bench-window.json
	@scripts/bench-window $(BUILD) --benchmark_out=$(BUILD)/bench-window.json --benchmark_out_format=json
	@bench/peer/run --build $(BUILD) --engine-json $(BUILD)/bench-window.json

# The long forms of the reliability tests, the whole suite under the sanitizers and the fuzz targets
# (scripts/reliability says what each runs).
reliability: setup
	@scripts/reliability

clean:
	@rm -rf build
