# The commands of the README. Each installs what it lacks; CMake does the building.

# Paths are taken as they are written, whatever characters they hold.
override KERNEL := $(value KERNEL)
override OUT := $(or $(value OUT),build/osvar-boot.img)
export KERNEL OUT UART SIZE_TABLE_BYTES

FUZZ_SECONDS = 600

.PHONY: image run test bench fuzz lint format clean
.NOTPARALLEL:
.SILENT:

image:
	tools/install-packages image
	tools/build target code
	image/pack build/target "$$KERNEL" "$$OUT" build/osvar-boot.elf

run:
	tools/install-packages run
	tools/build target code probe
	tests/probe/run build/target build/run

test:
	tools/install-packages test
	tools/build target code probe
	tools/build host all
	ctest --test-dir build/host --parallel $$(nproc) --output-on-failure --no-tests=error

bench:
	tools/install-packages bench
	tools/build target code bench
	tests/bench/run build/target build/bench

fuzz:
	tools/install-packages test
	tools/build host fuzzers
	tests/fuzz/run build/host/tests/fuzz build/fuzz $(FUZZ_SECONDS)

lint:
	tools/install-packages lint
	tools/build target code
	tools/build host build.ninja
	tools/lint

format:
	tools/install-packages lint
	tools/lint --format

clean:
	rm -rf build
