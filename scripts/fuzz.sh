#!/bin/sh
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for SECONDS
# (default 60), starting from its seeds in fuzz/corpus/<target>/. Inputs that
# add coverage collect in build-fuzz/fuzz/corpus/<target>/, crashes in
# build-fuzz/fuzz/findings/. Exits non-zero when any target found a crash.
#
#   scripts/fuzz.sh 300                   every target, five minutes each
#   scripts/fuzz.sh 60 fuzz_scene         one target
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
[ $# -gt 0 ] && shift
TARGETS=${*:-"fuzz_scene fuzz_png fuzz_param_value fuzz_module_file fuzz_pipl fuzz_host_sequence"}

DIR=build-fuzz
./scripts/instrumented_build.sh
# shellcheck disable=SC2086
cmake --build "$DIR" -j2 --target $TARGETS

UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export UBSAN_OPTIONS
# A host-command sequence grows with its input: past a few hundred bytes (about
# a hundred commands) longer ones add little but cost most of the time.
options_for() {
  case $1 in
    fuzz_host_sequence) echo "-max_len=512" ;;
    *) echo "" ;;
  esac
}

failed=""
for target in $TARGETS; do
  work="$DIR/fuzz/corpus/$target"
  findings="$DIR/fuzz/findings"
  mkdir -p "$work" "$findings"
  echo "== $target: $SECONDS_EACH s"
  # shellcheck disable=SC2046
  if ! "$DIR/fuzz/$target" -max_total_time="$SECONDS_EACH" -timeout=30 -print_final_stats=1 $(options_for "$target") \
      -artifact_prefix="$findings/$target-" "$work" "fuzz/corpus/$target"; then
    failed="$failed $target"
  fi
done
if [ -n "$failed" ]; then
  echo "fuzzing found crashes in:$failed (inputs in $DIR/fuzz/findings/)" >&2
  exit 1
fi
echo "no crashes"
