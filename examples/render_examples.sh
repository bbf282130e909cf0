#!/bin/sh
# Renders every example scene into OUT_DIR/<scene>/ (default ./out/examples):
# its frames, a contact sheet and a GIF (zarnet.gif). Nothing is written
# into the source tree.
#   examples/render_examples.sh [-b BUILD_DIR] [OUT_DIR] [more zarnet-render options]
# BUILD_DIR defaults to build/ beside examples/; options after OUT_DIR go to
# every render, e.g. --format png,gif,mov or --frames 0-29 for a quick look.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../build"
if [ "${1:-}" = "-b" ]; then
  [ $# -ge 2 ] || { echo "render_examples.sh: -b needs a build folder" >&2; exit 2; }
  build=$2
  shift 2
fi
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
  "$program" "$scene" --format png,gif --contact-sheet --out "$out/$name" "$@"
done
echo "frames, contact sheets and GIFs are in $out/"
