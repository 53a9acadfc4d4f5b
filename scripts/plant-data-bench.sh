#!/usr/bin/env bash
# Plant data benchmark (not part of the test run): the real tolvane-admin importing a plant
# of 200 companies and 20,000 grades with their profiles into an empty database, checking
# the same files (--check), and exporting it, on SQLite and on a throwaway PostgreSQL
# cluster (durability off, the test suite's); then a grades file of 100 MB imported into
# SQLite, with the program's resident peak. Prints each figure against its target:
# import under 5 s (SQLite) and 10 s (PostgreSQL), check under 3 s, export under 2 s, the
# 100 MB file under 300 MB resident.
# Extra arguments go to the benchmark binary (e.g. --benchmark_filter=Sqlite).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
. scripts/bench-build.sh
bench_build bench_plantdata

out=$(mktemp /tmp/tolvane-plant-data-bench.XXXXXX.json)
cluster=""
trap '[ -z "$cluster" ] || ./scripts/pg-cluster.sh stop "$cluster"; rm -f "$out"' EXIT
eval "$(./scripts/pg-cluster.sh start)"
cluster=$TOLVANE_TEST_PGDIR
"$build/bin/bench_plantdata" --benchmark_out="$out" --benchmark_out_format=json "$@"

python3 - "$out" <<'PY'
import json, sys
targets = {"Import/Sqlite": 5000, "Import/Postgres": 10000, "Check/Sqlite": 3000,
           "Check/Postgres": 3000, "Export/Sqlite": 2000, "Export/Postgres": 2000}
print()
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if "error_occurred" in b:
        continue
    name = b["name"].split("/iterations")[0].split("/manual_time")[0]
    line = f'{name}: {b["real_time"]:.0f} ms, {b["max_rss_mb"]:.0f} MB resident'
    if name in targets:
        line += f" (target under {targets[name]} ms)"
    else:
        line += f' for a grades file of {b["grades_file_mb"]:.0f} MB (target under 300 MB resident)'
    print(line)
PY
