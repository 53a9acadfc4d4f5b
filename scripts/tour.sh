#!/usr/bin/env bash
# The screen tour (docs/tour.md): builds the tour and the dispatcher when needed, then,
# without a display, opens every screen and the chosen message boxes on the demo plant and
# writes one PNG per screen and box, one PDF per shipped label format and a PNG of each PDF's
# first page into the folder.
#
#   ./scripts/tour.sh [out-folder]      (default: build/tour, or $TOLVANE_BUILD_DIR/tour)
#
# Fails (exit status 1) when a screen cannot be opened or comes out empty, or a format's PDF
# is missing. TOLVANE_BUILD_DIR picks the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

BUILD_DIR=${TOLVANE_BUILD_DIR:-build}
OUT=${1:-$BUILD_DIR/tour}
if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD_DIR" -j "$(nproc)" --target tests_tour Quillon >/dev/null

mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
rm -f "$OUT"/*.png "$OUT"/*.pdf
TOLVANE_TOUR_DIR="$OUT" QT_QPA_PLATFORM=offscreen "$BUILD_DIR/bin/tests_tour" --gtest_brief=1 \
  2> >(grep -v 'does not support propagateSizeHints\|does not support raise' >&2)

for pdf in "$OUT"/*.pdf; do
  name=$(basename "$pdf" .pdf)
  pdftoppm -png -r 120 -f 1 -l 1 -singlefile "$pdf" "$OUT/label-$name"
done
# Smaller files for the docs, where the tool is there (Debian: optipng).
if command -v optipng >/dev/null; then
  optipng -quiet -o2 "$OUT"/*.png
fi
echo "The tour's pictures and label PDFs are in $OUT"
