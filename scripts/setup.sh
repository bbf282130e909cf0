#!/bin/sh
# Installs everything the build, the tests and the render program need on
# Debian 12, the cross compiler and Wine for the Windows module included,
# the ffmpeg command the encode bench runs as its peer, and Slurm with munge
# for the farm test's one-machine cluster.
# Safe to run again: apt skips what is already there.
set -eu

PACKAGES="
  build-essential cmake pkg-config
  ocl-icd-libopencl1 opencl-c-headers pocl-opencl-icd
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libopenexr-dev nlohmann-json3-dev libcli11-dev
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libzstd-dev libxxhash-dev liblz4-dev
  ffmpeg
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 icoutils
  oclgrind
  slurmctld slurmd slurm-client munge
"

# shellcheck disable=SC2086
"$(dirname "$0")/install_packages.sh" $PACKAGES
