# Sourced by the scripts that need a virtual display of their own.
# start_xvfb NAME: starts Xvfb on a free display (it tells the number on a pipe), sets `xvfb` to
# its process and exports DISPLAY; the caller stops it (kill "$xvfb"). NAME goes into the message
# when Xvfb does not start.
start_xvfb() {
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  xvfb=$!
  local number
  if ! read -r -t 20 number <"$fifo"; then
    rm -f "$fifo"
    echo "$1: Xvfb did not start" >&2
    return 1
  fi
  rm -f "$fifo"
  export DISPLAY=:$number
}
