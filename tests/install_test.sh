#!/usr/bin/env bash
# End-to-end check of the install: installs the current build (component zept, so the build's
# own install_manifest.txt is left alone) into scratch trees with DESTDIR, under two prefixes,
# and checks the layout; validates the launcher, the metainfo and the manual page with the
# tools a distribution checks them with; starts the game from the launcher's Exec line under
# Xvfb and ends it with F2; and uninstalls, which must remove every installed file and nothing
# else.
#
# Usage: install_test.sh BUILD_DIR
set -uo pipefail

build=${1:?usage: install_test.sh BUILD_DIR}
appId=io.github.zept.zept
iconSizes=(16 24 32 48 64 128 256)
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# check DESCRIPTION COMMAND...: runs the command, counts a failure when it fails.
check() {
  local what=$1
  shift
  local output
  if ! output=$("$@" 2>&1); then
    fail "$what"
    [[ -n "$output" ]] && printf '%s\n' "$output" >&2
  fi
}

for tool in desktop-file-validate appstreamcli man groff lexgrog Xvfb xdotool; do
  command -v "$tool" >/dev/null || {
    echo "install_test: $tool is missing (make test-deps installs it)" >&2
    exit 1
  }
done
[[ -x "$build/zept" && -f "$build/icons/hicolor/256x256/apps/zept.png" ]] || {
  echo "install_test: build $build first (the zept and zept_icons targets)" >&2
  exit 1
}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

installedFiles() {  # the files an install puts under PREFIX, relative to it
  echo bin/zept
  echo "$libdir/zept/zept-video.so"
  echo "share/applications/$appId.desktop"
  echo "share/metainfo/$appId.metainfo.xml"
  echo share/man/man6/zept.6
  echo share/icons/hicolor/scalable/apps/zept.svg
  for size in "${iconSizes[@]}"; do echo "share/icons/hicolor/${size}x${size}/apps/zept.png"; done
}

# pngSize FILE: "WIDTHxHEIGHT" from the PNG's header, or nothing when it is not a PNG.
pngSize() {
  local signature
  signature=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
  [[ "$signature" == 89504e470d0a1a0a ]] || return 1
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4}')
  echo "${w}x${h}"
}

# desktopKey FILE KEY: the value of KEY in the [Desktop Entry] group.
desktopKey() {
  awk -v key="$2" -F= '/^\[/ { inEntry = ($0 == "[Desktop Entry]") }
    inEntry && $1 == key { sub(/^[^=]*=/, ""); print; exit }' "$1"
}

# --- Install under two prefixes; the layout is the same below each. ---------------------
install_into() {  # DESTDIR PREFIX
  DESTDIR="$1" cmake --install "$build" --prefix "$2" --component zept >"$work/install.log" 2>&1
}
# /usr last: the manifest that the uninstall below reads is the last install's.
for prefix in /opt/zept /usr; do
  dest="$work/dest${prefix//\//_}"
  check "cmake --install with DESTDIR=$dest and prefix $prefix" install_into "$dest" "$prefix"
  while read -r file; do
    [[ -f "$dest$prefix/$file" ]] || fail "prefix $prefix: $file was not installed"
  done < <(installedFiles)
  stray=$(cd "$dest" && find . -type f | sed 's|^\./||' | grep -v "^${prefix#/}/" || true)
  [[ -z "$stray" ]] || fail "prefix $prefix: files outside the prefix: $stray"
done
dest="$work/dest_usr"
root="$dest/usr"

# --- The program. -------------------------------------------------------------------------
[[ -x "$root/bin/zept" ]] || fail "bin/zept is not executable"
version=$("$root/bin/zept" --version 2>&1) || fail "installed zept --version failed: $version"
version=${version#zept }
# The video encoder is a module the installed program finds relative to itself, wherever the
# install put both.
"$root/bin/zept" --headless --max-seconds 0.5 --video "$work/installed.mp4" </dev/null \
  >"$work/video.log" 2>&1 && [[ -s "$work/installed.mp4" ]] ||
  fail "the installed zept wrote no video: $(cat "$work/video.log")"

# --- Icons: the sizes their folders promise, and an SVG. ----------------------------------
for size in "${iconSizes[@]}"; do
  got=$(pngSize "$root/share/icons/hicolor/${size}x${size}/apps/zept.png")
  [[ "$got" == "${size}x${size}" ]] || fail "${size}x${size} icon is '${got:-not a PNG}'"
done
grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$root/share/icons/hicolor/scalable/apps/zept.svg" ||
  fail "the scalable icon is not an SVG"

# --- Launcher. ----------------------------------------------------------------------------
desktop="$root/share/applications/$appId.desktop"
check "desktop-file-validate accepts the launcher" desktop-file-validate "$desktop"
[[ $(desktopKey "$desktop" Type) == Application ]] || fail "launcher Type is not Application"
[[ $(desktopKey "$desktop" Exec) == zept ]] || fail "launcher Exec is not 'zept'"
[[ $(desktopKey "$desktop" Icon) == zept ]] || fail "launcher Icon is not 'zept'"
[[ ";$(desktopKey "$desktop" Categories)" == *";Game;"* ]] || fail "launcher is not in Game"

# --- Metainfo: valid, and naming what was installed. --------------------------------------
metainfo="$root/share/metainfo/$appId.metainfo.xml"
check "appstreamcli validate accepts the metainfo" appstreamcli validate --no-net --pedantic \
  "$metainfo"
grep -q "<id>$appId</id>" "$metainfo" || fail "metainfo id is not $appId"
grep -q "<launchable type=\"desktop-id\">$appId.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not launch $appId.desktop"
grep -q '<icon type="stock">zept</icon>' "$metainfo" || fail "metainfo icon is not zept"
grep -q "<binary>zept</binary>" "$metainfo" || fail "metainfo does not provide the binary zept"
grep -q "<project_license>MIT AND LicenseRef-public-domain</project_license>" "$metainfo" ||
  fail "metainfo does not state the licence of the code (MIT) and of the glyphs (public domain)"
grep -q "<release version=\"$version\"" "$metainfo" ||
  fail "metainfo has no release $version (the version zept prints)"

# --- Manual page: clean for groff and man, a whatis entry, every option of --help. --------
manual="$root/share/man/man6/zept.6"
check "groff -man -ww finds nothing to warn about" bash -c \
  "out=\$(groff -man -ww -z '$manual' 2>&1) && [[ -z \"\$out\" ]] || { echo \"\$out\"; exit 1; }"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$manual" >"$work/manual.txt" \
  2>"$work/manual.err" || fail "man -l cannot show the page"
[[ ! -s "$work/manual.err" ]] || fail "man --warnings: $(cat "$work/manual.err")"
check "lexgrog reads the NAME line" lexgrog "$manual"
grep -q "zept $version" "$work/manual.txt" || fail "the manual does not name version $version"
# Options as --help lists them, each as it appears at the start of its line.
options=$("$root/bin/zept" --help | grep -oE '^  --[a-z-]+' | tr -d ' ')
[[ -n "$options" ]] || fail "no options found in zept --help"
for option in $options; do
  grep -qE "^ {7}$option( |\$)" "$work/manual.txt" || fail "the manual does not describe $option"
done
for section in OPTIONS KEYS SCRIPTS SCREENSHOTS FILES "EXIT STATUS"; do
  grep -qx "$section" "$work/manual.txt" || fail "the manual has no $section section"
done

# --- The launcher's Exec line starts the game in a window. --------------------------------
startXvfb() {  # sets `display`
  local fifo="$work/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  pids+=($!)
  local number=""
  read -r -t 20 number <"$fifo"
  display=":$number"
  [[ -n "$number" ]]
}
if startXvfb; then
  # The Exec line with the field codes dropped, run as a desktop would, from the home folder.
  read -ra command <<<"$(desktopKey "$desktop" Exec | sed -E 's/%[a-zA-Z]//g')"
  (cd "$work" && env DISPLAY="$display" PATH="$root/bin:$PATH" SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS=detect_leaks=0 timeout 60 "${command[@]}" </dev/null \
    >"$work/game.out" 2>&1) &
  game=$!
  pids+=("$game")
  # The window carries the class the launcher's StartupWMClass names.
  class=$(desktopKey "$desktop" StartupWMClass)
  window=$(DISPLAY="$display" timeout 30 xdotool search --sync --class "^${class:-zept}\$" |
    head -n1)
  if [[ -z "$window" ]]; then
    fail "no window of class '${class:-zept}' appeared: $(cat "$work/game.out")"
  else
    DISPLAY="$display" xdotool windowfocus --sync "$window" key --window "$window" F2
  fi
  wait "$game"
  status=$?
  [[ $status -eq 0 ]] || fail "the game from the launcher ended with status $status: $(cat "$work/game.out")"
else
  fail "Xvfb did not start"
fi

# --- Uninstall removes every installed file and nothing else. -----------------------------
echo keep >"$root/share/applications/other.desktop"
mkdir -p "$root/share/icons/hicolor/48x48/apps" && echo keep >"$root/share/icons/hicolor/48x48/apps/other.png"
if DESTDIR="$dest" cmake -DMANIFEST="$build/install_manifest_zept.txt" \
  -P "$build/zept_uninstall.cmake" >"$work/uninstall.log" 2>&1; then
  while read -r file; do
    [[ ! -e "$root/$file" ]] || fail "uninstall left $file"
  done < <(installedFiles)
  [[ -f "$root/share/applications/other.desktop" && -f "$root/share/icons/hicolor/48x48/apps/other.png" ]] ||
    fail "uninstall removed files it had not installed"
else
  fail "uninstall failed: $(cat "$work/uninstall.log")"
fi

if [[ $failures -ne 0 ]]; then
  echo "install_test: $failures check(s) failed" >&2
  exit 1
fi
echo "install_test: the install lays out, validates, launches and uninstalls"
