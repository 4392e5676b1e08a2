#!/bin/sh
# Runs the denoising demo in Octave on the modules of a build.
# Usage: demo/run.sh [BUILD [IMAGE [OUT]]]
#   BUILD  build folder holding octave/ (default: build)
#   IMAGE  any image Octave's imread reads, spaces in its path allowed
#          (default: camera.png of Debian's python3-skimage, fetched once
#          into BUILD/demo/cache)
#   OUT    where to write clean | noisy | denoised side by side (default:
#          BUILD/demo/NAME-denoised.png, NAME the image's file name without
#          its extension)
# With the default picture it also writes BUILD/demo/camera-detail.png, the
# three cut to the photographer's head and camera at full resolution: the
# README's picture (docs/demo.png).
# DEMO_COMPARE=1 in the environment also runs the one-pass method on the same
# noisy image and prints its time against the default's.
set -eu

build=${1:-build}
image=${2:-}
out=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

# What is really missing when the build has no Octave folder.
missing_octave() {
  if ! command -v octave-cli >/dev/null 2>&1; then
    echo "Octave is not installed (Debian: octave liboctave-dev; tools/install-deps.sh installs them)"
  elif grep -q '^PATCHMEX_OCTAVE:BOOL=OFF$' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "$build was configured with -DPATCHMEX_OCTAVE=OFF; make demo configures it with ON"
  elif ! command -v mkoctfile >/dev/null 2>&1; then
    echo "Octave's headers are missing (Debian: liboctave-dev), so the build has no Octave folder"
  elif [ ! -f "$build/CMakeCache.txt" ]; then
    echo "$build is not configured yet: run make demo"
  else
    echo "$build/octave/simscan.mex is not built yet: run make demo"
  fi
}

if [ ! -f "$build/octave/simscan.mex" ]; then
  echo "demo: $(missing_octave)" >&2
  exit 1
fi
octave_dir=$(cd "$build/octave" && pwd)

# The camera picture ships inside the package; the package itself is only
# downloaded and unpacked, never installed.
download_package() {
  if [ "$(id -u)" -eq 0 ]; then
    # Root's apt drops to the _apt user, who cannot write into a private
    # temporary folder.
    (cd "$1" && apt-get download -q -o APT::Sandbox::User=root python3-skimage)
  else
    (cd "$1" && apt-get download -q python3-skimage)
  fi
}

fetch_camera() {
  dest=$1
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  if ! download_package "$tmp" >/dev/null 2>&1; then
    # A fresh machine may not have the package lists yet.
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -q >/dev/null
    download_package "$tmp" >/dev/null
  fi
  deb=$(ls "$tmp"/python3-skimage_*.deb)
  member=$(dpkg-deb -c "$deb" | awk '{print $NF}' | grep '/skimage/data/camera\.png$' | head -n 1)
  if [ -z "$member" ]; then
    echo "demo: no camera.png in $(basename "$deb")" >&2
    exit 1
  fi
  mkdir -p "$(dirname "$dest")"
  dpkg-deb --fsys-tarfile "$deb" | tar -xO "$member" >"$dest.part"
  mv "$dest.part" "$dest"
  echo "demo: took $member from $(basename "$deb")"
  rm -rf "$tmp"
  trap - EXIT
}

detail=""
if [ -z "$image" ]; then
  image=$build/demo/cache/camera.png
  [ -f "$image" ] || fetch_camera "$image"
  detail=$build/demo/camera-detail.png
elif [ ! -f "$image" ]; then
  echo "demo: image $image not found" >&2
  exit 1
fi

if [ -z "$out" ]; then
  name=$(basename "$image")
  out=$build/demo/${name%.*}-denoised.png
fi
mkdir -p "$(dirname "$out")"
live=""
[ -t 1 ] && live=live

# One BLAS thread unless the caller asks for more: the products of both
# methods are too small for OpenBLAS's threads, which made the transform
# method 5 % and the bayes method 25 % slower here. simgroup's threads are
# PATCHMEX_THREADS' (or one per processor).
# Transparent huge pages for malloc's large blocks: fresh arrays then fault
# in 2 MiB at a time; the transform method took 27 % less time for it on
# one thread, 45 % less on 15.
OPENBLAS_NUM_THREADS=${OPENBLAS_NUM_THREADS:-1} \
  GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1 \
  octave-cli --norc --no-history --quiet --path "$octave_dir" --path "$here" \
  "$here/denoise.m" "$image" "$out" $live ${detail:+"$detail" 41 141}
