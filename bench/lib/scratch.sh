# Sourced by the timing scripts: a working folder `work`, removed at exit together with every
# process whose id went to `remember`, and `startXvfb`, a virtual X display of its own.

work=$(mktemp -d)
cleanup() {
  if [[ -f "$work/pids" ]]; then
    while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$work/pids"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
remember() { echo "$1" >>"$work/pids"; }

# Starts an Xvfb server of 1280x1024 on a free display and sets `display` to its name.
startXvfb() {
  local fifo="$work/display.$RANDOM"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  remember $!
  local number
  read -r number <"$fifo"
  display=":$number"
}
