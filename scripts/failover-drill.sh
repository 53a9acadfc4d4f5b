#!/usr/bin/env bash
# The failover drill: a primary and a synchronous standby on loopback (scripts/pg-cluster.sh:
# pg_basebackup -R, synchronous_standby_names, PostgreSQL's durable settings with
# synchronous_commit on), N soak stations naming both servers (docs/testing.md, "Many
# stations"), the primary stopped with -m immediate half-way through and the standby
# promoted at once; the stations ride out the outage and go on. Then the soak's check on the
# new primary: every case a station was told was created is there exactly once, no case
# number twice, every scan logged once, and how long each station was without a server.
#
#   scripts/failover-drill.sh [--stations N] [--seconds S] [--bin DIR] [--keep]
#
# Defaults: 4 stations, 60 s (CI's run). The last line is the verdict:
#   failover: lost 0, duplicates 0, stations resumed N of N, longest outage X s
# Exit status 0 when nothing was lost or duplicated and every station resumed.
set -uo pipefail
cd "$(dirname "$0")/.."

stations=4
seconds=60
more=()
while [ $# -gt 0 ]; do
  case "$1" in
  --stations) stations=$2; shift 2 ;;
  --seconds) seconds=$2; shift 2 ;;
  --bin) more+=(--bin "$2"); shift 2 ;;
  --keep) more+=(--keep); shift ;;
  *) echo "usage: $0 [--stations N] [--seconds S] [--bin DIR] [--keep]" >&2; exit 2 ;;
  esac
done

verdict=$(mktemp)
trap 'rm -f "$verdict"' EXIT
./scripts/soak.sh --failover --stations "$stations" --seconds "$seconds" "${more[@]}" 2>&1 |
  while IFS= read -r line; do
    case "$line" in
    failover:*) printf '%s\n' "$line" >"$verdict" ;;
    *) printf '%s\n' "$line" ;;
    esac
  done
status=${PIPESTATUS[0]}
if [ -s "$verdict" ]; then
  cat "$verdict"
else
  echo "failover: no verdict, the drill ended before its check (status $status)"
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
