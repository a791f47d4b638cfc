#!/usr/bin/env bash
# Opens the program: scripts/run.sh <program> <screenshot.png>
# With a display it just runs the program. Without one it starts a virtual display (Xvfb), runs
# the program on it, waits until the catalogue window is drawn (and the splash window, when there
# is one, has gone), saves a screenshot of it and keeps the program running until interrupted.
set -euo pipefail
bin=$1
shot=$2
if [ -n "${DISPLAY:-}" ]; then
  exec "$bin"
fi

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (make deps installs it)" >&2; exit 1; }
done

app=""
xvfb=""
stop() {
  [ -n "$app" ] && kill "$app" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
}
trap stop EXIT
trap 'exit 130' INT TERM

. "$(dirname "$0")/xvfb.sh"
start_xvfb run.sh || exit 1

"$bin" &
app=$!

# The catalogue window is the program's window whose caption names the program; it is ready when
# it is the program's only visible window (a splash window above it has closed).
win=""
for _ in $(seq 600); do
  kill -0 "$app" 2>/dev/null || { echo "run.sh: the program ended early" >&2; exit 1; }
  mapfile -t visible < <(xdotool search --onlyvisible --pid "$app" 2>/dev/null || true)
  if [ "${#visible[@]}" -eq 1 ] && xdotool getwindowname "${visible[0]}" 2>/dev/null | grep -q 'Reel Cabinet'; then
    win=${visible[0]}
    break
  fi
  sleep 0.1
done
[ -n "$win" ] || { echo "run.sh: the catalogue window did not appear" >&2; exit 1; }

# Drawn: two screenshots in a row come out the same.
previous=""
for _ in $(seq 40); do
  sleep 0.25
  import -window "$win" "$shot"
  current=$(md5sum <"$shot")
  [ "$current" = "$previous" ] && break
  previous=$current
done
echo "Screenshot of the catalogue window saved to $shot (virtual display $DISPLAY)."
echo "The program keeps running; press Ctrl+C to stop it."
wait "$app" || true
