#!/usr/bin/env bash
# Runs Orrindale under a virtual display, joins four files of which one is empty and
# one is deleted after it was listed (the failed files' reports are answered with OK),
# and saves the end message with its account and the table behind its "Show Details…":
# screenshots/end-account.png, screenshots/sheet-details.png.
# Needs xvfb-run, xdotool and ImageMagick's import. Usage: scripts/screenshot-account.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
exe="$build/bin/orrindale"
[ -x "$exe" ] || { echo "build Orrindale first (cmake --build $build)" >&2; exit 1; }
out=screenshots
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cat > "$scratch/shoot.sh" <<'INNER'
#!/usr/bin/env bash
set -u
exe=$1 out=$2 scratch=$3 samples=$4
export XDG_CONFIG_HOME=$scratch/config ORRINDALE_OFFICE=headless
mkdir -p "$XDG_CONFIG_HOME/Velmora" "$scratch/in"
printf '[Orrindale]\nShowAgain=1\n' > "$XDG_CONFIG_HOME/Velmora/Velmora.conf"
cp "$samples/Sales 2024 East.ods" "$scratch/in/East.ods"
cp "$samples/Sales 2024 North.ods" "$scratch/in/North.ods"
cp "$samples/Sales 2024 South.ods" "$scratch/in/South.ods"
: > "$scratch/in/empty.ods"
echo "a shopping list, not a spreadsheet" > "$scratch/in/notes.doc"
"$exe" &
pid=$!
sleep 8
win=$(xdotool search --onlyvisible --name '^Orrindale$' | head -1)
xdotool windowactivate --sync "$win" 2>/dev/null
xdotool mousemove --window "$win" 136 197 click 1
sleep 2
xdotool type --delay 20 "$scratch/in/"
xdotool key Return
sleep 1
xdotool type --delay 20 '"East.ods" "empty.ods" "North.ods" "notes.doc" "South.ods"'
xdotool key Return
sleep 2
rm "$scratch/in/North.ods"   # gone after it was listed
xdotool mousemove --window "$win" 268 370 click 1
# Each failed file's report comes first: each is answered with OK, until the end
# message shows.
for i in $(seq 1 60); do
  sleep 1
  for w in $(xdotool search --onlyvisible --name '^Application Error$'); do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xdotool mousemove $((X + WIDTH - 45)) $((Y + HEIGHT - 20)) click 1
  done
  done_box=""
  for w in $(xdotool search --onlyvisible --name '^Orrindale$'); do
    [ "$w" = "$win" ] || done_box=$w
  done
  [ -n "$done_box" ] && break
done
sleep 1
eval "$(xdotool getwindowgeometry --shell "$done_box")"
import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/end-account.png"
# Its account of every sheet, behind "Show Details…".
xdotool key alt+d
sleep 2
details=$(xdotool search --onlyvisible --name '^Orrindale — Details$' | head -1)
if [ -n "$details" ]; then
  eval "$(xdotool getwindowgeometry --shell "$details")"
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$out/sheet-details.png"
  xdotool key Escape
  sleep 1
fi
xdotool key Return
sleep 1
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
INNER
chmod +x "$scratch/shoot.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$scratch/shoot.sh" "$PWD/$exe" "$PWD/$out" "$scratch" \
    "$PWD/resources/program/Samples"
echo "saved $out/end-account.png and $out/sheet-details.png"
