#!/bin/sh
# Renders every example scene into examples/out/<scene>/ with a contact
# sheet, after drawing the images the scenes use.
#   examples/render_examples.sh [BUILD_DIR] [more zarnet-render options]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
[ $# -gt 0 ] && shift

"$build/render/zarnet-example-images" "$here/images"
for scene in "$here"/*.json; do
  name=$(basename "$scene" .json)
  echo "== $name"
  "$build/render/zarnet-render" "$scene" --contact-sheet --out "$here/out/$name" "$@"
done
echo "frames and contact sheets are in $here/out/"
