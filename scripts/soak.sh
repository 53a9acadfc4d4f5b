#!/usr/bin/env bash
# Many stations at once (not part of the test run; tests/soak runs a short one): N station
# processes (tools/soak, `tolvane-soak station`) log in to one plant database, print
# overlapping case ranges of the same grades and scan every label back for a bounded time;
# then `tolvane-soak check` reads their journals and the database and judges: no duplicate
# case number, every requested case there exactly once, every scan logged once, no station
# ended by an error it did not report, no error at all. It prints the figures.
#
#   scripts/soak.sh [--engine pg|sqlite|both] [--stations N] [--minutes M | --seconds S]
#                   [--dispatch-every K] [--bin DIR] [--summary-dir DIR] [--keep]
#                   [--failover | --backup-drill]
#
# Every --dispatch-every'th print of a station runs the whole Print command, its label job
# through the dispatcher into a PDF folder; the others create the cases as that command
# does. --summary-dir keeps the checker's figures and verdicts as <engine>.json there;
# --keep keeps the work folder (journals, databases, label PDFs).
#
# PostgreSQL: a throwaway cluster (scripts/pg-cluster.sh; it runs with fsync,
# synchronous_commit and full_page_writes off), or the running one of the TOLVANE_TEST_PG*
# variables, with a database of its own dropped afterwards. SQLite: one new file. Either way
# the demo plant (tolvane-admin create --demo), a login and user of the soak's own, and a
# station record per station. Without --bin the program is built first (TOLVANE_BUILD_DIR,
# default build). Exit status 0 when every engine's soak passed.
#
# --failover (PostgreSQL; scripts/failover-drill.sh): a cluster of its own with PostgreSQL's
# durable settings and a synchronous standby (pg-cluster.sh standby); the stations and the
# dispatcher's service name both servers. Half-way through, the primary is stopped at once
# (-m immediate) and the standby promoted; the stations ride out the outage. The check then
# runs on the new primary and ends with the drill's verdict line.
#
# --backup-drill: half-way through, a backup of the plant database is taken while the
# stations print (SQLite: tolvane-admin backup; PostgreSQL: pg_dump -Fc). After the stations
# it is restored (tolvane-admin restore into a new file; pg_restore into a new database)
# and checked as well, with what the stations were told before the backup began
# (tolvane-soak check --backup-window); its figures go to <engine>-restored.json.
set -euo pipefail
cd "$(dirname "$0")/.."

engine=both
stations=8
seconds=600
dispatch_every=25
bin=
keep=
summary_dir=
failover=
backup_drill=
while [ $# -gt 0 ]; do
  case "$1" in
  --engine) engine=$2; shift 2 ;;
  --stations) stations=$2; shift 2 ;;
  --minutes) seconds=$(($2 * 60)); shift 2 ;;
  --seconds) seconds=$2; shift 2 ;;
  --dispatch-every) dispatch_every=$2; shift 2 ;;
  --bin) bin=$2; shift 2 ;;
  --summary-dir) summary_dir=$2; shift 2 ;;
  --keep) keep=1; shift ;;
  --failover) failover=1; engine=pg; shift ;;
  --backup-drill) backup_drill=1; shift ;;
  *) echo "usage: $0 [--engine pg|sqlite|both] [--stations N] [--minutes M | --seconds S]" \
       "[--dispatch-every K] [--bin DIR] [--summary-dir DIR] [--keep] [--failover | --backup-drill]" >&2
     exit 2 ;;
  esac
done
case "$engine" in pg | sqlite | both) ;; *) echo "--engine: pg, sqlite or both" >&2; exit 2 ;; esac

if [ -z "$bin" ]; then
  ./scripts/setup.sh
  build=${TOLVANE_BUILD_DIR:-build}
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" --target tolvane-soak tolvane-admin Quillon >/dev/null
  bin=$build/bin
fi
bin=$(cd "$bin" && pwd)
admin=$bin/tolvane-admin
soak=$bin/tolvane-soak

work=$(mktemp -d /tmp/tolvane-soak.XXXXXX)
chmod 755 "$work"
started_cluster=
cleanup() {
  if [ -n "${pg_database:-}" ] && [ -z "$keep" ] && [ -z "$started_cluster" ]; then
    for database in "$pg_database" "${restored_database:-}"; do
      [ -n "$database" ] || continue
      PGPASSWORD=$TOLVANE_TEST_PGPASSWORD dropdb -h "$TOLVANE_TEST_PGHOST" -p "$TOLVANE_TEST_PGPORT" \
        -U "$TOLVANE_TEST_PGUSER" --if-exists "$database" >/dev/null 2>&1 || true
    done
    PGPASSWORD=$TOLVANE_TEST_PGPASSWORD psql -q -h "$TOLVANE_TEST_PGHOST" -p "$TOLVANE_TEST_PGPORT" \
      -U "$TOLVANE_TEST_PGUSER" -d postgres -c "DROP ROLE IF EXISTS \"$pg_login\"" >/dev/null 2>&1 || true
  fi
  if [ -n "$started_cluster" ]; then
    # A failed soak keeps what the server said (the cluster folder goes with the cluster).
    if [ "${status:-0}" -ne 0 ]; then
      cp "$TOLVANE_TEST_PGDIR/server.log" "$work/pg-server.log" 2>/dev/null || true
      cp "$TOLVANE_TEST_PGDIR/standby.log" "$work/pg-standby.log" 2>/dev/null || true
      echo "the end of the PostgreSQL server's log:"; tail -n 20 "$work/pg-server.log" 2>/dev/null || true
    fi
    ./scripts/pg-cluster.sh stop "$TOLVANE_TEST_PGDIR"
  fi
  if [ -z "$keep" ]; then rm -rf "$work"; else echo "kept: $work"; fi
}
trap cleanup EXIT

# Settings, data, logs and label PDFs of every process stay in the work folder.
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_STATE_HOME=$work/state
export XDG_RUNTIME_DIR=$work/runtime QUILLON_PDF_DIR=$work/labels-out QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$QUILLON_PDF_DIR"
mkdir -m 700 "$XDG_RUNTIME_DIR"

password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')

# run_stations ENGINE SERVER DATABASE USER DATASOURCE: starts the stations, waits for them,
# writes each one's exit status beside its journal, runs the check.
run_stations() {
  local name=$1 server=$2 database=$3 user=$4 source=$5
  local dir=$work/$name pids=() journals=() i
  mkdir -p "$dir"
  echo "== $name: $stations stations, $seconds s, load average $(cut -d' ' -f1-3 /proc/loadavg)" \
    "on $(nproc) cores"
  for i in $(seq 1 "$stations"); do
    local code journal
    code=$(printf 'SOAK%02d' "$i")
    journal=$dir/$code.jsonl
    journals+=("$journal")
    printf '%s\n' "$password" | nice "$soak" station --server "$server" --database "$database" \
      --user "$user" --station "$code" --journal "$journal" --seconds "$seconds" \
      --dispatch-every "$dispatch_every" --data-source "$source" --seed "$i" \
      >"$dir/$code.out" 2>&1 &
    pids+=($!)
  done
  if [ -n "$failover" ]; then fail_over; fi
  if [ -n "$backup_drill" ]; then back_up "$name"; fi
  for i in "${!pids[@]}"; do
    local status=0
    wait "${pids[$i]}" || status=$?
    echo "$status" >"${journals[$i]}.exit"
  done
  echo "load average after the stations: $(cut -d' ' -f1-3 /proc/loadavg)"
  local checked=0 drill=()
  if [ -n "$failover" ]; then drill=(--failover-at "$failover_at"); fi
  printf '%s\n' "$password" | "$soak" check --server "$server" --database "$database" \
    --user "$user" --summary "$dir/summary.json" "${drill[@]}" "${journals[@]}" || checked=$?
  if [ -n "$summary_dir" ]; then cp "$dir/summary.json" "$summary_dir/$name.json" 2>/dev/null || true; fi
  if [ -n "$backup_drill" ]; then
    echo "== $name: the backup restored and checked"
    restore "$name"
    printf '%s\n' "$password" | "$soak" check --server "$server" --database "$restored" \
      --user "$user" --summary "$dir/restored.json" \
      --backup-window "$backup_began,$backup_ended" "${journals[@]}" || checked=1
    if [ -n "$summary_dir" ]; then cp "$dir/restored.json" "$summary_dir/$name-restored.json" 2>/dev/null || true; fi
  fi
  return "$checked"
}

# Half-way through the stations' time: a backup while they print.
back_up() {
  sleep $((seconds / 2))
  backup_began=$(date +%s%3N)
  if [ "$1" = sqlite ]; then
    "$admin" backup "$db" "$work/backup.db"
  else
    PGPASSWORD=$TOLVANE_TEST_PGPASSWORD pg_dump -Fc -h "$TOLVANE_TEST_PGHOST" \
      -p "$TOLVANE_TEST_PGPORT" -U "$TOLVANE_TEST_PGUSER" -f "$work/backup.dump" "$pg_database"
  fi
  backup_ended=$(date +%s%3N)
  echo "backup taken while the stations printed in $((backup_ended - backup_began)) ms"
}

# Restores the backup into a new file or database, named in $restored.
restore() {
  if [ "$1" = sqlite ]; then
    restored=$work/restored.db
    "$admin" restore "$work/backup.db" "$restored"
  else
    restored_database=${pg_database}_restored restored=${pg_database}_restored
    PGPASSWORD=$TOLVANE_TEST_PGPASSWORD createdb -h "$TOLVANE_TEST_PGHOST" \
      -p "$TOLVANE_TEST_PGPORT" -U "$TOLVANE_TEST_PGUSER" -T template0 "$restored_database"
    PGPASSWORD=$TOLVANE_TEST_PGPASSWORD pg_restore -h "$TOLVANE_TEST_PGHOST" \
      -p "$TOLVANE_TEST_PGPORT" -U "$TOLVANE_TEST_PGUSER" -d "$restored_database" \
      --exit-on-error "$work/backup.dump" >&2
    PGPASSWORD=$TOLVANE_TEST_PGPASSWORD psql -q -h "$TOLVANE_TEST_PGHOST" \
      -p "$TOLVANE_TEST_PGPORT" -U "$TOLVANE_TEST_PGUSER" -d postgres \
      -c "GRANT CONNECT ON DATABASE \"$restored_database\" TO \"$pg_login\""
  fi
}

# Half-way through the stations' time: the primary stops at once, the standby is promoted.
fail_over() {
  sleep $((seconds / 2))
  failover_at=$(date +%s%3N)
  ./scripts/pg-cluster.sh crash "$TOLVANE_TEST_PGDIR"
  ./scripts/pg-cluster.sh promote "$TOLVANE_TEST_PGDIR"
  echo "the primary stopped (-m immediate) and the standby promoted in" \
    "$(($(date +%s%3N) - failover_at)) ms"
}

add_stations() {  # add_stations ADMIN-ARGUMENTS... (the admin password line, if any, in $admin_line)
  local i
  for i in $(seq 1 "$stations"); do
    printf '%s' "${admin_line:-}" | "$admin" add-station "$@" "$(printf 'SOAK%02d' "$i")" >/dev/null
  done
}

status=0

if [ "$engine" = sqlite ] || [ "$engine" = both ]; then
  db=$work/soak.db
  "$admin" create --demo "$db" >/dev/null
  admin_line=
  printf '%s\n' "$password" | "$admin" add-login "$db" soak >/dev/null
  "$admin" add-user "$db" soak >/dev/null
  add_stations "$db"
  run_stations sqlite "(local)" "$db" soak "$db" || status=1
fi

if [ "$engine" = pg ] || [ "$engine" = both ]; then
  if [ -n "$failover" ]; then
    unset TOLVANE_TEST_PGHOST
    eval "$(./scripts/pg-cluster.sh start --durable)"
    started_cluster=1
    eval "$(./scripts/pg-cluster.sh standby "$TOLVANE_TEST_PGDIR")"
  elif [ -z "${TOLVANE_TEST_PGHOST:-}" ]; then
    eval "$(./scripts/pg-cluster.sh start)"
    started_cluster=1
  fi
  server=$TOLVANE_TEST_PGHOST:$TOLVANE_TEST_PGPORT
  hosts=$TOLVANE_TEST_PGHOST ports=$TOLVANE_TEST_PGPORT
  if [ -n "$failover" ]; then
    hosts=$hosts,$TOLVANE_TEST_PGHOST ports=$ports,$TOLVANE_TEST_PGSTANDBYPORT
    server=$server,$TOLVANE_TEST_PGHOST:$TOLVANE_TEST_PGSTANDBYPORT
  fi
  pg_database=soak_$$_$RANDOM
  pg_login=${pg_database}_station
  PGPASSWORD=$TOLVANE_TEST_PGPASSWORD createdb -h "$TOLVANE_TEST_PGHOST" -p "$TOLVANE_TEST_PGPORT" \
    -U "$TOLVANE_TEST_PGUSER" -E UTF8 -T template0 "$pg_database"
  target=(--server "$server" --database "$pg_database" --admin "$TOLVANE_TEST_PGUSER")
  admin_line="$TOLVANE_TEST_PGPASSWORD"$'\n'
  printf '%s' "$admin_line" | "$admin" create --demo "${target[@]}" >/dev/null
  printf '%s%s\n' "$admin_line" "$password" | "$admin" add-login "${target[@]}" "$pg_login" >/dev/null
  printf '%s' "$admin_line" | "$admin" add-user "${target[@]}" "$pg_login" >/dev/null
  add_stations "${target[@]}"
  # The dispatcher reaches the database through a service and the password file.
  export PGSERVICEFILE=$work/pg_service.conf PGPASSFILE=$work/pgpass
  printf '[soak]\nhost=%s\nport=%s\ndbname=%s\nuser=%s\ntarget_session_attrs=read-write\n' \
    "$hosts" "$ports" "$pg_database" "$pg_login" >"$PGSERVICEFILE"
  (umask 077; printf '%s:*:%s:%s:%s\n' "$TOLVANE_TEST_PGHOST" \
    "$pg_database" "$pg_login" "$password" >"$PGPASSFILE")
  echo "PostgreSQL server: $(PGPASSWORD=$TOLVANE_TEST_PGPASSWORD psql -Atq -h "$TOLVANE_TEST_PGHOST" \
    -p "$TOLVANE_TEST_PGPORT" -U "$TOLVANE_TEST_PGUSER" -d "$pg_database" -c "SELECT 'fsync ' || \
    current_setting('fsync') || ', synchronous_commit ' || current_setting('synchronous_commit') \
    || ', full_page_writes ' || current_setting('full_page_writes') || \
    ', synchronous_standby_names ' || current_setting('synchronous_standby_names')")"
  run_stations pg "$server" "$pg_database" "$pg_login" soak || status=1
fi

exit "$status"
