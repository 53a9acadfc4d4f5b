#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the test run) and prints the ratios that the
# record library is held to:
#   case creation   at least as fast as the raw prepared insert on SQLite,
#                   within 1.5x of COPY on PostgreSQL (100,000 cases);
#   one scan's five look-ups under 3 ms on SQLite (1,000,000 cases, 20,000 grades).
# Extra arguments go to the benchmark binary (e.g. --benchmark_filter=Sqlite).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
build=${TOLVANE_BENCH_BUILD_DIR:-build-bench}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOLVANE_BUILD_BENCH=ON -DTOLVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target bench_records >/dev/null

eval "$(./scripts/pg-cluster.sh start)"
trap './scripts/pg-cluster.sh stop "$TOLVANE_TEST_PGDIR"' EXIT

out=$(mktemp /tmp/tolvane-bench.XXXXXX.json)
"$build/bin/bench_records" --benchmark_out="$out" --benchmark_out_format=json "$@"
python3 - "$out" <<'PY'
import json, sys
runs = {b["name"].split("/iterations")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
        if "error_occurred" not in b}
def ratio(a, b, target, word):
    if a in runs and b in runs:
        r = runs[a] / runs[b]
        print(f"{a}: {runs[a]:.0f} ms, {b}: {runs[b]:.0f} ms, ratio {r:.2f} (target {word} {target})")
print()
ratio("CreateCases/Sqlite", "RawInsert/Sqlite", "1.0", "at most")
ratio("CreateCases/Postgres", "Copy/Postgres", "1.5", "at most")
for engine in ("Sqlite", "Postgres"):
    name = f"ScanLookups/{engine}"
    if name in runs:
        print(f"{name}: {runs[name]:.3f} ms per scan" + (" (target under 3 ms)" if engine == "Sqlite" else ""))
PY
rm -f "$out"
