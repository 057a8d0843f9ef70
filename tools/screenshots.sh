#!/usr/bin/env bash
# Makes the README's pictures: runs ZEPT headless with docs/screenshots.script, whose shots
# (title, play, prompt, result) are kept at their native size as docs/NAME.png, each with an
# enlarged copy in the 4:3 shape a screen shows, docs/NAME-4x3.png (the 320x200 graphics
# display as 960x720, the 720x400 text display as 720x540, nearest neighbour, as the window's
# screenshot key makes them). Nothing in docs/ changes unless every picture was made.
#
# Usage: screenshots.sh ZEPT DOCS_DIR
set -euo pipefail

zept=${1:?usage: screenshots.sh ZEPT DOCS_DIR}
docs=${2:?usage: screenshots.sh ZEPT DOCS_DIR}
shots=(title play prompt result)
command -v convert >/dev/null || {
  echo "screenshots: ImageMagick's convert is missing (make test-deps installs it)" >&2
  exit 1
}
zept=$(cd "$(dirname "$zept")" && pwd)/$(basename "$zept")
script=$(cd "$docs" && pwd)/screenshots.script
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && "$zept" --headless --script "$script" --max-seconds 200 </dev/null >/dev/null)
for name in "${shots[@]}"; do
  [[ -f "$work/$name.png" ]] || { echo "screenshots: the run made no $name.png" >&2; exit 1; }
  size=$(identify -format '%wx%h' "$work/$name.png")
  case "$size" in
    320x200) large=960x720 ;;
    720x400) large=720x540 ;;
    *) echo "screenshots: $name.png is $size, not a picture of the console's displays" >&2; exit 1 ;;
  esac
  # No time stamps in the file, so the same pictures make the same bytes.
  convert "$work/$name.png" -filter point -resize "$large!" -strip \
    -define png:exclude-chunks=date,time "$work/$name-4x3.png"
done
for name in "${shots[@]}"; do
  cp "$work/$name.png" "$work/$name-4x3.png" "$docs/"
  echo "screenshots: $docs/$name.png, $docs/$name-4x3.png"
done
