#!/bin/sh
# Configures an instrumented build tree with clang. Run from the repository
# root.
#
#   scripts/instrumented_build.sh          build-fuzz/: AddressSanitizer and
#       UndefinedBehaviorSanitizer (float-cast-overflow included) and the
#       libFuzzer targets; scripts/fuzz.sh and scripts/sanitize.sh share it.
#   scripts/instrumented_build.sh thread   build-tsan/: ThreadSanitizer, for
#       scripts/sanitize.sh's race checks (it cannot share a tree with the
#       AddressSanitizer).
#
# Each script then builds the targets it runs. The generator is pinned: the
# scripts build a test folder's targets by building that folder of the tree.
set -eu
./scripts/setup.sh
./scripts/install_clang.sh

LAUNCHER=""
if command -v ccache >/dev/null 2>&1; then
  LAUNCHER="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
fi
# The race checks build without optimisation: the optimiser may merge or drop
# the very loads and stores that race (it may assume there are none), and an
# InOrder::fail() that sets its failure without the lock went unreported at
# -O1 and -O2 but not at -O0.
case ${1:-address} in
  address) DIR=build-fuzz; TYPE=RelWithDebInfo
    OPTIONS="-DZARNET_FUZZ=ON -DZARNET_SANITIZE=address,undefined,float-cast-overflow" ;;
  thread) DIR=build-tsan; TYPE=Debug; OPTIONS="-DZARNET_SANITIZE=thread" ;;
  *) echo "instrumented_build.sh: \"$1\" is not a build; expected address or thread" >&2; exit 2 ;;
esac
# shellcheck disable=SC2086
cmake -S . -B "$DIR" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE="$TYPE" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $LAUNCHER $OPTIONS
