#!/bin/sh
# Installs the Debian packages that a job needs, when they are missing.
# Usage: install-deps.sh JOB...         install what JOB needs (as root or with sudo)
#        install-deps.sh --list JOB...  print those packages, one a line
# JOB: demo, test, package, bench, format (the make targets of those names).
# Not root and no sudo that works without a prompt: prints the exact command
# for root to run, and fails.
set -eu

usage() {
  echo "usage: install-deps.sh [--list] JOB...  (JOB: demo test package bench format)" >&2
  exit 2
}

# Configure and compile.
build="cmake g++ make"
# The Octave bridge and folder.
octave="octave liboctave-dev"
# The Windows modules, cross-built with mingw-w64.
windows="g++-mingw-w64-x86-64"
# What draws the benchmarks' chart (bench/chart.sh).
chart="gnuplot-nox"
# Debian's threaded OpenBLAS: Octave then runs on it instead of the
# reference BLAS that octave pulls in.
blas="libopenblas0-pthread"
# The other denoisers the benchmarks race (bench/peers.py): OpenCV's and
# scikit-image's, from Python.
peers="python3-opencv python3-skimage"

# job_packages JOB: the packages JOB needs.
job_packages() {
  case $1 in
    demo) echo "$build $octave $blas" ;;
    # The C++ tests, valgrind, the Octave tests against im2col, the archives;
    # the Windows tests: GoogleTest's sources built for Windows, Wine to run
    # them; the fuzz tree: clang and its sanitizer runtimes; the ARM64 cross
    # build and its tests under emulation, debootstrap for the ARM64 Octave
    # they run in; unzip follows the archives' install steps as written.
    test)
      echo "$build binutils libgtest-dev valgrind $octave octave-image zip unzip" \
        "$windows googletest wine wine64" \
        "clang libclang-rt-14-dev" \
        "g++-aarch64-linux-gnu qemu-user debootstrap"
      ;;
    # make package builds the Windows modules too, for the zip.
    package) echo "$build $octave zip $windows" ;;
    # OpenCV as a contender; the Octave benchmarks against im2col; the
    # demo's BLAS and the denoisers it races.
    bench) echo "$build libopencv-dev $octave $blas octave-image $chart $peers" ;;
    format) echo "clang-format" ;;
    *)
      echo "install-deps: unknown job '$1'" >&2
      usage
      ;;
  esac
}

list=""
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi
[ $# -gt 0 ] || usage
jobs="$*"
packages=""
for job in "$@"; do
  packages="$packages $(job_packages "$job")"
done
if [ -n "$list" ]; then
  printf '%s\n' $packages | awk '!seen[$0]++'
  exit 0
fi

missing=""
for p in $(printf '%s\n' $packages | awk '!seen[$0]++'); do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
install="apt-get install -y -q --no-install-recommends$missing"

# cannot_install WHY [HINT]: say exactly what root has to run, and fail.
cannot_install() {
  echo "install-deps: missing:$missing" >&2
  echo "install-deps: $1; as root, run:" >&2
  echo "  apt-get update && $install" >&2
  [ -z "${2:-}" ] || echo "install-deps: $2" >&2
  exit 1
}

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 || cannot_install "not root and no sudo"
  # A sudo that would ask for a password, or refuse: no prompt in the
  # middle of a build, the same command for root instead.
  sudo -n true >/dev/null 2>&1 ||
    cannot_install "not root, and sudo would ask for a password or refuse (sudo -n true failed)" \
      "or, if sudo takes your password: sudo $0 $jobs"
  sudo="sudo"
fi
echo "installing:$missing"
$sudo apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive $install
