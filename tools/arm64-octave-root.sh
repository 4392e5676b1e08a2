#!/bin/sh
# Usage: arm64-octave-root.sh DIR
# Makes DIR an unpacked ARM64 root of this machine's Debian release (12 when
# it names none) holding Octave and its image package, which
# qemu-aarch64 -L DIR runs as a real ARM64 Octave. Only debootstrap's first
# stage (download from its default mirror, unpack the base); the other
# packages are unpacked without their scripts, and the two library choices
# those scripts would make (BLAS, LAPACK) are linked by hand. Nothing runs
# under emulation and nothing of the build machine changes. DIR/.complete
# marks a finished root, which a second run keeps.
#
# Fails, saying why, when debootstrap is missing or cannot run (it needs
# root) or the download fails; the caller then leaves the Octave tests of the
# ARM64 folder out.
set -eu
dir=$1
[ -f "$dir/.complete" ] && exit 0
command -v debootstrap >/dev/null || { echo "debootstrap not installed (Debian: debootstrap)"; exit 1; }
command -v dpkg-deb >/dev/null || { echo "dpkg-deb not found"; exit 1; }
rm -rf "$dir"
mkdir -p "$dir"
log=$dir.log
release=$( (. /etc/os-release && echo "${VERSION_CODENAME:-}") 2>/dev/null || true)
if ! debootstrap --foreign --arch=arm64 --variant=minbase --include=octave,octave-image \
    "${release:-bookworm}" "$dir" >"$log" 2>&1; then
  echo "debootstrap failed (see $log):"
  tail -n 5 "$log"
  exit 1
fi
for deb in "$dir"/var/cache/apt/archives/*.deb; do dpkg-deb -x "$deb" "$dir"; done
rm -f "$dir"/var/cache/apt/archives/*.deb
lib=$dir/usr/lib/aarch64-linux-gnu
ln -sf blas/libblas.so.3 "$lib/libblas.so.3"
ln -sf lapack/liblapack.so.3 "$lib/liblapack.so.3"
[ -x "$dir/usr/bin/octave-cli" ] || { echo "$dir: no octave-cli after unpacking"; exit 1; }
touch "$dir/.complete"
echo "ARM64 Octave root ready in $dir"
