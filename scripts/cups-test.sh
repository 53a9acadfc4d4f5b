#!/usr/bin/env bash
# A private CUPS daemon for the tests, with one cups-pdf queue.
#
#   eval "$(scripts/cups-test.sh start)"   starts it and prints the exports below
#   scripts/cups-test.sh stop DIR          stops it and removes its folder
#
# Exports: CUPS_SERVER (the daemon's own socket: lp, lpstat and Qt's printer list talk
# to it), TOLVANE_TEST_CUPS_QUEUE (the cups-pdf queue), TOLVANE_TEST_CUPS_OUT (where
# cups-pdf writes the printed files), TOLVANE_TEST_CUPS_DIR and TOLVANE_TEST_CUPS_STOP.
# When CUPS cannot run here it prints nothing but a comment, and the printer tests skip.
set -euo pipefail

queue=TolvanePdf

start() {
  local cupsd lpadmin
  cupsd=$(command -v cupsd || echo /usr/sbin/cupsd)
  lpadmin=$(command -v lpadmin || echo /usr/sbin/lpadmin)
  if [ ! -x "$cupsd" ] || [ ! -x "$lpadmin" ] || [ ! -x /usr/lib/cups/backend/cups-pdf ]; then
    echo "# cups-test: cupsd, lpadmin or the cups-pdf backend is missing; printer tests skip"
    return 0
  fi
  local dir
  dir=$(mktemp -d /tmp/tolvane-cups.XXXXXX)
  chmod 755 "$dir"
  mkdir -p "$dir/conf/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state" "$dir/log" "$dir/out"
  chmod 1777 "$dir/out"
  local socket="$dir/cups.sock"

  cat >"$dir/conf/cupsd.conf" <<CONF
Listen $socket
LogLevel warn
WebInterface No
Browsing No
BrowseLocalProtocols none
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Location /admin>
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
SystemGroup root
CONF
  # cups-pdf reads its settings only from /etc/cups: a queue whose device is
  # cups-pdf:/<instance> reads cups-pdf-<instance>.conf there. The instance is named after
  # this daemon's folder, and stop removes its file again.
  local instance
  instance=tolvane$(basename "$dir" | sed 's/^tolvane-cups[.]//' | tr -cd 'A-Za-z0-9' | tr 'A-Z' 'a-z')
  if ! { [ -d /etc/cups ] && [ -w /etc/cups ]; }; then
    echo "# cups-test: /etc/cups is not writable, so cups-pdf cannot be pointed at a test folder; printer tests skip"
    rm -rf "$dir"
    return 0
  fi
  echo "$instance" >"$dir/instance"
  cat >"/etc/cups/cups-pdf-$instance.conf" <<CONF
Out $dir/out
AnonDirName $dir/out
Label 2
UserUMask 0022
Grp root
Log $dir/log
CONF

  setsid "$cupsd" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
    >"$dir/log/cupsd.out" 2>&1 </dev/null &
  echo $! >"$dir/cupsd.pid"

  local tries=0
  until CUPS_SERVER="$socket" lpstat -r 2>/dev/null | grep -q "is running"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
      echo "# cups-test: the CUPS daemon did not start ($(tail -n 1 "$dir/log/cupsd.out" 2>/dev/null)); printer tests skip"
      stop "$dir" >/dev/null 2>&1 || true
      return 0
    fi
    sleep 0.1
  done
  if ! CUPS_SERVER="$socket" "$lpadmin" -p "$queue" -E -v "cups-pdf:/$instance" \
      -P /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >"$dir/log/lpadmin.out" 2>&1; then
    echo "# cups-test: the cups-pdf queue could not be made ($(tail -n 1 "$dir/log/lpadmin.out")); printer tests skip"
    stop "$dir" >/dev/null 2>&1 || true
    return 0
  fi
  echo "export CUPS_SERVER='$socket'"
  echo "export TOLVANE_TEST_CUPS_QUEUE='$queue'"
  echo "export TOLVANE_TEST_CUPS_OUT='$dir/out'"
  echo "export TOLVANE_TEST_CUPS_DIR='$dir'"
  echo "export TOLVANE_TEST_CUPS_STOP='$(cd "$(dirname "$0")" && pwd)/cups-test.sh stop $dir'"
}

stop() {
  local dir=${1:?usage: cups-test.sh stop DIR}
  case "$dir" in
    /tmp/tolvane-cups.*) ;;
    *) echo "cups-test: $dir is not a folder this script made" >&2; return 1 ;;
  esac
  if [ -f "$dir/cupsd.pid" ]; then
    local pid
    pid=$(cat "$dir/cupsd.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  if [ -f "$dir/instance" ]; then
    rm -f "/etc/cups/cups-pdf-$(cat "$dir/instance").conf"
  fi
  rm -rf "$dir"
}

case "${1:-}" in
  start) start ;;
  stop) stop "${2:-}" ;;
  *) echo "usage: $0 start | stop DIR" >&2; exit 2 ;;
esac
