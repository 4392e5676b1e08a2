#!/bin/sh
# Installs the Debian packages the build, the tests and the demo need, when
# they are missing. Usage: install-deps.sh [extra packages...]
set -eu
packages="cmake g++ make binutils libgtest-dev valgrind octave liboctave-dev octave-image clang libclang-rt-14-dev $*"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
