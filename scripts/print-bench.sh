#!/usr/bin/env bash
# Print screen benchmark (not part of the test run), on SQLite and PostgreSQL: a 1,000-case
# print by the Print button of the print parameters screen (offscreen), the cases created
# and the PDF written by Quillon into a PDF folder, beside the same job run by the
# dispatcher alone, with the screen's own share of it; a 10,000-label print with the paints
# of its progress window; and opening the screen for a grade, on the demo plant and on a
# plant of 20,000 grades and 1,000,000 cases. Targets: print median under 1 s on SQLite and
# under 2 s on PostgreSQL, the screen's share under 30 ms; the progress window painted 5
# times a second throughout; opening under 100 ms.
# Extra arguments go to the benchmark binary (e.g. --benchmark_filter=Sqlite).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
. scripts/bench-build.sh
bench_build bench_print Quillon

eval "$(./scripts/pg-cluster.sh start)"
home=$(mktemp -d /tmp/tolvane-print-bench.XXXXXX)
trap './scripts/pg-cluster.sh stop "$TOLVANE_TEST_PGDIR"; rm -rf "$home"' EXIT

# Settings and data of the run stay out of the operator's home.
out=$home/result.json
echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
  "$build/bin/bench_print" --benchmark_out="$out" --benchmark_out_format=json "$@" | grep -v "^Quillon: "
echo "load average after the run: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 - "$out" <<'PY'
import json, sys
print()
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if "error_occurred" in b:
        continue
    name = b["name"].split("/iterations")[0]
    if name.startswith("PrintCommand/"):
        limit = 1000 if name.endswith("/Sqlite") else 2000
        verdict = "met" if b["median_ms"] < limit else "MISSED"
        share = "met" if b["screen_ms"] < 30 else "MISSED"
        print(f'{name}: median {b["median_ms"]:.0f} ms, 90th percentile {b["p90_ms"]:.0f} ms; '
              f'dispatcher alone {b["dispatcher_ms"]:.0f} ms, the rest {b["rest_ms"]:.0f} ms; '
              f'{int(b["pages"])} pages (target under {limit} ms: {verdict}); the screen\'s '
              f'own share {b["screen_ms"]:.1f} ms, 90th percentile {b["screen_p90_ms"]:.1f} ms '
              f'(target under 30 ms: {share})')
    elif name.startswith("PrintProgress/"):
        verdict = "met" if b["max_gap_ms"] < 200 else "MISSED"
        print(f'{name}: {int(b["labels"])} labels, the progress window shown {b["shown_ms"]:.0f} '
              f'ms, {b["paints_per_s"]:.1f} paints a second, longest gap {b["max_gap_ms"]:.0f} ms '
              f'(target: 5 paints a second throughout, no gap of 200 ms: {verdict})')
    elif name.startswith("OpenScreen/"):
        verdict = "met" if b["median_ms"] < 100 else "MISSED"
        print(f'{name}: median {b["median_ms"]:.1f} ms, 90th percentile {b["p90_ms"]:.1f} ms, '
              f'slowest {b["max_ms"]:.1f} ms, first {b["first_ms"]:.1f} ms '
              f'(target under 100 ms: {verdict})')
PY
