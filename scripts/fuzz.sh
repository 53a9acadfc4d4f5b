#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang with AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz (or $TOLVANE_FUZZ_BUILD_DIR) and runs each.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]   each target for SECONDS (default 60), one after
#                                           the other; all targets when none is named
#   scripts/fuzz.sh --short                 every target over its seed corpus and then 5
#                                           seconds of fuzzing (the test command's run)
#
# New inputs that reach new code go to build-fuzz/corpus/<target>/ (the seeds in
# fuzz/corpus/ are only read). A finding stops the run with a non-zero status and leaves
# the input as build-fuzz/findings/<target>/crash-*; add it to fuzz/corpus/<target>/ with
# the mend and a regression test. TOLVANE_FUZZ_JOBS=N runs N targets at once (default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
short=
if [ "${1:-}" = "--short" ]; then
  short=1
  seconds=5
  shift
elif [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

./scripts/setup.sh
BUILD_DIR=${TOLVANE_FUZZ_BUILD_DIR:-build-fuzz}
flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_BUILD_FUZZ=ON ${TOLVANE_FUZZ_CMAKE_ARGS:-} >/dev/null
cmake --build "$BUILD_DIR" -j "${TOLVANE_BUILD_JOBS:-$(nproc)}" --target tolvane_fuzz
[ "$short$seconds" != "0" ] || exit 0  # "fuzz.sh 0": build only

all=(case_barcode quillon_options label_format settings_file command_line admin_arguments criteria)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen

run_one() {
  local target=$1
  local binary="$BUILD_DIR/fuzz/fuzz_$target"
  local seeds="fuzz/corpus/$target"
  local work="$BUILD_DIR/corpus/$target"
  local findings="$BUILD_DIR/findings/$target"
  local log="$BUILD_DIR/logs/$target${short:+.short}.log"
  local dict=()
  [ -f "fuzz/dict/$target.dict" ] && dict=(-dict="fuzz/dict/$target.dict")
  mkdir -p "$work" "$findings" "$(dirname "$log")"
  [ -x "$binary" ] || { echo "fuzz: no target $target" >&2; return 2; }
  if [ -n "$short" ]; then
    # Every seed first (the crashing inputs of past findings among them), then a little
    # fuzzing from them.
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

status=0
jobs=${TOLVANE_FUZZ_JOBS:-1}
if [ "$jobs" -le 1 ]; then
  for t in "${targets[@]}"; do run_one "$t" || status=1; done
else
  pids=()
  for t in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || status=1; done
    run_one "$t" &
  done
  while [ "$(jobs -rp | wc -l)" -gt 0 ]; do wait -n || status=1; done
fi
exit "$status"
