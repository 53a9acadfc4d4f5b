#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz (or $TOLVANE_FUZZ_BUILD_DIR) and runs them.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   each target for SECONDS (default 60), one after
#                                           the other; all targets when none is named
#   scripts/fuzz.sh --short                 every target over its seed corpus and then 5
#                                           seconds of fuzzing, as CTest tests of the fuzz
#                                           build (label "fuzz"), as many at once as there
#                                           are cores (CI's run)
#   scripts/fuzz.sh 0                       build only
#
# The targets are those of fuzz/CMakeLists.txt (the build writes their names into
# build-fuzz/fuzz/targets.txt). New inputs that reach new code go to
# build-fuzz/corpus/<target>/ (the seeds in fuzz/corpus/ are only read). A finding stops the
# run with a non-zero status and leaves the input as build-fuzz/findings/<target>/crash-*;
# add it to fuzz/corpus/<target>/ with the mend and a regression test. TOLVANE_FUZZ_JOBS=N
# runs N targets at once (default 1; --short: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${TOLVANE_FUZZ_BUILD_DIR:-build-fuzz}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen

# One target for SECONDS; "short" runs every seed first (the crashing inputs of past
# findings among them), then a little fuzzing from them.
run_one() {
  local target=$1 seconds=$2 short=$3
  local binary="$BUILD_DIR/fuzz/fuzz_$target"
  local seeds="fuzz/corpus/$target"
  local work="$BUILD_DIR/corpus/$target"
  local findings="$BUILD_DIR/findings/$target"
  local log="$BUILD_DIR/logs/$target${short:+.short}.log"
  local dict=()
  [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  : >"$log"
  [ -x "$binary" ] || { echo "fuzz: no target $target" >&2; return 2; }
  if [ -n "$short" ]; then
    if ! "$binary" -runs=0 "$seeds" >"$log" 2>&1; then
      echo "fuzz: $target FAILED on its seed corpus (log: $log)"; tail -n 30 "$log"; return 1
    fi
  fi
  if "$binary" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -max_len=4096 -artifact_prefix="$findings/" -print_final_stats=1 \
       "$work" "$seeds" >>"$log" 2>&1; then
    local stats
    stats=$(grep -E '^stat::number_of_executed_units|^#[0-9]+.*DONE' "$log" | tail -n 2 | tr '\n' ' ')
    echo "fuzz: $target ok, ${seconds}s: $stats"
  else
    echo "fuzz: $target FOUND A FAULT (input in $findings/, log: $log)"
    grep -E 'ERROR|FUZZ FINDING|runtime error|SUMMARY' "$log" | head -n 10
    return 1
  fi
}

# The CTest test of one target (fuzz/CMakeLists.txt): the build is already there.
if [ "${1:-}" = "--run-short" ]; then
  run_one "$2" 5 1
  exit
fi

seconds=60
short=
if [ "${1:-}" = "--short" ]; then
  short=1
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

./scripts/setup.sh
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
TOLVANE_BUILD_DIR=$BUILD_DIR TOLVANE_BUILD_TARGETS=tolvane_fuzz ./scripts/build.sh \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_FUZZ=ON ${TOLVANE_FUZZ_CMAKE_ARGS:-} >/dev/null
[ "$short$seconds" != "0" ] || exit 0  # "fuzz.sh 0": build only

if [ -n "$short" ]; then
  exec ctest --test-dir "$BUILD_DIR" -L '^fuzz$' --output-on-failure \
    -j "${TOLVANE_FUZZ_JOBS:-$(nproc)}"
fi

mapfile -t all <"$BUILD_DIR/fuzz/targets.txt"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

status=0
jobs=${TOLVANE_FUZZ_JOBS:-1}
if [ "$jobs" -le 1 ]; then
  for t in "${targets[@]}"; do run_one "$t" "$seconds" "" || status=1; done
else
  for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || status=1; done
    run_one "$t" "$seconds" "" &
  done
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || status=1; done
fi
exit "$status"
