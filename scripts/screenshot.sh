#!/usr/bin/env bash
# Runs Orrindale under a virtual display and saves PNG screenshots of its splash and of
# its main window as it starts (screenshots/splash.png, screenshots/main-window.png),
# then, with files listed (one of them with a 115-character name) and one removed, of
# the window at its smallest size and maximized (screenshots/window-smallest.png,
# screenshots/window-maximized.png).
# Needs xvfb-run, ImageMagick's import, xdotool, and openbox and wmctrl to maximize.
# Usage: scripts/screenshot.sh [BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
exe="$build/bin/orrindale"
[ -x "$exe" ] || { echo "build Orrindale first (cmake --build $build)" >&2; exit 1; }
for tool in xvfb-run import xdotool openbox wmctrl; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install xvfb imagemagick xdotool openbox wmctrl)" >&2; exit 1; }
done
out=screenshots
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cat > "$scratch/shoot.sh" <<'INNER'
#!/usr/bin/env bash
set -u
exe=$1 out=$2 scratch=$3 samples=$4
# A throwaway settings folder, so the splash shows and nothing of the user's is touched.
export XDG_CONFIG_HOME=$scratch/config ORRINDALE_OFFICE=headless
mkdir -p "$scratch/in"
long="Quarterly sales and stock figures of the northern district branch offices, as their area managers reported them.ods"
cp "$samples/Sales 2024 East.ods" "$scratch/in/$long"
for name in "Customer survey.ods" "Inventory by warehouse.ods" "Sales 2024 East.ods" \
            "Sales 2024 North.ods"; do
    cp "$samples/$name" "$scratch/in/$name"
done
"$exe" &
pid=$!
sleep 1.5
import -window root -crop 420x260+302+254 +repage "$out/splash.png"
openbox &   # after the splash, which it would place anew: it maximizes the window
wm=$!
sleep 9   # the splash's seconds, then the office check
win=$(xdotool search --onlyvisible --name '^Orrindale$' | head -1)
import -window "$win" "$out/main-window.png"

# Files listed through the file dialog, the third one removed.
xdotool windowactivate --sync "$win" 2>/dev/null
xdotool key alt+a
sleep 2
xdotool type --delay 10 "$scratch/in/"
xdotool key Return
sleep 1
xdotool type --delay 10 "\"Customer survey.ods\" \"$long\" \"Sales 2024 East.ods\" \"Inventory by warehouse.ods\" \"Sales 2024 North.ods\""
xdotool key Return
sleep 2
xdotool mousemove --window "$win" 100 73 click 1
xdotool key Delete
xdotool mousemove --window "$win" 300 390
sleep 1
import -window "$win" "$out/window-smallest.png"
wmctrl -i -r "$win" -b add,maximized_vert,maximized_horz
sleep 2
import -window "$win" "$out/window-maximized.png"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
kill "$wm" 2>/dev/null
exit 0
INNER
chmod +x "$scratch/shoot.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$scratch/shoot.sh" "$PWD/$exe" "$PWD/$out" "$scratch" \
    "$PWD/resources/program/Samples"
echo "saved $out/splash.png, main-window.png, window-smallest.png and window-maximized.png"
