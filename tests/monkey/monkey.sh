#!/usr/bin/env bash
# The whole-program random test on a virtual display.
#   monkey.sh <build folder> <seconds> [seed]
# A fresh data and settings folder with the example catalogue; the random user for the given
# time; then the catalogue file the program had open must pass `reelcab check`, and its live
# entries must be exactly the ones the program's list held when it closed.
set -euo pipefail
build=$1
seconds=$2
seed=${3:-$(date +%s)}
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ] || [ -n "${REEL_MONKEY_XVFB:-}" ]; then
  fifo="$work/display"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb=$!
  read -r -t 20 number <"$fifo" || { echo "monkey: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$number
fi
export QT_QPA_PLATFORM=xcb
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" HOME="$work"
# Qt and fontconfig keep caches for the life of the process: leaks are not the question here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

echo "monkey: seed $seed, $seconds s"
status=0
"$build/tests/reel_monkey" "$seed" "$seconds" "$work/report" || status=$?
if [ "$status" -ne 0 ]; then
  echo "monkey: the program ended with status $status (seed $seed)" >&2
  exit 1
fi
[ -f "$work/report" ] || { echo "monkey: the program ended before its time (seed $seed)" >&2; exit 1; }
grep -v '^entry' "$work/report" || true

data="$XDG_DATA_HOME/ReelCabinet"
file=$(sed -n 's/^file //p' "$work/report")
case "$file" in /*) ;; *) file="$data/$file" ;; esac
{ grep '^entry ' "$work/report" || true; } | awk '{print $2}' | sort -nu >"$work/listed"
if [ ! -f "$file" ]; then
  # A catalogue that could not be opened (removed, or named by a save that failed) leaves an
  # empty window.
  if [ -s "$work/listed" ]; then
    echo "monkey: the window lists entries of $file, which is not there (seed $seed)" >&2
    exit 1
  fi
  echo "monkey: $file is not there and the window is empty (seed $seed)"
  exit 0
fi
reelcab="$build/tools/reelcab/reelcab"
"$reelcab" check "$file" || { echo "monkey: $file fails the check (seed $seed)" >&2; exit 1; }

# The live entries of the file are those of the list at the close.
"$reelcab" list "$file" | awk 'NR > 1 && $NF == 0 {print $1}' | sort -nu >"$work/stored"
if ! diff -q "$work/listed" "$work/stored" >/dev/null; then
  echo "monkey: the file's live entries differ from the program's list (seed $seed):" >&2
  diff "$work/listed" "$work/stored" | head -20 >&2
  exit 1
fi
echo "monkey: $(wc -l <"$work/stored") live entries, file checked (seed $seed)"
