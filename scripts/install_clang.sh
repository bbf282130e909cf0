#!/bin/sh
# Installs what scripts/fuzz.sh and scripts/sanitize.sh need beyond the normal
# build (scripts/setup.sh): clang with its libFuzzer and sanitizer runtimes,
# and llvm-symbolizer for readable reports. Safe to run again.
set -eu

PACKAGES="clang libclang-rt-14-dev llvm"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -q --no-install-recommends $missing
fi
