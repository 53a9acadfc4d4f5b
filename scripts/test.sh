#!/usr/bin/env bash
# Builds Tolvane once and runs the whole test suite against a real SQLite file and a
# throwaway PostgreSQL server (and a CUPS daemon with a PDF queue where tests need one).
# Arguments go to ctest: -L fast runs one group of tests (docs/testing.md lists the labels).
# The fuzz targets are built and run by scripts/fuzz.sh (CI runs them: .ci/run).
#
# TOLVANE_SANITIZE=1 (scripts/sanitize.sh) builds with AddressSanitizer and
# UndefinedBehaviorSanitizer instead (default folder build-asan, optimised less so that it
# builds faster) and runs the suite under them, child processes included.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

build_args=()
if [ -n "${TOLVANE_SANITIZE:-}" ]; then
  export TOLVANE_BUILD_DIR=${TOLVANE_BUILD_DIR:-build-asan}
  san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  # -O1 and line tables only: a third less compile time than -O2 -g, the same findings
  # and stacks with file and line.
  build_args=(-DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san"
              -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
              -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
              -DCMAKE_EXE_LINKER_FLAGS="$san" -DCMAKE_SHARED_LINKER_FLAGS="$san")
  # Exported here so that every process the tests start (Quillon, the designer, the admin
  # tool, the stations) runs under the same options.
  supp="$PWD/tests/sanitizers"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:strict_string_checks=1:check_initialization_order=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
fi
# CI builds the plain tree with warnings as errors (a new warning fails it there, and only
# there: a developer's newer compiler may warn about more).
if [ -n "${CI:-}" ] && [ -z "${TOLVANE_SANITIZE:-}" ]; then
  build_args+=(-DTOLVANE_WERROR=ON)
fi
./scripts/build.sh "${build_args[@]}"

# Every test carries a label (tests/CMakeLists.txt), or a group run would miss it.
unlabelled=$(ctest --test-dir "${TOLVANE_BUILD_DIR:-build}" -N -LE '.' 2>/dev/null | grep -c '^ *Test *#' || true)
if [ "$unlabelled" -ne 0 ]; then
  echo "test.sh: $unlabelled tests have no label:" >&2
  ctest --test-dir "${TOLVANE_BUILD_DIR:-build}" -N -LE '.' >&2
  exit 1
fi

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
