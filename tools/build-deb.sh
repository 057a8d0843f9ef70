#!/usr/bin/env bash
# Builds the Debian package of zept with Debian's own tools (dpkg-buildpackage and debhelper,
# unsigned, binary only) from a copy of the source tree in OUT_DIR, so that the package and the
# files dpkg-buildpackage writes beside the tree land in OUT_DIR: zept_VERSION_ARCH.deb with
# its debug symbols package, .buildinfo and .changes. The copy's debian/changelog is written
# from debian/changelog.in with the project's version and release date; the copy is removed
# once the package is built (and kept after a failure, to look into).
#
# Usage: build-deb.sh SOURCE_DIR OUT_DIR VERSION RELEASE_DATE   (the date as YYYY-MM-DD)
set -euo pipefail

if [[ $# -ne 4 ]]; then
  echo "usage: build-deb.sh SOURCE_DIR OUT_DIR VERSION RELEASE_DATE" >&2
  exit 2
fi
source=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
version=$3
release=$4
fail() {
  echo "build-deb: $*" >&2
  exit 1
}
[[ "$version" =~ ^[0-9][0-9A-Za-z.+~]*$ ]] || fail "'$version' is not a Debian version"
[[ "$release" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || fail "'$release' is not a date (YYYY-MM-DD)"
for tool in dpkg-buildpackage dpkg-architecture dh tar; do
  command -v "$tool" >/dev/null || fail "$tool is missing (make test-deps installs it)"
done
changed=$(LC_ALL=C date -u -R -d "$release 12:00:00") || fail "cannot read the date $release"

copy="$out/zept-$version"
rm -rf "$copy" "$out"/zept_* "$out"/zept-dbgsym_*
mkdir -p "$copy"
# The tree's files: in a git checkout those it tracks and the new ones it does not ignore (as
# they stand in the working tree); elsewhere everything but the build folders.
if [[ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" == "$source" ]]; then
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [[ -e "$file" ]] && printf '%s\0' "$file"; done |
    tar --null -T - -cf -) | tar -xf - -C "$copy"
else
  tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$copy"
fi
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$changed/" "$copy/debian/changelog.in" \
  >"$copy/debian/changelog"
rm "$copy/debian/changelog.in"

(cd "$copy" && dpkg-buildpackage -us -uc -b -j"${JOBS:-$(nproc)}")
deb="$out/zept_${version}_$(dpkg-architecture -qDEB_HOST_ARCH).deb"
[[ -f "$deb" ]] || fail "dpkg-buildpackage made no $deb"
rm -rf "$copy"
echo "build-deb: $deb"
