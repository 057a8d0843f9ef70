#!/usr/bin/env bash
# Steady frames against the retrace picture: in 60 screenshots of play at random moments under
# a virtual X display, how many show both paddles and the ball whole, for each. The window
# test checks the steady count; this prints both.
# Usage: bench/picture.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: bench/picture.sh BUILD_DIR}
exec bash "$(dirname "$0")/../tests/xvfb/picture_test.sh" "$build/zept" --with-retrace
