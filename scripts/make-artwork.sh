#!/usr/bin/env bash
# Draws the program's pictures (icons, pointers, splash) with ImageMagick.
# Run it after changing a drawing; the results are checked in under resources/.
set -euo pipefail
cd "$(dirname "$0")/.."
icons=resources/icons
program=resources/program
mkdir -p "$icons" "$program/Splash"

# Program icon: three small sheets flowing into one large one.
convert -size 64x64 xc:none \
  -fill '#d9ecd9' -stroke '#2e7d32' -strokewidth 2 -draw 'rectangle 24,14 60,58' \
  -stroke '#2e7d32' -strokewidth 1 \
  -draw 'line 24,25 60,25' -draw 'line 24,36 60,36' -draw 'line 24,47 60,47' \
  -draw 'line 36,14 36,58' -draw 'line 48,14 48,58' \
  -fill '#90caf9' -stroke '#1565c0' -draw 'rectangle 3,6 15,16' \
  -fill '#ffcc80' -stroke '#ef6c00' -draw 'rectangle 3,26 15,36' \
  -fill '#ce93d8' -stroke '#6a1b9a' -draw 'rectangle 3,46 15,56' \
  -stroke '#424242' -strokewidth 2 -draw 'line 16,11 23,30' -draw 'line 16,31 23,35' \
  -draw 'line 16,51 23,40' \
  "$icons/orrindale.png"

# Move Up / Move Down: a bold arrow.
convert -size 32x32 xc:none -fill '#1565c0' -stroke '#0d47a1' -strokewidth 1 \
  -draw 'polygon 16,3 29,17 21,17 21,29 11,29 11,17 3,17' "$icons/move-up.png"
convert "$icons/move-up.png" -flip "$icons/move-down.png"

# The hand over a button: a pointing hand, fingertip at the top (its hot spot).
convert -size 32x32 xc:none -fill white -stroke black -strokewidth 1 \
  -draw 'roundrectangle 10,1 15,18 2,2' \
  -draw 'roundrectangle 15,9 19,20 2,2' \
  -draw 'roundrectangle 19,10 23,21 2,2' \
  -draw 'roundrectangle 23,12 27,22 2,2' \
  -draw 'polygon 5,15 10,14 10,20 27,20 27,25 23,31 12,31 5,21' \
  -draw 'line 15,18 15,20' -draw 'line 19,19 19,21' -draw 'line 23,20 23,22' \
  "cur:$program/HAND-M.CUR"
# The cursor's hot spot is stored in its directory entry (x at byte 10, y at byte 12).
python3 - "$program/HAND-M.CUR" <<'PY'
import struct, sys
path = sys.argv[1]
data = bytearray(open(path, 'rb').read())
struct.pack_into('<HH', data, 2, 2, struct.unpack_from('<H', data, 4)[0])  # type 2: cursor
struct.pack_into('<HH', data, 10, 12, 1)  # hot spot at the fingertip
open(path, 'wb').write(bytes(data))
PY

# The pointer while an entry is dragged: a sheet between two arrows.
convert -size 32x32 xc:none -fill white -stroke black -strokewidth 1 \
  -draw 'rectangle 9,9 23,23' -draw 'line 9,14 23,14' -draw 'line 9,19 23,19' \
  -fill black -draw 'polygon 16,0 21,6 11,6' -draw 'polygon 16,31 21,25 11,25' \
  "ico:$program/drag.ico"

# The splash picture: its words on the left, clear of the drawing on the right; it
# fades to white at the bottom, into the band of the "Hide this" box below it.
convert -size 420x240 gradient:'#c8e6c9'-'#ffffff' \
  -fill none -stroke '#81c784' -strokewidth 1 \
  -draw 'line 300,40 400,40' -draw 'line 300,80 400,80' -draw 'line 300,120 400,120' \
  -draw 'line 300,160 400,160' -draw 'line 300,200 400,200' \
  -draw 'line 300,40 300,200' -draw 'line 333,40 333,200' -draw 'line 366,40 366,200' \
  -draw 'line 400,40 400,200' \
  -stroke none -fill '#1b5e20' -font Liberation-Sans-Bold -pointsize 40 \
  -annotate +24+110 'Orrindale' \
  -fill '#2e7d32' -font Liberation-Sans -pointsize 16 \
  -annotate +26+140 'Many spreadsheets, one document.' \
  -annotate +26+164 'Every cell, in order.' \
  "$program/Splash/splash.png"
echo "artwork written"
