#!/usr/bin/env bash
# Builds Tolvane's programs (not the tests), creates the embedded demo plant on first run,
# and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."

# Told before anything is installed or built: without a display the window cannot appear.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found. Run Tolvane under a virtual display instead:" >&2
  echo "  xvfb-run -a ./scripts/run.sh" >&2
  exit 1
fi

./scripts/setup.sh --run
TOLVANE_BUILD_TARGETS="tolvane Quillon tolvane-designer tolvane-admin" ./scripts/build.sh

BIN=${TOLVANE_BUILD_DIR:-build}/bin
"$BIN/tolvane-admin" demo
exec "$BIN/tolvane" "$@"
