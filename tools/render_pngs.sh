#!/usr/bin/env bash
# Renders the SVG drawings of one resource folder to the PNGs the program loads
# (1x and 2x) and writes its .qrc. Run after changing a drawing; the PNGs are
# committed so the build needs no SVG support. Needs ImageMagick.
#   tools/render_pngs.sh src/resources/main main.qrc /deskwand
#   tools/render_pngs.sh src/resources/dialogs dialogs.qrc /deskwand/dialogs
set -euo pipefail
folder=${1:?resource folder} qrc=${2:?qrc file name} prefix=${3:?resource prefix}
cd "$folder"
mkdir -p x1 x2
for svg in svg/*.svg; do
  name=$(basename "$svg" .svg)
  convert -background none -density 96 "$svg" -depth 8 "PNG32:x1/$name.png"
  convert -background none -density 192 "$svg" -depth 8 "PNG32:x2/$name.png"
done
{
  echo '<!DOCTYPE RCC>'
  echo '<RCC version="1.0">'
  echo "  <qresource prefix=\"$prefix\">"
  for png in x1/*.png x2/*.png; do echo "    <file>$png</file>"; done
  echo '  </qresource>'
  echo '</RCC>'
} > "$qrc"
