#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer (gcc) in
# build-asan (or $TOLVANE_BUILD_DIR), against the same PostgreSQL and CUPS set-up as
# scripts/test.sh. Any finding, in a test or in a program a test starts, fails its test.
# Arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
TOLVANE_SANITIZE=1 exec ./scripts/test.sh "$@"
