#!/bin/sh
# Usage: bench/run.sh BUILD [PIN...]
# Runs the benchmarks of BUILD (BUILD/bench/patchmex_bench, then, when Octave
# and BUILD/octave are there, bench/octave_bench.m and the denoisers of
# bench/peers.py), each under PIN (e.g. taskset -c 13) when given; the cases
# on all processors (simgroup's threads) run after them, never pinned. What
# they print is shown as it comes and kept in BUILD/bench/results.txt;
# bench/chart.sh then draws its speed-ups into BUILD/bench/speedups.png.
set -eu
build=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
results=$build/bench/results.txt
status=$(mktemp)
trap 'rm -f "$status"' EXIT
: > "$results"

# Appends what a command prints to the results; fails as the command does.
run() {
  { "$@" && echo 0 > "$status" || echo $? > "$status"; } | tee -a "$results"
  return "$(cat "$status")"
}

run "$@" "$build/bench/patchmex_bench" -threads
run "$build/bench/patchmex_bench" threads
if command -v octave-cli >/dev/null && [ -f "$build/octave/simscan.mex" ]; then
  run "$@" octave-cli --norc --no-history --quiet --path "$build/octave" --path "$here" \
    --eval octave_bench
  run octave-cli --norc --no-history --quiet --path "$build/octave" --path "$here" \
    --eval "octave_bench('threads')"
fi
# Other denoisers on the demo's exact noisy image beside both of ours, on
# the same cores: the demo exports the image and times its methods, then
# Debian's python3 runs OpenCV's and scikit-image's.
python=/usr/bin/python3
if [ -f "$build/octave/simscan.mex" ] && command -v octave-cli >/dev/null &&
  "$python" -c 'import cv2, skimage' 2>/dev/null; then
  DEMO_COMPARE= DEMO_EXPORT=$build/bench/denoisers "$@" sh "$here/../demo/run.sh" "$build" >/dev/null
  run "$@" "$python" "$here/peers.py" "$build/bench/denoisers"
else
  echo "denoisers left out: they need Octave and Debian's python3-opencv and python3-skimage" | tee -a "$results"
fi
echo "results: $results"
sh "$here/chart.sh" "$results" "$build/bench/speedups.png"
