#!/bin/sh
# Usage: chart_check.sh SOURCE_DIR WORK
# bench/chart.sh reads the tables of make bench by their header names: on a
# fixture with columns in another order, a "÷ floor" column, a new column, a
# path the run did not choose, a bound ("× arithmetic floor", "× reading T
# once"), a table of two modules with a literal loop each, a table without
# speed-ups and an Octave table, it must give exactly the bars
# written below. With gnuplot installed it must also write a PNG.
set -eu
source=$1
work=$2
mkdir -p "$work"
fixture=$source/tests/bench/results_fixture.txt
tab=$(printf '\t')
expected=$(sed "s/ | /$tab/g" <<'BARS'
module, avx2 path | simscan 8×8 in 39×39: × OpenCV | 4.00
module, avx2 path | simscan 8×8 in 39×39: × literal loop | 8.00
module, avx2 path | simscan 8×8 in 39×39: × something new | 16.00
module, avx2 path | stackrank 8×8×1000: × literal loop | 2.50
module (one path) | tilestrip 256×256: × memcpy, fresh | 0.99
module, avx2 path | tilemerge and tileadd 256×256, tilemerge: × literal grid_merge | 1.50
module, avx2 path | tilemerge and tileadd 256×256, tileadd: × literal position_add | 1.67
called from Octave | simscan 8×8 in 39×39, N2 = 16, from Octave: × im2col + sort | 64.00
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
