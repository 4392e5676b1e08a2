#!/bin/sh
# Usage: bench/chart.sh RESULTS OUT.png
#        bench/chart.sh --bars RESULTS    (what would be drawn, one bar a line)
# Draws the speed-ups in RESULTS (what make bench prints) as one chart, with
# gnuplot: a bar per module path and comparison, on a log scale where 1 is
# as fast as the other contender and a bar to the right is faster.
#
# Tables are read by their header names, so new columns, rows and tables do
# not disturb it:
# - a column "× NAME": the speed-up of each row over NAME; the rows whose
#   name starts with "module", or is a module's with its path ("tileadd
#   (avx2)", in tables of several modules, each drawn against its own
#   literal loop only), are drawn, of the code path the run chose ("path
#   NAME" before the first table; "module (NAME)"), or all of them when the
#   results do not say. A NAME with "floor" or "reading T" is a bound, not
#   another way, and left out;
# - a column "time ÷ NAME's" (the Octave tables): each row's time over
#   NAME's, that is NAME's speed-up over the row; every other row is drawn.
# Other columns (times, "÷ floor") and tables without such a column (the
# fixed costs) are left out. The title names the processor when the results
# do ("processor: ...").
set -eu
[ $# -eq 2 ] || { echo "usage: $0 RESULTS OUT.png | --bars RESULTS" >&2; exit 2; }
export LC_ALL=C.UTF-8

# The code path the run chose, from the lines before the first table.
chosen_path() {
  awk '/^\|/ { exit } match($0, /path [A-Za-z0-9_]+/) { print substr($0, RSTART + 5, RLENGTH - 5); exit }' "$1"
}

# bars RESULTS: one line per bar, tab-separated: its series (the path: one
# colour each), its label, the speed-up.
bars() {
  awk -F'|' -v chosen="$(chosen_path "$1")" '
  function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
  # "module", "module (PATH)", or a module named with its path, "NAME (PATH)".
  BEGIN { kernel["tilemerge"] = "grid_merge"; kernel["tileadd"] = "position_add" }
  function module_row(name) {
    return name ~ /^module/ || name ~ /^(tilemerge|tileadd) \((avx2|plain)\)$/
  }
  # The cells of a table line, without the empty ones past its bars.
  function cells(line, out,    n, k, parts) {
    n = split(line, parts, "|")
    for (k = 2; k < n; ++k) out[k - 1] = trim(parts[k])
    return n - 2
  }
  /^\|/ && !in_table && !header {
    header = 1
    columns = cells($0, head)
    next
  }
  header && /^\|[-:| ]+\|$/ {
    header = 0
    in_table = 1
    octave_table = 0
    for (k = 2; k <= columns; ++k)
      if (head[k] ~ /^time ÷ /) octave_table = 1
    next
  }
  header { header = 0 }
  in_table && /^\|/ {
    count = cells($0, row)
    for (k = 2; k <= columns && k <= count; ++k) {
      if (row[k] == "") continue
      if (head[k] ~ /^× / && head[k] !~ /floor|reading T/ && module_row(row[1])) {
        path = row[1]
        sub(/^[a-z]+ *\(?/, "", path)
        sub(/\)$/, "", path)
        if (path != "" && chosen != "" && path != chosen) continue
        series = path == "" ? "module (one path)" : "module, " path " path"
        # A table of several modules names each row by its module, and
        # holds the literal loop of each: a row is drawn against its own.
        module = row[1]
        sub(/ .*/, "", module)
        if (module != "module" && head[k] ~ /^× literal / && head[k] != "× literal " kernel[module]) continue
        what = module == "module" ? head[1] : head[1] ", " module
        printf "%s\t%s: %s\t%s\n", series, what, head[k], row[k]
      } else if (head[k] ~ /^time ÷ /) {
        name = head[k]
        sub(/^time ÷ /, "", name)
        sub(/'"'"'s$/, "", name)
        if (row[1] == name) continue
        printf "called from Octave\t%s, from Octave: × %s\t%s\n", head[1], row[1], row[k]
      }
    }
    next
  }
  in_table { in_table = 0 }
' "$1"
}

if [ "$1" = --bars ]; then
  bars "$2"
  exit 0
fi
results=$1
out=$2
if ! command -v gnuplot >/dev/null 2>&1; then
  echo "bench chart: no gnuplot (Debian: gnuplot-nox), so no $out"
  exit 0
fi
data=$(mktemp)
trap 'rm -f "$data" "$data.gp"' EXIT
bars "$results" > "$data"

if [ ! -s "$data" ]; then
  echo "bench chart: no speed-up columns in $results, so no $out"
  exit 0
fi

# The axis: whole powers of ten around every bar and 1.
range=$(awk -F'\t' 'BEGIN { lo = 1; hi = 1 }
  { if ($3 < lo) lo = $3; if ($3 > hi) hi = $3 }
  END { printf "%g:%g", 10 ^ (int(log(lo) / log(10) + 100) - 100), 10 * 10 ^ (-int(-log(hi) / log(10) - 1e-9 + 100) + 100) }' "$data")
chosen=$(chosen_path "$results")
processor=$(sed -n 's/^processor: \([^;]*\).*/\1/p' "$results" | head -n 1)
title="patchmex: how many times faster each module is than another way (medians of one run)"
[ -z "$chosen" ] || title="$title\\n${processor:+$processor, }code path $chosen"
bars=$(wc -l < "$data")
height=$((bars * 17 + 220))
# The series in order of appearance, one colour each.
series=$(cut -f1 "$data" | awk '!seen[$0]++')

{
  echo "set terminal pngcairo size 1600,$height font 'DejaVu Sans,9' noenhanced"
  echo "set output '$out'"
  echo "set datafile separator '\t'"
  # Centred on the picture, not on the plot beside the long labels.
  printf 'set label 1 "%s" at screen 0.5, screen 1 offset 0, -1.2 center\n' "$title"
  echo "set tmargin 4"
  echo "set logscale x 10"
  echo "set xrange [$range]"
  echo "set format x '%g×'"
  echo "set grid xtics"
  echo "set xlabel 'times as fast as the other way (log scale; left of 1: slower)'"
  echo "set yrange [$bars:-1]"
  echo "set ytics scale 0"
  echo "set key outside bottom center horizontal samplen 2 reverse Left"
  echo "set arrow from 1, graph 0 to 1, graph 1 nohead lw 1.5 lc rgb 'black'"
  echo "set style fill solid 0.8 noborder"
  # Bars from 1 to the speed-up, each on its data line's row; the labels from
  # a plot of every line that draws nothing.
  echo "lo(v) = v < 1 ? v : 1"
  echo "hi(v) = v < 1 ? 1 : v"
  printf "plot '%s' using (1):0:ytic(2) with points pointsize 0 notitle" "$data"
  k=1
  for s in $(echo "$series" | tr ' ' '\001'); do
    s=$(echo "$s" | tr '\001' ' ')
    printf ", '' using (strcol(1) eq '%s' ? \$3 : NaN):0:(lo(\$3)):(hi(\$3)):(\$0 - 0.4):(\$0 + 0.4)" "$s"
    printf " with boxxyerror lc %d title '%s'" $k "$s"
    k=$((k + 1))
  done
  # Each value beside its bar's free end.
  printf ", '' using (\$3 < 1 ? \$3 / 1.05 : NaN):0:(sprintf('%%.2f', \$3)) with labels right notitle"
  printf ", '' using (\$3 < 1 ? NaN : \$3 * 1.05):0:(sprintf('%%.2f', \$3)) with labels left notitle"
  echo
} > "$data.gp"
gnuplot "$data.gp"
echo "bench chart: $out ($bars bars)"
