#!/bin/sh
# Renders every example scene into OUT_DIR/<scene>/ (default ./out/examples):
# its frames, a contact sheet and a GIF (zarnet.gif). Nothing is written
# into the source tree.
#   examples/render_examples.sh [-b BUILD_DIR] [-f FORMATS] [OUT_DIR] [more zarnet-render options]
# BUILD_DIR defaults to build/ beside examples/; FORMATS to png,gif (add mov
# or mp4 for movies); options after OUT_DIR go to every render, e.g.
# --frames 0-29 for a quick look.
# How long each scene takes at its own size, measured on two cores of our
# shared machine (taskset -c 0,1; PoCL on the CPU) while others' builds and
# renders shared it: burst 2.9 s, collider_bounce 5.4 s, coloured_trail
# 3.6 s, flow_round_collider 5.7 s, image_source 2.6 s, keyed_intensity
# 1.5 s, rising_wisp 2.7 s, turbulence_wiggle 6.5 s, two_sources 3.2 s;
# about 36 s for all nine.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
formats=png,gif
while [ $# -ge 2 ]; do
  case $1 in
    -b) build=$2; shift 2 ;;
    -f) formats=$2; shift 2 ;;
    *) break ;;
  esac
done
out=./out/examples
case "${1:-}" in
  "" | -*) ;;
  *) out=$1; shift ;;
esac
program="$build/render/zarnet-render"
[ -x "$program" ] || { echo "render_examples.sh: no zarnet-render in $build/render (build first, or pass -b BUILD_DIR)" >&2; exit 2; }

mkdir -p "$out"
for scene in "$here"/*.json; do
  name=$(basename "$scene" .json)
  echo "== $name"
  "$program" "$scene" --format "$formats" --contact-sheet --out "$out/$name" "$@"
done
echo "frames, contact sheets and movies are in $out/"
