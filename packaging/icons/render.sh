#!/bin/sh
# Renders the PNG sizes of the Tolvane icon from tolvane.svg (needs rsvg-convert, Debian's
# librsvg2-bin). The PNGs are committed; run this again after changing the SVG.
set -eu
cd "$(dirname "$0")"
for size in 16 32 48 64 128 256; do
  mkdir -p "$size"
  rsvg-convert -w "$size" -h "$size" tolvane.svg -o "$size/tolvane.png"
done
