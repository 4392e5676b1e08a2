#!/bin/sh
# Usage: package.sh VERSION BUILD_DIR OUT_DIR [WINDOWS_MATLAB_DIR [AARCH64_OCTAVE_DIR [ARCH=OCTAVE_DIR...]]]
#
# Writes OUT_DIR/patchmex-VERSION-linux-x86_64.tar.gz from the install of
# BUILD_DIR (the MATLAB and the Octave folder), and, when WINDOWS_MATLAB_DIR
# exists, OUT_DIR/patchmex-VERSION-windows-x86_64.zip holding its modules
# (NAME.mexw64) and .m files as matlab/, and when AARCH64_OCTAVE_DIR exists,
# OUT_DIR/patchmex-VERSION-linux-aarch64.tar.gz holding its modules
# (NAME.mex), bridge and .m files as octave/. Each archive has one top folder
# with README.txt and LICENSE.
#
# For each ARCH=OCTAVE_DIR whose folder exists, an Octave package
# OUT_DIR/patchmex-VERSION-octave-linux-ARCH.tar.gz (pkg install): DESCRIPTION
# (from package/DESCRIPTION.in), COPYING, INDEX, and in inst/ the folder's
# modules (NAME.mex, whichever it holds), their help files, Contents.m,
# patchmex.m, patchmex_selftest.m and the bridge.
#
# The same inputs give the same bytes: every file dated SOURCE_DATE_EPOCH
# (default: the time of the last commit), permissions normalised, entries
# sorted by name, owner 0:0, no name or time in the gzip header, no extra
# fields (uid, Unix times) in the zip.
set -eu
[ $# -ge 3 ] || {
  echo "usage: $0 VERSION BUILD_DIR OUT_DIR [WINDOWS_MATLAB_DIR [AARCH64_OCTAVE_DIR [ARCH=OCTAVE_DIR...]]]" >&2
  exit 2
}
version=$1
build=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)
windows=${4:-}
aarch64=${5:-}
shift 3
[ $# -eq 0 ] || shift
[ $# -eq 0 ] || shift
source=$(cd "$(dirname "$0")/.." && pwd)
# 2026-01-01 00:00 UTC when there is no git history to date the sources.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct 2>/dev/null || echo 1767225600)}
export LC_ALL=C TZ=UTC

stage=$(mktemp -d "$out/stage.XXXXXX")
trap 'rm -rf "$stage"' EXIT

# Every entry of the staged top folder NAME dated and its permissions
# normalised (directories and executables 755, the rest 644).
normalise() {
  chmod -R u=rwX,go=rX "$stage/$1"
  find "$stage/$1" -exec touch -h -d "@$epoch" {} +
}

# Top folder NAME with README.txt for PLATFORM (linux or windows) and LICENSE,
# normalised. The README keeps the lines tagged [PLATFORM], untagged, and
# those without a tag.
finish() {
  sed -e "s/^\[$2\] \{0,1\}//" -e '/^\[[a-z0-9]*\]/d' "$build/package/README.txt" \
    > "$stage/$1/README.txt"
  cp "$source/LICENSE" "$stage/$1/LICENSE"
  normalise "$1"
}

# OUT_DIR/NAME.tar.gz from the staged top folder NAME.
targz() {
  tar -C "$stage" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
    --mtime="@$epoch" -cf - "$1" | gzip -n -9 > "$stage/$1.tar.gz"
  mv "$stage/$1.tar.gz" "$out/"
  echo "$out/$1.tar.gz"
}

linux=patchmex-$version-linux-x86_64
cmake --install "$build" --prefix "$stage/$linux" >/dev/null
finish "$linux" linux
targz "$linux"

if [ -n "$windows" ] && [ -d "$windows" ]; then
  win=patchmex-$version-windows-x86_64
  for file in Contents.m patchmex.m patchmex_selftest.m; do
    [ -f "$windows/$file" ] || { echo "$windows has no $file" >&2; exit 1; }
  done
  # The modules and the .m files only, not what else a build tree holds.
  mkdir -p "$stage/$win/matlab"
  cp "$windows"/*.mexw64 "$windows"/*.m "$stage/$win/matlab/"
  finish "$win" windows
  # Files only, in name order; times as UTC, since zip stores local time.
  (cd "$stage" && find "$win" -type f | sort | zip -X -D -q -9 "$stage/$win.zip" -@)
  mv "$stage/$win.zip" "$out/"
  echo "$out/$win.zip"
else
  echo "no Windows folder${windows:+ at $windows}: no Windows archive"
fi

if [ -n "$aarch64" ] && [ -d "$aarch64" ]; then
  arm=patchmex-$version-linux-aarch64
  # The same self-test as the other archives: the same functions.
  cmp -s "$aarch64/patchmex_selftest.m" "$build/package/patchmex_selftest.m" ||
    { echo "$aarch64/patchmex_selftest.m is not this build's self-test" >&2; exit 1; }
  [ -f "$aarch64/Contents.m" ] && [ -f "$aarch64/patchmex.m" ] && [ -f "$aarch64/libmx.so" ] &&
    [ -f "$aarch64/libmex.so" ] ||
    { echo "$aarch64 lacks Contents.m, patchmex.m or the bridge" >&2; exit 1; }
  mkdir -p "$stage/$arm/octave"
  cp "$aarch64"/*.mex "$aarch64"/*.so "$aarch64"/*.m "$stage/$arm/octave/"
  finish "$arm" aarch64
  targz "$arm"
else
  echo "no ARM64 Octave folder${aarch64:+ at $aarch64}: no ARM64 archive"
fi

# octave_package ARCH FOLDER: Octave's package layout, the functions and the
# bridge in inst/, installed by pkg as they are (nothing to compile).
octave_package() {
  pkg=patchmex-$version-octave-linux-$1
  mkdir -p "$stage/$pkg/inst"
  modules=$(cd "$2" && ls -- *.mex 2>/dev/null | sed 's/\.mex$//')
  [ -n "$modules" ] || { echo "$2 holds no NAME.mex" >&2; exit 1; }
  for file in $(echo "$modules" | sed 's/$/.m/') Contents.m patchmex.m patchmex_selftest.m \
    libmx.so libmex.so; do
    [ -f "$2/$file" ] || { echo "$2 has no $file" >&2; exit 1; }
  done
  cp "$2"/*.mex "$2"/*.m "$2"/libmx.so "$2"/libmex.so "$stage/$pkg/inst/"
  functions=$(echo $modules | sed 's/ /, /g')
  sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -u -d "@$epoch" +%Y-%m-%d)/" \
    -e "s/@ARCH@/$1/" -e "s/@FUNCTIONS@/$functions/" \
    "$source/package/DESCRIPTION.in" > "$stage/$pkg/DESCRIPTION"
  {
    echo "patchmex >> Patch-based processing of 2-D and 3-D arrays"
    echo "Functions"
    echo " $(echo $modules)"
    echo "Checking the installation"
    echo " patchmex_selftest"
  } > "$stage/$pkg/INDEX"
  cp "$source/LICENSE" "$stage/$pkg/COPYING"
  normalise "$pkg"
  targz "$pkg"
}

for entry in "$@"; do
  arch=${entry%%=*}
  folder=${entry#*=}
  if [ -d "$folder" ]; then
    octave_package "$arch" "$(cd "$folder" && pwd)"
  else
    echo "no Octave folder at $folder: no Octave package for $arch"
  fi
done
