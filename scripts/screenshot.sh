#!/usr/bin/env bash
# Runs Orrindale under a virtual display and saves PNG screenshots of its splash
# and of its main window: screenshots/splash.png and screenshots/main-window.png.
# Usage: scripts/screenshot.sh [BUILD_DIR]   (default: build)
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
exe=$1 out=$2
# A throwaway settings folder, so the splash shows and nothing of the user's is touched.
export XDG_CONFIG_HOME=$3/config ORRINDALE_OFFICE=headless
"$exe" &
pid=$!
sleep 1.5
import -window root -crop 420x260+302+254 +repage "$out/splash.png"
sleep 9   # the splash's seconds, then the office check
import -window root -crop 536x398+244+185 +repage "$out/main-window.png"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
exit 0
INNER
chmod +x "$scratch/shoot.sh"
xvfb-run -a -s "-screen 0 1024x768x24" "$scratch/shoot.sh" "$exe" "$out" "$scratch"
echo "saved $out/splash.png and $out/main-window.png"
