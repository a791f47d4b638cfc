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
  . "$(dirname "$0")/../../scripts/xvfb.sh"
  start_xvfb monkey || exit 1
fi
export QT_QPA_PLATFORM=xcb
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" HOME="$work"
# Qt and fontconfig keep caches for the life of the process: leaks are not the question here.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"

echo "monkey: seed $seed, $seconds s"
# A stop box (a catalogue that cannot be used: the program says so and ends, status 5 here) is
# the program's own way out: it is started again, as the user would, until the time is up.
end=$(( $(date +%s) + seconds ))
run=0
halts=0
while :; do
  left=$(( end - $(date +%s) ))
  [ "$left" -lt 1 ] && left=1
  status=0
  rm -f "$work/report"
  "$build/tests/reel_monkey" "$(( seed + run ))" "$left" "$work/report" || status=$?
  run=$(( run + 1 ))
  if [ "$status" -eq 5 ]; then
    # The file it had must still be sound.
    halted=$(sed -n 's/^file //p' "$work/report.halt" 2>/dev/null || true)
    case "$halted" in /*) ;; *) halted="$XDG_DATA_HOME/ReelCabinet/$halted" ;; esac
    if [ -f "$halted" ] && ! "$build/tools/reelcab/reelcab" check "$halted" >/dev/null; then
      echo "monkey: $halted fails the check after a stop box (seed $(( seed + run - 1 )))" >&2
      exit 1
    fi
  fi
  if [ "$status" -eq 5 ] && [ "$(date +%s)" -lt "$end" ]; then
    halts=$(( halts + 1 ))
    # The user starts again on a catalogue that opens (the stop came from one that does not:
    # it would be the one the next start opens).
    rm -rf "$XDG_CONFIG_HOME/ReelCabinet"
    continue
  fi
  break
done
if [ "$status" -eq 5 ]; then
  # Stopped by a stop box at the very end: the last file is checked as it was left.
  status=0
  halts=$(( halts + 1 ))
fi
if [ "$status" -ne 0 ]; then
  echo "monkey: the program ended with status $status (seed $seed, run $run)" >&2
  exit 1
fi
echo "monkey: $run runs, $halts ended by a stop box"
if [ ! -f "$work/report" ]; then
  [ "$halts" -gt 0 ] && { echo "monkey: the last run ended by a stop box; nothing more to check"; exit 0; }
  echo "monkey: the program ended before its time (seed $seed)" >&2
  exit 1
fi
grep -v '^entry' "$work/report" || true

data="$XDG_DATA_HOME/ReelCabinet"
file=$(sed -n 's/^file //p' "$work/report")
case "$file" in /*) ;; *) file="$data/$file" ;; esac
{ grep '^entry ' "$work/report" || true; } | awk '{print $2}' | sort -u >"$work/listed"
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
"$reelcab" list "$file" | awk 'NR > 1 && $NF == 0 {print $1}' | sort -u >"$work/stored"
if grep -q '^order stars' "$work/report"; then
  # Star order lists only the entries with a star: each of them must be stored.
  missing=$(comm -23 "$work/listed" "$work/stored")
  if [ -n "$missing" ]; then
    echo "monkey: the program listed entries the file does not hold (seed $seed): $missing" >&2
    exit 1
  fi
elif ! diff -q "$work/listed" "$work/stored" >/dev/null; then
  echo "monkey: the file's live entries differ from the program's list (seed $seed):" >&2
  diff "$work/listed" "$work/stored" | head -20 >&2
  exit 1
fi
echo "monkey: $(wc -l <"$work/stored") live entries, file checked (seed $seed)"
