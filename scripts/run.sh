#!/usr/bin/env bash
# Builds Tolvane, creates the embedded demo plant on first run, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh

BIN=${TOLVANE_BUILD_DIR:-build}/bin
if [ -x "$BIN/tolvane-admin" ]; then
  "$BIN/tolvane-admin" demo
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Run Tolvane under a virtual display instead:" >&2
  echo "  xvfb-run -a ./scripts/run.sh" >&2
  exit 1
fi
exec "$BIN/tolvane" "$@"
