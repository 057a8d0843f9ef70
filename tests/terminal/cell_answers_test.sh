#!/usr/bin/env bash
# Cell sizes no font has, from a terminal that has sixels: zept in a pseudo-terminal whose
# other end answers as such a terminal (sixels in its device attributes, a cell size when
# asked, a window's pixel size), plays with sixels, and ends with F2: the recording gets its
# exit line and the run its status 0, where the sixels of such a size once failed (4x4-pixel
# cells: a division by zero in libchafa; 3000x3000: no memory for the picture).
#
# Usage: cell_answers_test.sh ZEPT_BINARY. Exits 77 (skipped) where python3 is missing.
set -euo pipefail
zept=${1:?usage: cell_answers_test.sh ZEPT_BINARY}
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# WINDOW_PIXELS: the window's size in pixels (WxH, 0x0 for none); ANSWER: the cell size the
# terminal answers (WxH, or "none").
play() {
  local windowPixels=$1 answer=$2
  python3 - "$zept" "$work/run.rec" "$windowPixels" "$answer" <<'PY'
import fcntl, os, pty, select, signal, struct, sys, termios, time

zept, record, window, answer = sys.argv[1:5]
pixelWidth, pixelHeight = (int(n) for n in window.split("x"))
columns, rows = 80, 25
pid, fd = pty.fork()
if pid == 0:
    os.environ["TERM"] = "xterm-256color"
    os.execv(zept, [zept, "--terminal", "--mute", "--record", record])
fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, pixelWidth, pixelHeight))
os.kill(pid, signal.SIGWINCH)  # the size was set after the program started

seen = b""
def readFor(seconds, until):
    """Reads what the program writes, answering its questions, until `until` is in it."""
    global seen
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        if not ready:
            continue
        try:
            data = os.read(fd, 65536)
        except OSError:
            return False
        seen += data
        if b"\x1b[16t" in data:
            if answer != "none":
                width, height = answer.split("x")
                os.write(fd, b"\x1b[6;%s;%st" % (height.encode(), width.encode()))
        if b"\x1b[c" in data:
            os.write(fd, b"\x1b[?62;4;22c")  # sixels
        if until in seen:
            seen = seen[seen.index(until) + len(until):]
            return True
    return False

ok = readFor(20, b"ZEPT v2.0")
os.write(fd, b"\x1bOP")  # F1: the play-again prompt, in pixels
ok = ok and readFor(20, b"\x1bP")
os.write(fd, b"y\r")
ok = ok and readFor(20, b"\x1bP") and readFor(5, b"\x1bP")  # play
os.write(fd, b"\x1bOQ")  # F2
readFor(20, b"\x00never")
_, status = os.waitpid(pid, 0)
code = os.waitstatus_to_exitcode(status)
print("sixels in play" if ok else "no sixels in play", "; exit status", code)
sys.exit(0 if ok and code == 0 else 1)
PY
}

cases=(
  "320x100 none"    # 4x4-pixel cells from the window's size
  "0x0 3000x3000"   # an answer of 3000x3000-pixel cells
  "0x0 65535x65535"
  "0x0 4x4"
  "720x400 none"    # 9x16: a size a font has
)
for case in "${cases[@]}"; do
  read -r window answer _ <<<"$case"
  rm -f "$work/run.rec"
  if play "$window" "$answer" && tail -1 "$work/run.rec" | grep -q '^@[0-9.]* exit frames='; then
    echo "ok: window $window, cell answer $answer: played with sixels, ended with status 0" \
      "and the recording's exit line"
  else
    echo "FAILED: window $window, cell answer $answer; the recording ends:"
    tail -2 "$work/run.rec" 2>/dev/null || echo "(no recording)"
    failures=$((failures + 1))
  fi
done
((failures == 0))
