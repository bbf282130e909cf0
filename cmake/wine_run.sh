#!/bin/sh
# Runs a Windows program of a cross build under Wine: the build's own Wine
# prefix (made on first use, in the build folder, never in $HOME), no Wine
# chatter, the program's exit status passed on.
set -eu
# The prefix lives in the build tree the program belongs to (found from the
# program's folder, else from the working folder).
find_build() {
  dir="$1"
  while [ -n "$dir" ] && [ "$dir" != "/" ] && [ "$dir" != "." ]; do
    if [ -f "$dir/CMakeCache.txt" ]; then echo "$dir"; return 0; fi
    dir="$(dirname "$dir")"
  done
  return 1
}
if [ -z "${WINEPREFIX:-}" ]; then
  program_dir="$(cd "$(dirname "$1")" 2>/dev/null && pwd || true)"
  build="$(find_build "$program_dir" || find_build "$(pwd)" || true)"
  if [ -z "$build" ]; then
    echo "wine_run.sh: $1 is in no build folder; set WINEPREFIX" >&2
    exit 2
  fi
  WINEPREFIX="$build/wine-prefix"
fi
export WINEPREFIX
# Wine's server makes its socket folder under TMPDIR: keep it beside the
# prefix, in the build tree, not in /tmp. A socket's path is limited to 107
# bytes and Wine adds about 40, so a deep build tree keeps the default.
wine_tmp="$WINEPREFIX-tmp"
if [ "${#wine_tmp}" -le 64 ]; then
  mkdir -p "$wine_tmp"
  export TMPDIR="$wine_tmp"
fi
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installers asked for while the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
WINE="$(command -v wine || command -v wine64 || true)"
if [ -z "$WINE" ] && [ -x /usr/lib/wine/wine64 ]; then WINE=/usr/lib/wine/wine64; fi
if [ -z "$WINE" ]; then
  echo "wine_run.sh: Wine is not installed (run scripts/setup.sh)" >&2
  exit 127
fi
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Several programs may start at once: one makes the prefix, the others wait.
  flock "$WINEPREFIX.lock" sh -c '[ -f "$WINEPREFIX/system.reg" ] || "$1" wineboot --init >/dev/null 2>&1' sh "$WINE"
fi
exec "$WINE" "$@"
