#!/usr/bin/env bash
# Configures and builds Tolvane into ./build (or $TOLVANE_BUILD_DIR). Arguments go to the
# configure step; TOLVANE_BUILD_TARGETS="a b" builds only those targets (scripts/run.sh
# builds the programs alone), TOLVANE_BUILD_JOBS the number of compilers at once (default:
# the machine's cores).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TOLVANE_BUILD_DIR:-build}
# Ninja for a new folder: it keeps every core busy where make's recursion waits.
generator=()
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ] && command -v ninja >/dev/null; then
  generator=(-G Ninja)
fi
cmake -S . -B "$BUILD_DIR" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for t in ${TOLVANE_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$BUILD_DIR" -j "${TOLVANE_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
