#!/usr/bin/env bash
# Builds Tolvane and runs the whole test suite against a real SQLite file and a
# throwaway PostgreSQL server (and a CUPS daemon with a PDF queue where tests need one).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh

eval "$(./scripts/pg-cluster.sh start)"
cleanup() {
  ./scripts/pg-cluster.sh stop "$TOLVANE_TEST_PGDIR"
  if [ -n "${TOLVANE_TEST_CUPS_STOP:-}" ]; then $TOLVANE_TEST_CUPS_STOP || true; fi
}
trap cleanup EXIT

if [ -x scripts/cups-test.sh ]; then
  eval "$(./scripts/cups-test.sh start)"
fi

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
log=$(mktemp /tmp/tolvane-ctest.XXXXXX)
set +e
ctest --test-dir "${TOLVANE_BUILD_DIR:-build}" --output-on-failure -j "$(nproc)" "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e
# The closing line is always the counts, also when ctest lists skipped tests after them.
summary=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
rm -f "$log"
echo "${summary:-ctest gave no summary (exit status $status)}"
exit "$status"
