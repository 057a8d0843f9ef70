# Sourced by the terminal tests: a working folder, pass/fail counting, and the program in a
# tmux terminal of 120x45 cells on a server of our own (its own socket), killed at exit.
#
# start COMMAND...: runs the command in a new tmux session, on a new server (the one before is
#   killed); when it ends, the session shows "EXIT=<status>" and stays open for the checks of
#   the terminal's state.
# startSized COLUMNS ROWS COMMAND...: the same in a terminal of that size.
# screen [-e]: the pane's text now (with -e: with its colours as escape sequences).
# waitFor TEXT SECONDS [-e]: true once the pane shows TEXT.
# waitForBelow ROWS TEXT SECONDS: true once the last ROWS rows show TEXT, colours included.
# waitForGone TEXT SECONDS: true once the pane, colours included, no longer shows TEXT.
# paneFlag NAME: a tmux format flag of the pane (alternate_on, cursor_flag, keypad_flag, ...).
# restored: true when the terminal is as it was: the main screen, the cursor shown, the keypad
#   and the cursor keys in their normal modes.
# programPid: the process id of the program the session runs.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
command -v tmux >/dev/null || { echo "skipped: tmux is not installed"; exit 77; }

work=$(mktemp -d)
servers=0
socket="zept-test-$$-$servers"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  # The servers leave their sockets behind.
  rm -f "${TMUX_TMPDIR:-/tmp}/tmux-$(id -u)/zept-test-$$-"*
  rm -rf "$work"
}
trap cleanup EXIT

# The ends of the picture's colours' escape sequences (foreground or background): in the 256
# colours tmux describes itself with, or in 24-bit where the program runs with
# COLORTERM=truecolor (the test sets TRUE_COLOUR=1 first).
if [[ ${TRUE_COLOUR:-} == 1 ]]; then
  RED=';2;170;0;0m' YELLOW=';2;255;255;85m'
else
  RED=';5;124m' YELLOW=';5;227m'
fi

failures=0
passes=0
pass() { echo "ok: $*"; passes=$((passes + 1)); }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

start() { startSized 120 45 "$@"; }
startSized() {
  local columns=$1 rows=$2
  shift 2
  tmux -L "$socket" kill-server 2>/dev/null || true
  # A socket of its own: a client that came to the old one while its server was still
  # exiting would be lost with it ("server exited unexpectedly").
  servers=$((servers + 1))
  socket="zept-test-$$-$servers"
  printf '%q ' "$@" >"$work/command"
  tmux -L "$socket" -f /dev/null new-session -d -x "$columns" -y "$rows" -s zept \
    "cd '$work' && $(cat "$work/command") 2>'$work/stderr'; echo EXIT=\$?; sleep 600"
}
screen() { tmux -L "$socket" capture-pane -p "$@" -t zept; }
waitFor() {
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    screen ${3:-} | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
waitForBelow() {
  local deadline=$((SECONDS + $3))
  while ((SECONDS < deadline)); do
    screen -e | tail -"$1" | grep -qF -- "$2" && return 0
    sleep 0.1
  done
  return 1
}
waitForGone() {
  local deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    screen -e | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  return 1
}
keys() { tmux -L "$socket" send-keys -t zept "$@"; }
paneFlag() { tmux -L "$socket" display -p -t zept "#{$1}"; }
restored() {
  [[ $(paneFlag alternate_on) == 0 && $(paneFlag cursor_flag) == 1 &&
    $(paneFlag keypad_flag) == 0 && $(paneFlag keypad_cursor_flag) == 0 ]]
}
programPid() {
  local shell
  shell=$(tmux -L "$socket" display -p -t zept '#{pane_pid}')
  pgrep -P "$shell" | head -1
}
# The title page skipped: F1 opens the play-again prompt (the title goes), "y" and Enter start
# play; true once the player's paddle (red, at the bottom) shows: from then on the game's keys
# work. The waits are long for a loaded machine; they end as soon as the screen shows.
skipTitle() {
  waitFor 'ZEPT v2.0' 20 && keys F1 && waitForGone 'ZEPT v2.0' 20 && keys y Enter &&
    waitForBelow 8 "$RED" 20
}
