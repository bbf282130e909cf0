#!/bin/sh
# A farm render on a real Slurm cluster of one machine (two nodes): a
# 120-frame simulation job, four chunks of 30 frames after it and the movie
# after them, submitted by zarnet-farm into folders whose names hold a
# space, quotes and a $; the frames and the movie must equal those of a
# one-process render byte for byte, and every job must have completed.
#
#   farm_cluster_test.sh ZARNET_FARM ZARNET_RENDER LOCAL_SLURM_SH
#
# Exit 77 (reported as skipped) with the reason when Slurm or munge is not
# installed. The cluster runs from this test's own folder on 127.0.0.1 and
# is stopped by its daemons' process ids whatever the outcome.
set -eu

FARM=$1
RENDER=$2
CLUSTER=$3

for tool in munged mungekey slurmctld slurmd sbatch squeue scontrol; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIPPED: $tool is not installed (scripts/setup.sh installs slurmctld, slurmd, slurm-client and munge)"
    exit 77
  fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zarnet_farm_cluster.XXXXXX")
cleanup() {
  sh "$CLUSTER" stop "$WORK/cluster" || true
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
  echo "FAILED: $1"
  for log in "$WORK"/cluster/log/slurmctld.log "$OUT"/farm-logs/*; do
    [ -f "$log" ] || continue
    echo "--- $log (last lines)"
    tail -n 15 "$log"
  done
  exit 1
}

mkdir "$WORK/cluster"
eval "$(sh "$CLUSTER" start "$WORK/cluster" 2)"

SIZE="--width 160 --height 90"
# Folders a careless script would split or expand.
OUT="$WORK/farm out 'quoted' \"and\" \$HOME"
CACHE="$WORK/state cache \$(touch injected) \`touch injected\`; touch injected"

# shellcheck disable=SC2086
"$RENDER" --frames 0-119 $SIZE --format png,mov --out "$WORK/one" --quiet ||
  fail "the one-process render failed"

# shellcheck disable=SC2086
"$FARM" --frames 0-119 --chunk 30 --cache "$CACHE" --out "$OUT" --format png,mov -- $SIZE >"$WORK/ids" ||
  fail "zarnet-farm did not submit"
SIM=$(sed -n 's/^simulation \([0-9][0-9]*\)$/\1/p' "$WORK/ids")
CHUNKS=$(sed -n 's/^chunks \([0-9][0-9]*\)$/\1/p' "$WORK/ids")
MOVIE=$(sed -n 's/^movie \([0-9][0-9]*\)$/\1/p' "$WORK/ids")
[ -n "$SIM" ] && [ -n "$CHUNKS" ] && [ -n "$MOVIE" ] || fail "job ids not printed: $(cat "$WORK/ids")"

# Done when none of the jobs is queued or running; bounded.
i=0
while [ -n "$(squeue -h -j "$SIM,$CHUNKS,$MOVIE" -o %i 2>/dev/null)" ]; do
  i=$((i + 1))
  [ "$i" -lt 1200 ] || fail "the jobs did not finish within 10 minutes"
  sleep 0.5
done

# Each job and each of the four chunks completed, none failed or was cancelled.
for job in "$SIM" "$CHUNKS" "$MOVIE"; do
  states=$(scontrol -o show job "$job" | sed -n 's/.* JobState=\([A-Z_]*\) .*/\1/p' | sort | uniq -c | tr -s ' ')
  echo "job $job: $states"
  case "$states" in *COMPLETED*) ;; *) fail "job $job did not complete: $states" ;; esac
  others=$(scontrol -o show job "$job" | sed -n 's/.* JobState=\([A-Z_]*\) .*/\1/p' | grep -vc '^COMPLETED$' || true)
  [ "$others" -eq 0 ] || fail "job $job has tasks that did not complete: $states"
done
tasks=$(scontrol -o show job "$CHUNKS" | grep -c 'ArrayTaskId=')
[ "$tasks" -eq 4 ] || fail "the chunk array ran $tasks tasks, not 4"

for place in "$WORK" "$OUT" "$WORK/cluster"; do
  [ ! -e "$place/injected" ] || fail "a folder name was run as a command (in $place)"
done
[ -n "$(ls "$CACHE")" ] || fail "the simulation left the state cache empty"

frames=0
for one in "$WORK"/one/frame_*.png; do
  name=$(basename "$one")
  cmp -s "$one" "$OUT/$name" || fail "$name differs from the one-process render's"
  frames=$((frames + 1))
done
[ "$frames" -eq 120 ] || fail "the one-process render wrote $frames frames, not 120"
made=$(find "$OUT" -maxdepth 1 -name 'frame_*' | wc -l)
[ "$made" -eq 120 ] || fail "the farm wrote $made frame files, not 120"
cmp -s "$WORK/one/zarnet.mov" "$OUT/zarnet.mov" || fail "the movie differs from the one-process render's"

echo "PASSED: 120 frames in 4 chunks and the movie equal the one-process render"
