# The project's two commands:
#   make demo   sets up, builds what the main job needs and runs it
#   make test   sets up, builds and runs the whole test suite
# and the sanitizer suite that CI runs after it (make asan); make fuzz runs
# every fuzz target for FUZZ_SECONDS (default an hour) each, four at a time.
#
# How much of the long sweeps and tables of the suite a run takes (QR_SWEEP,
# tests/support/fault_sweep.h): make test takes a fixed spread of their
# points (every road, fault kind and case met, the first and the last point
# of each among them, the same on every run); make sweep runs every point of
# the programs that thin theirs (tools/sweep.sh), and make asan run by hand
# runs the whole suite under the sanitizers with every point too
# (ASAN_SWEEP=all, hours: each test has six). Run both before a change to a
# road or a table lands. CI (.ci/run) runs make asan with ASAN_SWEEP=least,
# the fewest points of the spread; ASAN_SWEEP= takes the spread of make test.
#
# The qemu variants run every i386 program under qemu-i386 even where the
# kernel runs them natively: machines whose kernels lack 32-bit support
# always take that road. Builds compile, and tests run, as many at a time as
# the machine has cores (JOBS=n to change both).
.PHONY: demo test asan fuzz sweep test-qemu asan-qemu setup build clean

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ASAN_SWEEP ?= all
FUZZ_SECONDS ?= 3600

setup:
	@bash tools/setup.sh

build: setup
	@cmake --preset default -DQR_SWEEP= >/dev/null
	@cmake --build --preset default -j $(JOBS)

demo: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS) --target qrprint qrjob
	@tools/run32 build/default/tools/qrprint --pages 2 -o build/default/sample.prn
	@tools/run32 build/default/tools/qrjob --pages 1 build/default/sample.prn

test: build
	@ctest --preset default -j $(JOBS)

asan: setup
	@cmake --preset asan -DQR_SWEEP=$(ASAN_SWEEP) >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

sweep: setup
	@cmake --preset default -DQR_SWEEP= >/dev/null
	@cmake --build --preset default -j $(JOBS) --target $$(bash tools/sweep.sh --programs)
	@JOBS=$(JOBS) bash tools/sweep.sh

fuzz:
	@JOBS=$(JOBS) bash tools/fuzz.sh -t $(FUZZ_SECONDS) -p 4

test-qemu:
	@QR_QEMU=1 bash tools/setup.sh
	@cmake --preset qemu -DQR_SWEEP= >/dev/null
	@cmake --build --preset qemu -j $(JOBS)
	@ctest --preset qemu -j $(JOBS)

asan-qemu:
	@QR_QEMU=1 bash tools/setup.sh
	@cmake --preset asan-qemu -DQR_SWEEP=$(ASAN_SWEEP) >/dev/null
	@cmake --build --preset asan-qemu -j $(JOBS)
	@ctest --preset asan-qemu -j $(JOBS)

clean:
	rm -rf build
