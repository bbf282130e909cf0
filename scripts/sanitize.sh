#!/bin/sh
# Runs the host-side suites under clang's sanitizers; any report fails the run.
#
# 1. AddressSanitizer and UndefinedBehaviorSanitizer (float-cast-overflow
#    included), in build-fuzz/, the tree scripts/fuzz.sh uses: the stand-in,
#    the effect module through it, and the render program.
# 2. ThreadSanitizer, in build-tsan/: every suite whose code runs on several
#    threads. That is the stand-in's (its host renders frames on several
#    threads), the module's under those render threads, and the whole render
#    program's suite: each render encodes its outputs on threads of their
#    own beside the render threads, and the encode pipeline and the in-order
#    hand-over are tested there directly.
#
# The kernel and device suites are left out: their work happens inside PoCL,
# which is not instrumented. Each step builds every target of the test
# folders it runs (their tests' programs and what those load), so no test is
# left unbuilt. JOBS (default 2) sets the build's and the tests' parallelism.
set -eu
cd "$(dirname "$0")/.."
JOBS=${JOBS:-2}

build_folders() {
  tree=$1
  shift
  for folder in "$@"; do cmake --build "$tree/$folder" -j"$JOBS"; done
}

DIR=build-fuzz
./scripts/instrumented_build.sh address
build_folders "$DIR" tests/standin tests/effect tests/render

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
ctest --no-tests=error --test-dir "$DIR/tests/effect" -j"$JOBS" --output-on-failure -R '^effect\.' -E 'ExportsOnlyEffectMain'
ctest --no-tests=error --test-dir "$DIR/tests/render" -j"$JOBS" --output-on-failure
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

TSAN_DIR=build-tsan
./scripts/instrumented_build.sh thread
build_folders "$TSAN_DIR" tests/standin tests/effect tests/render
# Every process writes its reports to a file of its own here, the render
# programs the tests start included, whose exit status a test may expect to
# be a failure: a file left in the folder fails the run.
REPORTS="$(pwd)/$TSAN_DIR/reports"
rm -rf "$REPORTS"
mkdir -p "$REPORTS"
TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$REPORTS/report"
export TSAN_OPTIONS
failed=""
ctest --no-tests=error --test-dir "$TSAN_DIR/tests/standin" -j"$JOBS" --output-on-failure || failed="$failed standin"
ctest --no-tests=error --test-dir "$TSAN_DIR/tests/effect" -j"$JOBS" --output-on-failure -R '^effect\.BothHosts/RenderThreads\.' ||
  failed="$failed effect"
ctest --no-tests=error --test-dir "$TSAN_DIR/tests/render" -j"$JOBS" --output-on-failure || failed="$failed render"
if [ -n "$(ls -A "$REPORTS")" ]; then
  cat "$REPORTS"/*
  echo "ThreadSanitizer reports (above, and in $REPORTS/)" >&2
  exit 1
fi
if [ -n "$failed" ]; then
  echo "ThreadSanitizer build: tests failed in:$failed" >&2
  exit 1
fi
echo "no sanitizer reports"
