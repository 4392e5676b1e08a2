#!/bin/sh
# Usage: chart_check.sh SOURCE_DIR WORK
# bench/chart.sh reads the tables of make bench by their header names: on a
# fixture with columns in another order, a "÷ floor" column, a new column, a
# path the run did not choose, bounds ("÷ NAME" columns, and the older
# "× arithmetic floor", "× memcpy, touched", "× reading T once"), a table of
# two modules with a literal loop each, simgroup against simscan, tables
# without speed-ups (threads, a fixed cost) and Octave tables, one with a
# point of reference, it must give exactly the bars written below, each case
# named short. With gnuplot installed it must also write a PNG.
set -eu
source=$1
work=$2
mkdir -p "$work"
fixture=$source/tests/bench/results_fixture.txt
tab=$(printf '\t')
expected=$(sed "s/ | /$tab/g" <<'BARS'
module, avx2 path | simscan 8×8 in 39×39, random | OpenCV | 4.00
module, avx2 path | simscan 8×8 in 39×39, random | literal loop | 8.00
module, avx2 path | simscan 8×8 in 39×39, random | something new | 16.00
module, avx2 path | stackrank 8×8×1000, picture blocks | literal loop | 2.50
module, avx2 path | tilemerge 256×256, 8×8, step 1 | literal grid_merge | 1.50
module, avx2 path | tileadd 256×256, 8×8, step 1 | literal position_add | 1.67
module, avx2 path | simgroup 5×5, radius 15 | simscan call, 128 windows in turn | 1.10
module, one path | tilepick 8×8 at simgroup's positions | literal loop | 0.96
called from Octave | simscan 8×8 in 39×39 (Octave) | im2col + sort | 64.00
called from Octave | tilemerge 256×256, 8×8, step 1 (Octave) | accumarray, indices made once | 5.00
called from Octave | simgroup, 1 thread (Octave) | the demo's loop: window slicing, simscan | 2.20
BARS
)
got=$(sh "$source/bench/chart.sh" --bars "$fixture")
if [ "$got" != "$expected" ]; then
  echo "bars differ; expected:"
  echo "$expected"
  echo "got:"
  echo "$got"
  exit 1
fi
echo "bars: as expected ($(echo "$got" | wc -l))"
if command -v gnuplot >/dev/null 2>&1; then
  rm -f "$work/chart.png"
  sh "$source/bench/chart.sh" "$fixture" "$work/chart.png"
  [ "$(head -c 4 "$work/chart.png" | od -An -c | tr -d ' ')" = "211PNG" ] ||
    { echo "$work/chart.png is not a PNG"; exit 1; }
else
  echo "no gnuplot: the chart itself is not drawn"
fi
