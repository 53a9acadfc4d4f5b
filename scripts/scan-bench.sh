#!/usr/bin/env bash
# Scan benchmark (not part of the test run): one scan at plant scale (20,000 grades,
# 1,000,000 cases), from its CR LF written into a pseudo-terminal to the verdict on the scan
# screen and its scan log record, on SQLite and PostgreSQL; beside it the same scans handed
# to the screen directly (the check and its log record without the port). Prints each
# median and 90th percentile; the target is a median under 5 ms on SQLite through the port.
# The log record is one durable commit per scan: on SQLite its disk sync is a good part of
# the time, and more while other work keeps the disk busy.
# Extra arguments go to the benchmark binary (e.g. --benchmark_filter=Sqlite).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
. scripts/bench-build.sh
bench_build bench_scan

eval "$(./scripts/pg-cluster.sh start)"
trap './scripts/pg-cluster.sh stop "$TOLVANE_TEST_PGDIR"' EXIT

# Settings and data of the run stay out of the operator's home.
home=$(mktemp -d /tmp/tolvane-scan-bench.XXXXXX)
out=$home/result.json
XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
  "$build/bin/bench_scan" --benchmark_out="$out" --benchmark_out_format=json "$@"
python3 - "$out" <<'PY'
import json, sys
print()
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if "error_occurred" in b:
        continue
    name = b["name"]
    target = " (target: median under 5 ms)" if name.startswith("ScanToVerdict/Sqlite") else ""
    print(f'{b["name"].split("/iterations")[0]}: median {b["median_ms"]:.2f} ms, '
          f'90th percentile {b["p90_ms"]:.2f} ms over {int(b["good"] + b["not_good"])} scans '
          f'({int(b["good"])} good){target}')
PY
rm -rf "$home"
