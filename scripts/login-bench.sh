#!/usr/bin/env bash
# Login benchmark (not part of the test run), on the embedded demo plant made in a private
# home, at the real hashing cost: the tolvane program started (offscreen) until its login
# window has painted, and Login pressed until the run board has painted, for each demo
# login. Prints each median and 90th percentile and the Argon2id computations per login.
# Targets: start to login window under 200 ms; Enter to board under 300 ms with one
# Argon2id computation per login.
# Under a virtual display: xvfb-run -a ./scripts/login-bench.sh (the program then runs on it).
# Extra arguments go to the benchmark binary (e.g. --benchmark_filter=EnterToBoard).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
. scripts/bench-build.sh
bench_build bench_login

out=$(mktemp /tmp/tolvane-login-bench.XXXXXX.json)
trap 'rm -f "$out"' EXIT
"$build/bin/bench_login" --benchmark_out="$out" --benchmark_out_format=json "$@"
python3 - "$out" <<'PY'
import json, sys
print()
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if "error_occurred" in b:
        continue
    name = b["name"].split("/iterations")[0]
    if name.startswith("StartToLoginWindow"):
        target = "target under 200 ms"
    else:
        target = f'{b["hash_computations"]:.0f} Argon2id computation(s) per login; target under 300 ms, 1'
    print(f'{name}: median {b["median_ms"]:.0f} ms, 90th percentile {b["p90_ms"]:.0f} ms ({target})')
PY
