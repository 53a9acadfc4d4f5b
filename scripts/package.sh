#!/usr/bin/env bash
# Builds the Debian package tolvane_<version>-<release>_<arch>.deb and prints its path.
# A build of its own (./build-package, or $TOLVANE_PACKAGE_DIR) without tests, compiled with
# Debian's hardening flags; cpack installs it under /usr, strips the programs and computes
# the library dependencies with dpkg-shlibdeps. Arguments go to cmake's configure step;
# TOLVANE_BUILD_JOBS is the number of compilers at once (default: the machine's cores).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
# cpack's dependency step runs file(1) and dpkg-shlibdeps (dpkg-dev) on the programs.
if ! command -v file >/dev/null || ! command -v dpkg-shlibdeps >/dev/null; then
  SUDO=$([ "$(id -u)" -eq 0 ] || echo sudo)
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends file dpkg-dev
fi
BUILD_DIR=${TOLVANE_PACKAGE_DIR:-build-package}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
CFLAGS="$(dpkg-buildflags --get CFLAGS) $CPPFLAGS"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)

cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTOLVANE_BUILD_TESTS=OFF -DTOLVANE_TEST_CHEAP_PASSWORD_HASH=OFF \
  -DTOLVANE_BUILD_BENCH=OFF -DCMAKE_C_FLAGS="$CFLAGS" -DCMAKE_CXX_FLAGS="$CXXFLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" "$@" >/dev/null
cmake --build "$BUILD_DIR" -j "${TOLVANE_BUILD_JOBS:-$(nproc)}"

rm -f "$BUILD_DIR"/tolvane_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >cpack.log) || { cat "$BUILD_DIR/cpack.log" >&2; exit 1; }
DEB=$(ls "$BUILD_DIR"/tolvane_*.deb)

# The package's version is its changelog's newest entry.
packaged=$(dpkg-deb -f "$DEB" Version)
logged=$(dpkg-parsechangelog -l packaging/debian/changelog -S Version)
if [ "$packaged" != "$logged" ]; then
  echo "The package is version $packaged, packaging/debian/changelog's newest entry $logged." >&2
  exit 1
fi
realpath "$DEB"
