#!/usr/bin/env bash
# Label rendering benchmark (not part of the test run): 1,000 case labels into one PDF
# job by Quillon, and the same 1,000 rows merged by glabels-3-batch into an equivalent
# label, with the ratio of their labels per second (target: Quillon at least as fast).
# glabels is installed here when it is missing (it is not needed for anything else).
# Extra arguments go to the benchmark binary (e.g. --benchmark_filter=QuillonJob).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
if ! command -v glabels-3-batch >/dev/null 2>&1; then
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  echo "Installing glabels for the comparison"
  export DEBIAN_FRONTEND=noninteractive
  if ! { $SUDO apt-get update -qq && $SUDO apt-get install -y -qq --no-install-recommends glabels >/dev/null; }; then
    echo "glabels could not be installed: Quillon's figures only"
  fi
fi
build=${TOLVANE_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BUILD_BENCH=ON -DTOLVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target bench_labels >/dev/null
# glabels reports every text it shrinks on standard error; only the figures matter here.
"$build/bin/bench_labels" "$@" 2> >(grep -v -E '^Object [wh] =|^(Connection|glabels-Message)' >&2)
