#!/bin/sh
# Installs everything the build, the tests and the render program need on
# Debian 12. Safe to run again: apt skips what is already there.
set -eu

PACKAGES="
  build-essential cmake pkg-config
  ocl-icd-libopencl1 opencl-c-headers pocl-opencl-icd
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libopenexr-dev nlohmann-json3-dev libcli11-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
"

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
