# The project's two commands:
#   make demo   sets up, builds and runs the main job
#   make test   sets up, builds and runs the whole test suite
.PHONY: demo test asan setup build clean

setup:
	@bash tools/setup.sh

build: setup
	@cmake --preset default >/dev/null
	@cmake --build --preset default

demo: build
	@tools/run32 build/default/tools/qrprint --pages 2 -o build/default/sample.prn
	@tools/run32 build/default/tools/qrjob --pages 1 build/default/sample.prn

test: build
	@ctest --preset default

asan: setup
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan
	@ctest --preset asan

clean:
	rm -rf build
