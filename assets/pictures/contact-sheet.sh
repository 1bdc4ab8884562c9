#!/usr/bin/env bash
# Puts the twelve generated pictures on one enlarged PNG sheet, to look at
# them as a viewer would.  Usage: assets/pictures/contact-sheet.sh BUILD_DIR OUT.png
# Needs the `ilbm` tool of that build and netpbm.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR OUT.png" >&2
  exit 2
fi
build=$1
out=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for name in PIC1 PIC2 ORVAK BARS2 BARS3 BARS4 BARS5 BARS6 SPRITES MASK SMALLFONT FONT2; do
  "$build/tools/ilbm" topng "$build/assets/pictures/$name.IFF" "$work/$name.png"
  pngtopnm "$work/$name.png" > "$work/$name.ppm"
done
cd "$work"
scale() { pnmscale -xscale "$2" -yscale "$3" "$1.ppm"; }
# Half of a long strip, so the fonts fit the sheet's width.
half() { pnmcut "$2" 0 "$3" 0 "$1.ppm" | pnmscale "$4"; }

scale PIC1 2 2 > a.ppm
scale PIC2 2 2 > b.ppm
pnmcat -lr -jtop -black a.ppm b.ppm > row1.ppm
scale ORVAK 2 2 > logo.ppm
for bar in BARS2 BARS3 BARS4 BARS5 BARS6; do scale $bar 4 2 > $bar.big.ppm; done
pnmcat -lr -jtop -black logo.ppm BARS2.big.ppm BARS3.big.ppm BARS4.big.ppm BARS5.big.ppm BARS6.big.ppm > row2.ppm
scale SPRITES 3 3 > sprites.ppm
scale MASK 3 3 > mask.ppm
pnmcat -lr -jtop -black sprites.ppm mask.ppm > row3.ppm
half FONT2 0 552 2 > font2a.ppm
half FONT2 552 552 2 > font2b.ppm
half SMALLFONT 0 232 4 > smalla.ppm
half SMALLFONT 232 232 4 > smallb.ppm
pnmcat -tb -jleft -black row1.ppm row2.ppm row3.ppm font2a.ppm font2b.ppm smalla.ppm smallb.ppm | pnmtopng > sheet.png
cd - > /dev/null
mv "$work/sheet.png" "$out"
