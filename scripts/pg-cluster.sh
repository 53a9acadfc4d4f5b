#!/usr/bin/env bash
# Starts or stops a throwaway PostgreSQL cluster for the tests and benchmarks.
#   eval "$(scripts/pg-cluster.sh start)"   prints the exports the tests read
#   eval "$(scripts/pg-cluster.sh start --durable)"
#   eval "$(scripts/pg-cluster.sh standby DIR)"   a synchronous standby of that cluster
#   scripts/pg-cluster.sh crash DIR                 the primary stops at once (-m immediate)
#   scripts/pg-cluster.sh promote DIR               the standby becomes the primary
#   scripts/pg-cluster.sh stop DIR
# The cluster lives in a temporary folder, listens on a free loopback port, runs as an
# unprivileged user (postgres when started as root) and asks for scram passwords on TCP.
# By default it runs without durability (fsync, synchronous_commit and full_page_writes
# off: a commit does not wait for the disk), which the test suite does not need; with
# --durable it keeps PostgreSQL's own durable settings (all three on), as a plant's server
# does, for benchmark figures that stand for one. TOLVANE_TEST_PGDURABLE tells which.
set -euo pipefail

PGBIN=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -x "$PGBIN/initdb" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

# A free port of the range, tried in a random order: a port a stopped server leaves free is
# seldom the next one another cluster takes (a drill's stations still name it).
free_port() {
  local port
  for port in $(shuf -i 55432-55632); do
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo "$port"; return; fi
  done
  echo "no free port" >&2; exit 1
}

usage() {
  echo "usage: $0 start [--durable] | standby DIR | crash DIR | promote DIR | stop DIR" >&2; exit 2
}

# psql as the cluster's owner over its local socket (which needs no password).
owner_psql() {
  local dir=$1
  shift
  as_owner "$PGBIN/psql" -X -q -h "$dir" -p "$(cat "$dir/port")" -U tolvane_test -d postgres "$@"
}

case "${1:-}" in
start)
  durability="-c fsync=off -c synchronous_commit=off -c full_page_writes=off"
  durable=0
  case "${2:-}" in
  "") ;;
  --durable) durability="-c fsync=on -c synchronous_commit=on -c full_page_writes=on"; durable=1 ;;
  *) usage ;;
  esac
  dir=$(mktemp -d /tmp/tolvane-pg.XXXXXX)
  chmod 755 "$dir"
  [ "$(id -u)" -eq 0 ] && chown postgres: "$dir"
  password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
  as_owner bash -c "umask 077; printf '%s\n' '$password' > '$dir/pwfile'"
  as_owner "$PGBIN/initdb" -D "$dir/data" -U tolvane_test --pwfile="$dir/pwfile" \
    --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1
  port=$(free_port)
  echo "$port" >"$dir/port"
  echo "$durability" >"$dir/settings"
  as_owner "$PGBIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 $durability" \
    start >/dev/null
  echo "export TOLVANE_TEST_PGHOST=127.0.0.1"
  echo "export TOLVANE_TEST_PGPORT=$port"
  echo "export TOLVANE_TEST_PGUSER=tolvane_test"
  echo "export TOLVANE_TEST_PGPASSWORD=$password"
  echo "export TOLVANE_TEST_PGDIR=$dir"
  echo "export TOLVANE_TEST_PGDURABLE=$durable"
  ;;
standby)
  dir=${2:?cluster folder}
  [ -d "$dir/data" ] && [ ! -e "$dir/standby" ] || { echo "no cluster without a standby in $dir" >&2; exit 1; }
  as_owner bash -c "PGPASSWORD=\$(cat '$dir/pwfile') '$PGBIN/pg_basebackup' -h 127.0.0.1 \
    -p $(cat "$dir/port") -U tolvane_test -D '$dir/standby' -R -X stream --checkpoint=fast" \
    >"$dir/basebackup.log" 2>&1
  port=$(free_port)
  echo "$port" >"$dir/standby.port"
  as_owner "$PGBIN/pg_ctl" -D "$dir/standby" -l "$dir/standby.log" -w \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1 -c cluster_name=tolvane_standby $(cat "$dir/settings")" \
    start >/dev/null
  owner_psql "$dir" -c "ALTER SYSTEM SET synchronous_standby_names = 'tolvane_standby'" \
    -c "SELECT pg_reload_conf()" >/dev/null
  for _ in $(seq 1 600); do
    [ "$(owner_psql "$dir" -Atc "SELECT count(*) FROM pg_stat_replication WHERE sync_state = 'sync'")" = 1 ] && break
    sleep 0.05
  done
  [ "$(owner_psql "$dir" -Atc "SELECT count(*) FROM pg_stat_replication WHERE sync_state = 'sync'")" = 1 ] \
    || { echo "the standby does not stream synchronously" >&2; exit 1; }
  echo "export TOLVANE_TEST_PGSTANDBYPORT=$port"
  ;;
crash)
  dir=${2:?cluster folder}
  as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null
  ;;
promote)
  dir=${2:?cluster folder}
  as_owner "$PGBIN/pg_ctl" -D "$dir/standby" -w promote >/dev/null
  ;;
stop)
  dir=${2:?cluster folder}
  if [ -d "$dir/standby" ]; then
    as_owner "$PGBIN/pg_ctl" -D "$dir/standby" -m immediate stop >/dev/null 2>&1 || true
  fi
  as_owner "$PGBIN/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
  ;;
*)
  usage ;;
esac
