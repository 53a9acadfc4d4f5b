#!/usr/bin/env bash
# Run Planning benchmark (not part of the test run), on SQLite and PostgreSQL, on a plant of
# 2,000 runs of 10 grades: opening the screen (offscreen) with every run listed, and saving
# a run of 20 grades. Targets: opening under 100 ms, saving under 50 ms, on both engines.
# Extra arguments go to the benchmark binary (e.g. --benchmark_filter=Sqlite).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
. scripts/bench-build.sh
bench_build bench_planning

eval "$(./scripts/pg-cluster.sh start)"
home=$(mktemp -d /tmp/tolvane-planning-bench.XXXXXX)
trap './scripts/pg-cluster.sh stop "$TOLVANE_TEST_PGDIR"; rm -rf "$home"' EXIT

out=$home/result.json
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state \
  "$build/bin/bench_planning" --benchmark_out="$out" --benchmark_out_format=json "$@"
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$out" <<'PY'
import json, sys
print()
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if "error_occurred" in b:
        continue
    name = b["name"].split("/iterations")[0]
    limit = 100 if name.startswith("OpenRunPlanning/") else 50
    ms = b["real_time"]
    print(f'{name}: {ms:.1f} ms (target under {limit} ms: {"met" if ms < limit else "MISSED"})')
PY
