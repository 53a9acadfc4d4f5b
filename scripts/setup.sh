#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Tolvane need.
# Idempotent: only packages that are missing are installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang-format mold ninja-build
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql
  qt6-serialport-dev libgl-dev
  libsodium-dev libzint-dev libsqlite3-dev libpq-dev libcsv-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  postgresql postgresql-contrib
  xvfb xauth
  poppler-utils zbar-tools
  cups cups-client printer-driver-cups-pdf
  fonts-dejavu-core
  python3  # the benchmark scripts compute their ratios with it
  clang libclang-rt-14-dev  # the fuzz targets (scripts/fuzz.sh): clang and its libFuzzer
)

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
