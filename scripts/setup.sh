#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tolvane need.
# Idempotent: only packages that are missing are installed. With --run, only what building
# and running the programs needs (scripts/run.sh): a new machine shows the login window
# sooner without the test servers and tools.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config mold ninja-build
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-serialport-dev libgl-dev
  libsodium-dev libzint-dev libsqlite3-dev libpq-dev libcsv-dev
  libgtest-dev libgmock-dev googletest  # the build folder is configured with the tests
  libcups2-dev  # Quillon asks CUPS about a printer before it draws
  fonts-dejavu-core
)
if [ "${1:-}" != "--run" ]; then
  PACKAGES+=(
    clang-format libbenchmark-dev
    postgresql postgresql-contrib
    xvfb xauth
    poppler-utils zbar-tools
    cups cups-client printer-driver-cups-pdf
    python3  # the benchmark scripts compute their ratios with it
    gdb  # gcore: a logged-in test process is searched for its password
    clang libclang-rt-14-dev  # the fuzz targets (scripts/fuzz.sh): clang and its libFuzzer
  )
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
