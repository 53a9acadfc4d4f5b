#!/usr/bin/env bash
# Backup benchmark (not part of the test run): the real tolvane-admin backing up an embedded
# plant of 1,000,000 cases, alone and while 4 stations print on it. Prints each figure
# against its target: the backup under 5 s, the slowest print step during it under 2 s.
# Extra arguments go to the benchmark binary.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
. scripts/bench-build.sh
bench_build bench_backup

out=$(mktemp /tmp/tolvane-backup-bench.XXXXXX.json)
trap 'rm -f "$out"' EXIT
"$build/bin/bench_backup" --benchmark_out="$out" --benchmark_out_format=json "$@"

python3 - "$out" <<'PY'
import json, sys
print()
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if "error_occurred" in b:
        print(f'{b["name"]}: {b.get("error_message", "failed")}')
        continue
    name = b["name"].split("/iterations")[0].split("/manual_time")[0]
    line = f'{name}: {b["real_time"]:.0f} ms (target under 5000 ms)'
    if "slowest_print_ms" in b:
        line += (f', slowest print step during it {b["slowest_print_ms"]:.0f} ms of '
                 f'{b["prints"]:.0f} (target under 2000 ms)')
    print(line)
PY
