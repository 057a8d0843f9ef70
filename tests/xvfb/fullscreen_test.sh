#!/usr/bin/env bash
# Fullscreen in the real window, on a virtual X display under a window manager (openbox), which
# the desktop fullscreen needs to grant it: --fullscreen fills the screen's width (1280 pixels:
# a 4:3 picture of 1280x960 between bars), Alt+Enter goes back to the 960x720 window (--scale 3)
# and then to fullscreen again, and F2 ends the program with status 0.
#
# Usage: fullscreen_test.sh ZEPT_BINARY. Exits 77 (skipped) where Xvfb, xdotool, ImageMagick,
# python3 or openbox is missing.
set -euo pipefail
zept=${1:?usage: fullscreen_test.sh ZEPT_BINARY}
command -v openbox >/dev/null || { echo "skipped: openbox is not installed"; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/virtual_display.sh"
source "$here/screen.sh"

# redWidthWithin MIN MAX: the title page's red frame spans MIN to MAX pixels across the screen
# now; `width` says how many.
redWidthWithin() {
  snap
  width=$(convert "$work/screen.miff" -fill black +opaque "$RED" -trim -format '%w' info: \
    2>/dev/null || true)
  [[ "$width" =~ ^[0-9]+$ ]] && ((width >= $1 && width <= $2))
}

openbox >/dev/null 2>&1 &
remember $!
# The window manager is up once it has said how many desktops there are.
windowManagerUp() { xdotool get_num_desktops >/dev/null 2>&1; }
if ! waitUntil 10 windowManagerUp; then
  fail "openbox did not start"
  summary
  exit 1
fi

startZept --mute --fullscreen --scale 3
if waitUntil 10 redWidthWithin 1200 1280; then pass "--fullscreen fills the screen's width"; else
  fail "--fullscreen does not fill the screen (red frame $width pixels wide)"
fi
xdotool windowfocus --sync "$window"
xdotool key alt+Return
if waitUntil 10 redWidthWithin 900 960; then pass "Alt+Enter: back to the window"; else
  fail "Alt+Enter did not leave fullscreen (red frame $width pixels wide)"
fi
xdotool key alt+Return
if waitUntil 10 redWidthWithin 1200 1280; then pass "Alt+Enter: fullscreen again"; else
  fail "Alt+Enter did not enter fullscreen (red frame $width pixels wide)"
fi
# F2 on the title page takes effect once the tune string that is playing is over.
xdotool key F2
waitForExit "$pid" 5
if [[ "$status" == 0 ]]; then pass "F2 in fullscreen: status 0"; else
  fail "F2 in fullscreen: status $status"
fi

summary
