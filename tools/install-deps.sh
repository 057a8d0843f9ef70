#!/usr/bin/env bash
# Installs the Debian packages that building zept needs; with --fonts also the console fonts
# that `make fonts` converts into the tree's glyph tables, and with --test everything the tests
# use (the fonts included: a test checks the glyph tables against them). --web installs what the
# browser build and its tests need instead: emscripten, a C++ compiler and libpng for the page's
# icons, the three browser engines and npm for the test drivers.
# Only missing packages are installed; nothing is asked (non-interactive).
set -euo pipefail

packages=(cmake make g++ pkg-config zlib1g-dev libpng-dev libsdl2-dev libchafa-dev libncurses-dev
          libinih-dev
          # --video: FFmpeg's libraries
          libavformat-dev libavcodec-dev libswscale-dev)
case "${1:-}" in
  "" | --test) ;;
  --fonts) packages+=(console-setup-linux) ;;
  --web)
    # The page's tests play it in three engines: Chromium's headless shell (and the full
    # browser, which the benchmark measures too), Firefox and WebKitGTK (its WebDriver and
    # MiniBrowser, on an Xvfb display); gzip compresses the site's files.
    packages=(cmake make emscripten nodejs gzip chromium chromium-headless-shell firefox-esr
              webkit2gtk-driver libwebkit2gtk-4.1-0 xvfb
              # the page's icons are drawn during the build by a tool built for this machine
              g++ libpng-dev)
    # Debian's nodejs comes without npm; a Node.js from elsewhere may bring its own npm and
    # conflict with Debian's package.
    command -v npm >/dev/null || packages+=(npm)
    ;;
  *)
    echo "usage: install-deps.sh [--fonts | --test | --web]" >&2
    exit 2
    ;;
esac
if [[ "${1:-}" == "--test" ]]; then
  packages+=(console-setup-linux)
  # the Debian package's build (make deb) and its check with lintian
  packages+=(build-essential dpkg-dev debhelper fakeroot lintian)
  # the install check's validators of the launcher, the metainfo and the manual page
  packages+=(desktop-file-utils appstream man-db groff-base)
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xdotool openbox
             imagemagick xauth python3 x11-xserver-utils
             # the terminal front end's tests play in tmux and measure its output through script
             tmux bsdutils
             # the video tests read the files back with ffprobe
             ffmpeg
             # the long script's benchmark takes its peak memory from GNU time
             time
             # fuzzing and the reproducibility builds need a clang that knows std::source_location,
             # and so does clang-tidy (make tidy)
             clang-16 libclang-rt-16-dev clang-tidy-16 valgrind)
fi

# Elsewhere than on Debian (no dpkg-query or apt-get) nothing is installed: the build names
# what it cannot find, and the README lists the packages by their names on other systems.
if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
  echo "install-deps: no apt-get here, so nothing is installed; zept needs (by their Debian" \
    "names): ${packages[*]}" >&2
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
