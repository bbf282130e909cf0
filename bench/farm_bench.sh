#!/bin/sh
# A shot rendered as chunks on the local Slurm cluster (scripts/local_slurm.sh:
# two nodes on this machine) against the same shot in one process: wall time
# and the CPU time of every zarnet-render run (user + system), and that the
# two give the same frames and movie. Run by hand after a build:
#
#   bench/farm_bench.sh [BUILD_DIR] [FRAMES] [CHUNK] [WIDTH] [HEIGHT] [CPUS_PER_NODE]
#
# Defaults: build, 300 frames as chunks of 30 (10 chunks), 960 x 540, 2 job
# slots per node (four chunks at once). Needs Slurm and munge
# (scripts/setup.sh). Everything runs in a folder of its own, removed at the
# end; the cluster is stopped by its daemons' process ids whatever happens.
set -eu

HERE=$(cd "$(dirname "$0")" && pwd)
BUILD=$(cd "${1:-build}" && pwd)
FRAMES=${2:-300}
CHUNK=${3:-30}
WIDTH=${4:-960}
HEIGHT=${5:-540}
CPUS=${6:-2}
RENDER="$BUILD/render/zarnet-render"
FARM="$BUILD/render/zarnet-farm"
CLUSTER="$HERE/../scripts/local_slurm.sh"
LAST=$((FRAMES - 1))

WORK=$(mktemp -d "${TMPDIR:-/tmp}/zarnet_farm_bench.XXXXXX")
cleanup() {
  sh "$CLUSTER" stop "$WORK/cluster" || true
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Every zarnet-render run adds its CPU time (user, system, in seconds) to
# the log named in the wrapper.
cat >"$WORK/timed-render" <<EOF
#!/bin/sh
'$RENDER' "\$@"
rc=\$?
# times in a pipeline would run in a subshell, which has no children.
times >"\$ZARNET_CPU_LOG.\$\$"
sed -n 2p "\$ZARNET_CPU_LOG.\$\$" | tr 'ms' '  ' | awk '{ print \$1 * 60 + \$2, \$3 * 60 + \$4 }' >>"\$ZARNET_CPU_LOG"
rm -f "\$ZARNET_CPU_LOG.\$\$"
exit \$rc
EOF
chmod +x "$WORK/timed-render"

now() { date +%s.%N; }
cpu_total() { awk '{ u += $1; s += $2 } END { printf "%.1f s (%.1f user, %.1f system)", u + s, u, s }' "$1"; }

echo "zarnet-render frames 0-$LAST at $WIDTH x $HEIGHT, PNG and mov; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

# One process.
export ZARNET_CPU_LOG="$WORK/one.cpu"
t0=$(now)
"$WORK/timed-render" --frames "0-$LAST" --width "$WIDTH" --height "$HEIGHT" --format png,mov --out "$WORK/one" --quiet
t1=$(now)
one_wall=$(awk "BEGIN { print $t1 - $t0 }")
echo "one process:   wall $(printf %.1f "$one_wall") s, CPU $(cpu_total "$WORK/one.cpu")"

mkdir "$WORK/cluster"
eval "$(sh "$CLUSTER" start "$WORK/cluster" "$CPUS")"
export ZARNET_CPU_LOG="$WORK/farm.cpu"
t0=$(now)
"$FARM" --frames "0-$LAST" --chunk "$CHUNK" --cache "$WORK/cache" --out "$WORK/farm" --format png,mov \
  --render "$WORK/timed-render" -- --width "$WIDTH" --height "$HEIGHT" --quiet >"$WORK/ids"
ids=$(cut -d' ' -f2 "$WORK/ids" | paste -sd, -)
while [ -n "$(squeue -h -j "$ids" -o %i 2>/dev/null)" ]; do sleep 0.2; done
t1=$(now)
farm_wall=$(awk "BEGIN { print $t1 - $t0 }")
runs=$(wc -l <"$WORK/farm.cpu")
echo "farm ($((($FRAMES + $CHUNK - 1) / $CHUNK)) chunks of $CHUNK, 2 nodes x $CPUS slots): wall $(printf %.1f "$farm_wall") s from submission to the last job's end, CPU $(cpu_total "$WORK/farm.cpu") over $runs runs"

# Each stage's span, as the controller saw it (whole seconds).
for stage in simulation chunks movie; do
  id=$(sed -n "s/^$stage //p" "$WORK/ids")
  [ -n "$id" ] || continue
  scontrol -o show job "$id" | awk -v stage="$stage" '
    { for (i = 1; i <= NF; i++) { split($i, kv, "="); if (kv[1] == "StartTime") s = kv[2]; if (kv[1] == "EndTime") e = kv[2]; if (kv[1] == "JobState") st = kv[2] }
      if (first == "" || s < first) first = s; if (e > last) last = e; states[st]++ }
    END { out = ""; for (k in states) out = out " " states[k] " " k; printf "  %-10s %s to %s:%s\n", stage, first, last, out }'
done

same=yes
for f in "$WORK"/one/frame_*.png "$WORK/one/zarnet.mov"; do
  cmp -s "$f" "$WORK/farm/$(basename "$f")" || same=no
done
echo "frames and movie the same bytes as the one process's: $same"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
