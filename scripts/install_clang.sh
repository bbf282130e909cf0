#!/bin/sh
# Installs what scripts/fuzz.sh and scripts/sanitize.sh need beyond the normal
# build (scripts/setup.sh): clang with its libFuzzer and sanitizer runtimes,
# and llvm-symbolizer for readable reports. Safe to run again.
set -eu

PACKAGES="clang libclang-rt-14-dev llvm"

# shellcheck disable=SC2086
"$(dirname "$0")/install_packages.sh" $PACKAGES
