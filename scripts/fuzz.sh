#!/bin/sh
# Builds the libFuzzer targets (clang, with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for SECONDS
# (default 60), starting from its seeds in fuzz/corpus/<target>/. Inputs that
# add coverage collect in build-fuzz/fuzz/corpus/<target>/, crashes in
# build-fuzz/fuzz/findings/. Exits non-zero when any target found a crash.
# The scene fuzzer then spends a fifth as long again on inputs up to the
# scene size limit (16 MiB), from the large seeds the build makes
# (fuzz/CMakeLists.txt); an input read slower than LARGE_TIMEOUT is a finding:
# reading is linear, and the 600,000-object seed reads in well under a second.
#
#   scripts/fuzz.sh 300                   every target, five minutes each
#   scripts/fuzz.sh 60 fuzz_scene         one target
set -eu
cd "$(dirname "$0")/.."
SECONDS_EACH=${1:-60}
[ $# -gt 0 ] && shift
TARGETS=${*:-"fuzz_scene fuzz_png fuzz_frame_png fuzz_param_value fuzz_module_file fuzz_pipl fuzz_host_sequence"}

DIR=build-fuzz
./scripts/instrumented_build.sh address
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

SCENE_LIMIT=16777216
LARGE_TIMEOUT=30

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
  if [ "$target" = fuzz_scene ]; then
    large="$DIR/fuzz/corpus/fuzz_scene_large"
    mkdir -p "$large"
    echo "== $target, inputs up to $SCENE_LIMIT bytes: $((SECONDS_EACH / 5 + 1)) s"
    if ! "$DIR/fuzz/$target" -max_total_time=$((SECONDS_EACH / 5 + 1)) -timeout=$LARGE_TIMEOUT -max_len=$SCENE_LIMIT \
        -rss_limit_mb=6144 -print_final_stats=1 -artifact_prefix="$findings/$target-large-" \
        "$large" "$DIR/fuzz/large_seeds/fuzz_scene"; then
      failed="$failed $target(large)"
    fi
  fi
done
if [ -n "$failed" ]; then
  echo "fuzzing found crashes in:$failed (inputs in $DIR/fuzz/findings/)" >&2
  exit 1
fi
echo "no crashes"
