#!/bin/sh
# Builds the project with clang's AddressSanitizer and UndefinedBehaviorSanitizer
# (float-cast-overflow included) and runs the host-side suites: the stand-in,
# the effect module through it, and the render program. The kernel and device
# suites are left out: their work happens inside PoCL, which is not
# instrumented. Any sanitizer report fails the run.
#
# The build tree, build-fuzz/, is the one scripts/fuzz.sh uses.
set -eu
cd "$(dirname "$0")/.."
DIR=build-fuzz
./scripts/instrumented_build.sh
cmake --build "$DIR" -j2 --target standin_tests effect_unit_tests effect_module_tests render_tests

UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export UBSAN_OPTIONS
# The stand-in and the module's pure parts load no OpenCL: leaks count too.
LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan_suppressions.txt"
export LSAN_OPTIONS
ASAN_OPTIONS="abort_on_error=1:detect_stack_use_after_return=1" "$DIR/tests/standin/standin_tests"
ASAN_OPTIONS="abort_on_error=1:detect_stack_use_after_return=1" "$DIR/tests/effect/effect_unit_tests"
# The module loads PoCL at run time, which keeps allocations until exit that
# LeakSanitizer would report as its leaks: leaks are not checked there. Every
# other report still aborts the test.
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=1"
export ASAN_OPTIONS
ctest --test-dir "$DIR/tests/effect" -j2 --output-on-failure -R '^effect\.' -E 'ExportsOnlyEffectMain'
ctest --test-dir "$DIR/tests/render" -j2 --output-on-failure
