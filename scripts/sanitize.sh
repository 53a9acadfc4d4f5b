#!/usr/bin/env bash
# The test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (gcc) in
# build-asan (or $TOLVANE_BUILD_DIR), against the same PostgreSQL and CUPS set-up as
# scripts/test.sh. Any finding, in a test or in a program a test starts, fails its test.
# Arguments go to ctest. Without arguments the tests bound by the wall clock (labels
# timeouts, soak and tour: they wait, and the plain run covers them) are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  set -- -LE '^(timeouts|soak|tour)$'
fi
TOLVANE_SANITIZE=1 exec ./scripts/test.sh "$@"
