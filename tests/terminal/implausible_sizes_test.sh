#!/usr/bin/env bash
# Sizes no terminal has: zept in a pseudo-terminal whose other end answers as a terminal
# (sixels or none in its device attributes, a cell size when asked, a window's size in cells
# and pixels) plays and ends with F2: the recording gets its exit line, the run its status 0
# and it stays within 1 GB, where such sizes once failed: cells of 4x4 pixels (a division by
# zero in libchafa's sixels), of 3000x3000 (no memory for the picture), a terminal of 10000 or
# 65535 cells each way (gigabytes of cells).
#
# Usage: implausible_sizes_test.sh ZEPT_BINARY. Exits 77 (skipped) where python3 is missing.
set -euo pipefail
zept=${1:?usage: implausible_sizes_test.sh ZEPT_BINARY}
command -v python3 >/dev/null || { echo "skipped: python3 is not installed"; exit 77; }
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# play RECORDING SIZE PIXELS ANSWER SIXELS. SIZE: the window's size in cells (COLUMNSxROWS);
# PIXELS: in pixels (WxH, 0x0 for none); ANSWER: the cell size the terminal answers (WxH, or
# "none"); SIXELS: yes or no.
# RECORDING is the run's recording.
play() {
  python3 - "$zept" "$@" <<'PY'
import fcntl, os, pty, resource, select, signal, struct, sys, termios, time

zept, record, size, window, answer, sixels = sys.argv[1:7]
columns, rows = (int(n) for n in size.split("x"))
pixelWidth, pixelHeight = (int(n) for n in window.split("x"))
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
            os.write(fd, b"\x1b[?62;4;22c" if sixels == "yes" else b"\x1b[?62;22c")
        if until in seen:
            seen = seen[seen.index(until) + len(until):]
            return True
    return False

# The prompt and play: sixels, or the picture's colours in cells.
drawn = b"\x1bP" if sixels == "yes" else b"\x1b[38;5;"
ok = readFor(20, b"ZEPT v2.0")
os.write(fd, b"\x1bOP")  # F1: the play-again prompt
ok = ok and readFor(20, drawn)
os.write(fd, b"y\r")
ok = ok and readFor(20, drawn) and readFor(5, drawn)
os.write(fd, b"\x1bOQ")  # F2
readFor(20, b"\x00never")
_, status = os.waitpid(pid, 0)
code = os.waitstatus_to_exitcode(status)
megabytes = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
print("played" if ok else "not played", "; exit status", code, ";", megabytes, "MB at most")
sys.exit(0 if ok and code == 0 and megabytes < 1024 else 1)
PY
}

cases=(
  "80x25 320x100 none yes"  # 4x4-pixel cells from the window's size
  "80x25 0x0 3000x3000 yes" # an answer of 3000x3000-pixel cells
  "80x25 0x0 65535x65535 yes"
  "80x25 0x0 4x4 yes"
  "80x25 720x400 none yes"  # 9x16: a size a font has
  "10000x10000 0x0 none no" # a terminal far larger than any screen
  "65535x65535 0x0 none no"
  "65535x65535 0x0 9x18 yes"
)
# Each case in a pseudo-terminal of its own, all at once; then their results in order.
pids=()
for i in "${!cases[@]}"; do
  read -r size window answer sixels _ <<<"${cases[$i]}"
  play "$work/$i.rec" "$size" "$window" "$answer" "$sixels" >"$work/$i.out" 2>&1 &
  pids+=($!)
done
for i in "${!cases[@]}"; do
  read -r size window answer sixels _ <<<"${cases[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  if ((status == 0)) && tail -1 "$work/$i.rec" | grep -q '^@[0-9.]* exit frames='; then
    echo "ok: $size cells, window $window pixels, cell answer $answer, sixels $sixels: played," \
      "ended with status 0 and the recording's exit line"
  else
    echo "FAILED: $size cells, window $window pixels, cell answer $answer, sixels $sixels" \
      "($(cat "$work/$i.out")); the recording ends:"
    tail -2 "$work/$i.rec" 2>/dev/null || echo "(no recording)"
    failures=$((failures + 1))
  fi
done
((failures == 0))
