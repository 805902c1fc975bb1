# The project's two commands:
#   make demo   sets up, builds what the main job needs and runs it
#   make test   sets up, builds and runs the whole test suite
# and the sanitizer suite that CI runs after it (make asan); make fuzz runs
# every fuzz target for FUZZ_SECONDS (default an hour) each, four at a time; make sweep runs
# every point of every road of the fault matrix (the suite runs a few points of the long
# roads), before a change to any road lands. The qemu variants
# run every i386 program under qemu-i386 even where the kernel runs them
# natively: machines whose kernels lack 32-bit support always take that road.
# Builds compile, and tests run, as many at a time as the machine has cores
# (JOBS=n to change both).
.PHONY: demo test asan fuzz sweep test-qemu asan-qemu setup build clean

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 3600

setup:
	@bash tools/setup.sh

build: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS)

demo: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS) --target qrprint qrjob
	@tools/run32 build/default/tools/qrprint --pages 2 -o build/default/sample.prn
	@tools/run32 build/default/tools/qrjob --pages 1 build/default/sample.prn

test: build
	@ctest --preset default -j $(JOBS)

asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

sweep: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS) --target test_ui_fault_matrix_test test_ui_fax_list_faults_test
	@JOBS=$(JOBS) bash tools/sweep.sh

fuzz:
	@JOBS=$(JOBS) bash tools/fuzz.sh -t $(FUZZ_SECONDS) -p 4

test-qemu:
	@QR_QEMU=1 bash tools/setup.sh
	@cmake --preset qemu >/dev/null
	@cmake --build --preset qemu -j $(JOBS)
	@ctest --preset qemu -j $(JOBS)

asan-qemu:
	@QR_QEMU=1 bash tools/setup.sh
	@cmake --preset asan-qemu >/dev/null
	@cmake --build --preset asan-qemu -j $(JOBS)
	@ctest --preset asan-qemu -j $(JOBS)

clean:
	rm -rf build
