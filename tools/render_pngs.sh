#!/usr/bin/env bash
# Renders the SVG drawings of one resource folder to the PNGs the program loads
# (1x and 2x) and, given a .qrc name, writes that .qrc. Run after changing a
# drawing; the PNGs are committed so the build needs no SVG support. Needs
# rsvg-convert (librsvg2-bin): ImageMagick's own SVG reader draws stroked arcs
# as filled shapes. The main drawings need no .qrc: the build embeds them.
#   tools/render_pngs.sh src/resources/main
#   tools/render_pngs.sh src/resources/dialogs dialogs.qrc /deskwand/dialogs
set -euo pipefail
folder=${1:?resource folder} qrc=${2:-} prefix=${3:-}
cd "$folder"
mkdir -p x1 x2
for svg in svg/*.svg; do
  name=$(basename "$svg" .svg)
  rsvg-convert -z 1 "$svg" -o "x1/$name.png"
  rsvg-convert -z 2 "$svg" -o "x2/$name.png"
done
[ -n "$qrc" ] || exit 0
{
  echo '<!DOCTYPE RCC>'
  echo '<RCC version="1.0">'
  echo "  <qresource prefix=\"$prefix\">"
  for png in x1/*.png x2/*.png; do echo "    <file>$png</file>"; done
  echo '  </qresource>'
  echo '</RCC>'
} > "$qrc"
