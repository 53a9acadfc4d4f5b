#!/usr/bin/env bash
# Label dispatcher benchmark (not part of the test run): the case label job by Quillon at
# 100 to 100,000 labels (wall time, CPU seconds and CPU per label, the dispatcher's own peak
# resident memory), the same rows merged by glabels-3-batch into an equivalent label at 100
# and 1,000 labels with the ratio of the wall times, the load average after each size, both
# outputs decoded at 203 dpi, and the option reader's time per byte. Arguments are other job
# sizes (./scripts/label-bench.sh 999999). glabels is installed here when it is missing (it
# is not needed for anything else).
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
. scripts/bench-build.sh
bench_build bench_labels
# glabels reports every text it shrinks and Quillon its one line; only the figures matter.
"$build/bin/bench_labels" "$@" 2>/dev/null | grep -v -E '^Object [wh] =|^LABEL FILE|^Quillon: '
