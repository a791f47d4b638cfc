#!/usr/bin/env bash
# Opens the program. Without a display it starts a virtual one, waits until the catalogue
# window is drawn, saves a screenshot of it and keeps the program running until interrupted.
set -euo pipefail
bin=$1
shot=$2
if [ -n "${DISPLAY:-}" ]; then
  exec "$bin"
fi
display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null || true' EXIT INT TERM
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
"$bin" &
app=$!
# The catalogue window is the one whose class is the program's; the splash closes after five seconds.
win=$(timeout 30 xdotool search --sync --onlyvisible --classname ReelCabinet | head -n 1)
sleep 7
win=$(xdotool search --onlyvisible --name 'Reel Cabinet' | tail -n 1)
import -window "$win" "$shot"
echo "Screenshot of the catalogue window saved to $shot (display $display). Press Ctrl+C to stop."
wait $app
