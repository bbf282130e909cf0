#!/bin/sh
# Configures build-fuzz/: clang with AddressSanitizer, UndefinedBehaviorSanitizer
# (float-cast-overflow included) and the libFuzzer targets. scripts/fuzz.sh and
# scripts/sanitize.sh share this one instrumented build; each then builds the
# targets it runs. Run from the repository root.
set -eu
./scripts/setup.sh
./scripts/install_clang.sh

LAUNCHER=""
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# shellcheck disable=SC2086
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  $LAUNCHER -DZARNET_FUZZ=ON -DZARNET_SANITIZE=address,undefined,float-cast-overflow
