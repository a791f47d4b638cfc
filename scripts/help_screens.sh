#!/usr/bin/env bash
# Takes the help file's pictures: scripts/help_screens.sh <build folder> <picture folder>
# On a virtual display of its own, with fresh data and settings folders holding the example
# catalogue, so the pictures show what a first start shows.
set -euo pipefail
build=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)
work=$(mktemp -d)
xvfb=""
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
. "$(dirname "$0")/xvfb.sh"
start_xvfb help_screens || exit 1
export QT_QPA_PLATFORM=xcb
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" HOME="$work"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -p "$out"
"$build/tests/reel_help_screens" "$out"
