#!/usr/bin/env bash
# Takes the README's screenshot from the real program on a virtual display:
# the main window with the tag pick list and the element dialog. Builds and
# installs Kalto into a temporary folder first, so the picture shows the
# installed program with its shipped element database.
# Usage: scripts/screenshot.sh [OUTPUT.png]   (default: docs/kalto.png)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/kalto.png}
scripts/install-deps.sh
if ! command -v openbox >/dev/null; then
  as_root=()
  [ "$(id -u)" -eq 0 ] || as_root=(sudo)
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends openbox
fi

cmake -S . -B build-shot -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALTO_TESTS=OFF -DKALTO_BENCH=OFF >/dev/null
cmake --build build-shot -j"$(nproc)" >/dev/null
tmp=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
cmake --install build-shot --prefix "$tmp/prefix" >/dev/null
mkdir -p "$tmp/home" "$tmp/web" "$tmp/run"
chmod 700 "$tmp/run"
cat >"$tmp/web/index.html" <<'HTML'
<!DOCTYPE html>
<html lang="cs">
<head>
  <meta charset="utf-8">
  <title>Kavárna U Mlýna</title>
  <link rel="stylesheet" href="styl.css">
</head>
<body>
  <h1>Kavárna U Mlýna</h1>
  <p>Otevřeno denně od 8 do 20 hodin, v sobotu do 22.</p>
  
</body>
</html>
HTML

display=
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=:$n
    break
  fi
done
[ -n "$display" ] || { echo "No free display number for Xvfb." >&2; exit 1; }
export DISPLAY=$display HOME=$tmp/home XDG_RUNTIME_DIR=$tmp/run LANG=C.UTF-8
unset WAYLAND_DISPLAY
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

"$tmp/prefix/bin/kalto" "$tmp/web/index.html" &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^Kalto$' | head -1)
xdotool windowsize --sync "$window" 1160 700 windowmove --sync "$window" 60 50
xdotool windowactivate --sync "$window"
sleep 0.5
# The caret to the empty line in the body, then "<" and the pick list's delay.
xdotool key ctrl+Home
for _ in $(seq 10); do xdotool key Down; done
xdotool key End
xdotool type '<'
sleep 1.6
xdotool type --delay 80 'img'
sleep 0.3
xdotool key space
xdotool search --sync --onlyvisible --name '^Vložit element' >/dev/null
sleep 0.3
xdotool type --delay 30 'obrazky/mlyn.jpg'
sleep 0.5
# The main window with its frame (the window manager's extents around it); the
# dialog lies over it.
read -r X Y WIDTH HEIGHT < <(xwininfo -id "$window" |
  awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
       /^ *Width/ {w=$2} /^ *Height/ {h=$2} END {print x, y, w, h}')
read -r left right top bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
  sed 's/.*= //; s/,//g')
crop="$((WIDTH + left + right))x$((HEIGHT + top + bottom))+$((X - left))+$((Y - top))"
mkdir -p "$(dirname "$out")"
import -window root -crop "$crop" +repage "$out"
echo "Screenshot written to $out"
