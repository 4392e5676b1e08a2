#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need, when
# they are missing. Usage: install-deps.sh [extra packages...]
set -eu
packages="cmake g++ make binutils libgtest-dev valgrind octave liboctave-dev octave-image zip $*"
# The Windows build: cross compiler, GoogleTest's sources to build for it, Wine for its tests.
packages="$packages g++-mingw-w64-x86-64 mingw-w64-tools googletest wine wine64"
# The fuzz targets: clang and its sanitizer runtimes.
packages="$packages clang libclang-rt-14-dev"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
install="apt-get install -y -q --no-install-recommends$missing"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    # Nothing to install with: say exactly what root has to run.
    echo "install-deps: missing:$missing" >&2
    echo "install-deps: not root and no sudo; as root, run:" >&2
    echo "  apt-get update && $install" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "installing:$missing"
$sudo apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive $install
