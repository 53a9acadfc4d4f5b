#!/usr/bin/env bash
# Builds Tolvane and runs the whole test suite against a real SQLite file and a
# throwaway PostgreSQL server (and a CUPS daemon with a PDF queue where tests need one),
# then a short run of every fuzz target over its seed corpus (scripts/fuzz.sh).
#
# TOLVANE_SANITIZE=1 (scripts/sanitize.sh) builds with AddressSanitizer and
# UndefinedBehaviorSanitizer instead (default folder build-asan) and runs the suite under
# them, child processes included; the fuzz run is left to the plain test command then.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

build_args=()
if [ -n "${TOLVANE_SANITIZE:-}" ]; then
  export TOLVANE_BUILD_DIR=${TOLVANE_BUILD_DIR:-build-asan}
  san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  build_args=(-DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san"
              -DCMAKE_EXE_LINKER_FLAGS="$san" -DCMAKE_SHARED_LINKER_FLAGS="$san")
  # Exported here so that every process the tests start (Quillon, the designer, the admin
  # tool, the stations) runs under the same options.
  supp="$PWD/tests/sanitizers"
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=0:strict_string_checks=1:check_initialization_order=1"
  export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$supp/ubsan.supp"
fi
./scripts/build.sh "${build_args[@]}"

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

# A few seconds of every fuzz target (clang's libFuzzer, build-fuzz); a finding fails the
# test command. Skipped when ctest was given a selection or under the sanitizers.
if [ "$status" -eq 0 ] && [ $# -eq 0 ] && [ -z "${TOLVANE_SANITIZE:-}" ]; then
  ./scripts/fuzz.sh --short || status=$?
fi
exit "$status"
