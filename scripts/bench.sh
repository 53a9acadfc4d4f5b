#!/usr/bin/env bash
# Builds and runs the benchmarks (not part of the test run) and prints the ratios that the
# record library is held to:
#   case creation   at least as fast as the raw prepared insert on SQLite, and 999,999
#                   cases under 2 s; on PostgreSQL with durability on (a commit waits for
#                   the disk, as on a plant's server) no slower than COPY of the same rows
#                   (100,000 cases);
#   one scan's five look-ups under 3 ms on SQLite (1,000,000 cases, 20,000 grades).
# Every benchmark runs first on a PostgreSQL cluster with durability off (fsync,
# synchronous_commit, full_page_writes off: the test suite's setting); case creation and
# COPY then run again on a cluster with durability on (scripts/pg-cluster.sh --durable).
# Each PostgreSQL figure is labelled with the setting the server reported. The SQLite file
# keeps its own durable settings (write-ahead log, synchronous commit) in both.
# Extra arguments go to the benchmark binary of the first run (e.g. --benchmark_filter=Sqlite).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
. scripts/bench-build.sh
bench_build bench_records

off=$(mktemp /tmp/tolvane-bench.XXXXXX.json)
on=$(mktemp /tmp/tolvane-bench.XXXXXX.json)
cluster=""
trap '[ -z "$cluster" ] || ./scripts/pg-cluster.sh stop "$cluster"; rm -f "$off" "$on"' EXIT

# run_on_cluster OUT OPTION ARGS...: the benchmark binary beside a fresh cluster started
# with OPTION ("" or --durable), stopped after.
run_on_cluster() {
  local out=$1 option=$2
  shift 2
  eval "$(./scripts/pg-cluster.sh start $option)"
  cluster=$TOLVANE_TEST_PGDIR
  "$build/bin/bench_records" --benchmark_out="$out" --benchmark_out_format=json "$@"
  ./scripts/pg-cluster.sh stop "$cluster"
  cluster=""
}

echo "== PostgreSQL durability off (the test suite's cluster)"
run_on_cluster "$off" "" "$@"
echo "== PostgreSQL durability on: case creation and COPY"
run_on_cluster "$on" --durable --benchmark_filter='CreateCases/Postgres|Copy/Postgres|CreateCasesBesideCopy'

python3 - "$off" "$on" <<'PY'
import json, sys
def load(path):
    try:
        data = json.load(open(path))["benchmarks"]
    except (OSError, ValueError, KeyError):
        return {}
    return {b["name"].split("/iterations")[0]: b for b in data if "error_occurred" not in b}
off, on = load(sys.argv[1]), load(sys.argv[2])
def ms(runs, name):
    return runs[name]["real_time"] if name in runs else None
def ratio(runs, a, b, target, word, note=""):
    x, y = ms(runs, a), ms(runs, b)
    if x is not None and y is not None:
        print(f"{a}: {x:.0f} ms, {b}: {y:.0f} ms, ratio {x / y:.2f} (target {word} {target}){note}")
print()
ratio(off, "CreateCases/Sqlite", "RawInsert/Sqlite", "1.0", "at most")
big = ms(off, "CreateCases/Sqlite/999999")
if big is not None:
    checkpoint = off["CreateCases/Sqlite/999999"].get("with_checkpoint_ms")
    extra = f"; with its log checkpoint by the worker: {checkpoint:.0f} ms" if checkpoint else ""
    print(f"CreateCases/Sqlite/999999: {big:.0f} ms (target under 2000 ms){extra}")
ratio(off, "CreateCases/Postgres", "Copy/Postgres", "1.5", "at most", ", PostgreSQL durability off")
ratio(on, "CreateCases/Postgres", "Copy/Postgres", "1.0", "at most", ", PostgreSQL durability on")
for runs, word, target in ((off, "off", "1.5"), (on, "on", "1.0")):
    pair = runs.get("CreateCasesBesideCopy/Postgres")
    if pair:
        print(f"CreateCases beside COPY in turns, medians: {pair['create_ms']:.0f} ms and "
              f"{pair['copy_ms']:.0f} ms, ratio {pair['ratio']:.2f} (target at most {target}), "
              f"PostgreSQL durability {word}")
for engine in ("Sqlite", "Postgres"):
    name = f"ScanLookups/{engine}"
    if name in off:
        print(f"{name}: {off[name]['real_time']:.3f} ms per scan" + (" (target under 3 ms)" if engine == "Sqlite" else ", PostgreSQL durability off"))
PY
