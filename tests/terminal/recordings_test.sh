#!/usr/bin/env bash
# Recordings across front ends, with zept --terminal in tmux:
#
# - A recording made by the headless program (a pause with "yes", steering, F2) replays in the
#   terminal to its recorded end: the replay compares every event and the final frames and
#   hashes, and ends with status 0 only where they all agree.
# - A recording made in the terminal (keys typed with send-keys) replays headless with
#   --timedemo to its recorded frames and hashes.
#
# Usage: recordings_test.sh ZEPT_BINARY. Exits 77 (skipped) where tmux is missing.
set -euo pipefail
zept=${1:?usage: recordings_test.sh ZEPT_BINARY}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/tmux_terminal.sh"

# The figures a recording's exit line gives: frames, picture hash and sound hash.
recorded() {
  tail -1 "$1" | sed -nE 's/.*exit frames=([0-9]+) picture=([0-9a-f]+) sound=([0-9a-f]+).*/\1 \2 \3/p'
}

# --- Headless recording, terminal replay ---------------------------------------------------------
printf '1.0 tap F1\n+0.3 tap y\n+0.1 tap Enter\n+1.0 press F5\n+0.4 release F5\n' \
  >"$work/steer.script"
printf '+0.5 press F4\n+0.2 release F4\n+1.0 tap F2\n' >>"$work/steer.script"
(cd "$work" && "$zept" --headless --script steer.script --record headless.rec)
start "$zept" --terminal --replay headless.rec
if waitFor 'EXIT=0' 30; then
  pass "a headless recording replays in the terminal to its frames and hashes"
else
  fail "the terminal's replay of a headless recording:"
  cat "$work/stderr"
  screen | tail -3
fi

# --- Terminal recording, headless replay ---------------------------------------------------------
start "$zept" --terminal --record terminal.rec
skipTitle || fail "play did not begin"
keys F5 F5 F5
sleep 0.5
keys F4
sleep 0.5
keys F2
waitFor 'EXIT=0' 10 || fail "F2 did not end the recorded run"
figures=$(cd "$work" && "$zept" --timedemo terminal.rec) || true
read -r frames picture sound <<<"$(recorded "$work/terminal.rec")"
if [[ -n ${frames:-} && "$figures" =~ ^frames\ $frames\ .*\ picture\ $picture\ sound\ $sound$ ]]; then
  pass "a terminal recording replays headless to its $frames frames and hashes"
else
  fail "the terminal recording's timedemo: '$figures' against '$frames $picture $sound'"
fi

echo "$passes passed, $failures failed"
((failures == 0))
