#!/usr/bin/env bash
# Checks the Debian package that `make deb` built: lintian finds no error (its other findings
# are shown); the package holds the program in /usr/games (and a link to it in /usr/bin, for
# the shells whose PATH has no /usr/games, root's among them), its video module, the launcher,
# the icons, the metainfo, the manual page in section 6, the bash completion, the changelog and
# a machine-readable copyright file covering the MIT code and the public-domain glyphs, and
# nothing outside /usr; and the program unpacked from it prints the package's version, plays a
# second headless and writes a video.
#
# Usage: deb_test.sh DEB_DIR   (the folder holding zept_VERSION_ARCH.deb)
set -uo pipefail

dir=${1:?usage: deb_test.sh DEB_DIR}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for tool in dpkg-deb dpkg-architecture lintian; do
  command -v "$tool" >/dev/null || {
    echo "deb_test: $tool is missing (make test-deps installs it)" >&2
    exit 1
  }
done
shopt -s nullglob
debs=("$dir"/zept_*_"$(dpkg-architecture -qDEB_HOST_ARCH)".deb)
if [[ ${#debs[@]} -ne 1 ]]; then
  echo "deb_test: want one zept_VERSION_ARCH.deb in $dir (make deb), found ${#debs[@]}" >&2
  exit 1
fi
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[[ "$(basename "$deb")" == "zept_${version}_$(dpkg-deb -f "$deb" Architecture).deb" ]] ||
  fail "$deb is not named after its version $version"

# --- lintian: no errors. ------------------------------------------------------------------
echo "deb_test: lintian $deb"
lintian --fail-on error --display-info "$deb" 2>&1 | grep -v 'running with root privileges'
[[ ${PIPESTATUS[0]} -eq 0 ]] || fail "lintian reports errors"

# --- What the package holds. ----------------------------------------------------------------
contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
for file in /usr/games/zept /usr/bin/zept /usr/share/applications/io.github.zept.zept.desktop \
  /usr/share/metainfo/io.github.zept.zept.metainfo.xml /usr/share/man/man6/zept.6.gz \
  /usr/share/icons/hicolor/scalable/apps/zept.svg /usr/share/icons/hicolor/256x256/apps/zept.png \
  /usr/share/bash-completion/completions/zept /usr/share/doc/zept/copyright \
  /usr/share/doc/zept/changelog.gz; do
  grep -qx "$file" <<<"$contents" || fail "the package has no $file"
done
stray=$(grep -v '^/usr/\|^/$' <<<"$contents")
[[ -z "$stray" ]] || fail "files outside /usr: $stray"
[[ "$(dpkg-deb -f "$deb" Section)" == games ]] || fail "the package is not in the games section"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
copyright="$work/root/usr/share/doc/zept/copyright"
head -n1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable format"
grep -q '^License: Expat$' "$copyright" || fail "the copyright file does not license the code as Expat (MIT)"
grep -q '^Files: src/console/glyphs/\*$' "$copyright" && grep -q '^License: public-domain$' "$copyright" ||
  fail "the copyright file does not cover the glyphs as public domain"
zcat "$work/root/usr/share/doc/zept/changelog.gz" | head -n1 | grep -q "^zept ($version) " ||
  fail "the changelog does not start with version $version"

# --- The program from the package. ------------------------------------------------------------
program="$work/root/usr/games/zept"
[[ $(readlink "$work/root/usr/bin/zept") == ../games/zept ]] ||
  fail "/usr/bin/zept is not a link to the program in /usr/games"
got=$("$program" --version 2>&1)
[[ "$got" == "zept $version" ]] || fail "zept --version printed '$got', the package is $version"
"$program" --headless --max-seconds 1 </dev/null >"$work/run.out" 2>&1 ||
  fail "zept --headless --max-seconds 1 failed: $(cat "$work/run.out")"
grep -q '^/usr/lib/.*/zept/zept-video\.so$' <<<"$contents" || fail "the package has no video module"
"$program" --headless --max-seconds 0.5 --video "$work/run.mp4" </dev/null >"$work/video.out" 2>&1 &&
  [[ -s "$work/run.mp4" ]] || fail "the packaged zept wrote no video: $(cat "$work/video.out")"

if [[ $failures -ne 0 ]]; then
  echo "deb_test: $failures check(s) failed" >&2
  exit 1
fi
echo "deb_test: $deb ($(stat -c %s "$deb") bytes) has no lintian errors, holds what it should and runs"
