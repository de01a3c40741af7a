#!/usr/bin/env bash
# Renders our SVG drawings of the dialogs to the PNGs the program loads (1x
# and 2x), and writes dialogs.qrc. Run after changing a drawing; the PNGs are
# committed so the build needs no SVG support. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p x1 x2
for svg in svg/*.svg; do
  name=$(basename "$svg" .svg)
  convert -background none -density 96 "$svg" -depth 8 "PNG32:x1/$name.png"
  convert -background none -density 192 "$svg" -depth 8 "PNG32:x2/$name.png"
done
{
  echo '<!DOCTYPE RCC>'
  echo '<RCC version="1.0">'
  echo '  <qresource prefix="/deskwand/dialogs">'
  for png in x1/*.png x2/*.png; do echo "    <file>$png</file>"; done
  echo '  </qresource>'
  echo '</RCC>'
} > dialogs.qrc
