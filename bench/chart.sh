#!/bin/sh
# Usage: bench/chart.sh RESULTS OUT.png
#        bench/chart.sh --bars RESULTS    (what would be drawn, one bar a line)
# Draws the speed-ups in RESULTS (what make bench prints) as one chart, with
# gnuplot: a bar per module and other way to the same result, on a log scale
# where 1 is as fast as that way and a bar to the right is faster. Drawn
# 1600 pixels wide for the README's 800, where its letters are 13 pixels.
#
# Tables are read by their header names, so new columns, rows and tables do
# not disturb it:
# - a column "× NAME": the speed-up of each row over NAME, another way to
#   the same result (the literal loop, OpenCV, a simscan call); the rows
#   named "module", a module's name, or either with its path ("tileadd
#   (avx2)"; in tables of several modules each is drawn against its own
#   literal loop only) are drawn, of the code path the run chose ("path
#   NAME" before the first table), or all of them when the results do not
#   say. A NAME with "floor", "reading T" or "memcpy" is a bound, never
#   drawn;
# - a column "time ÷ NAME's" (the Octave tables): each row's time over
#   NAME's, that is NAME's speed-up over the row; every other row with a
#   value there is drawn (points of reference leave it empty).
# Other columns ("÷ NAME": bounds, floors, the opposite operation; times),
# and tables without such a column (fixed costs, thread counts) are left
# out. A bar's case is its table's title without the count N2, the rotation
# of inputs and what follows a colon. The title names the processor.
set -eu
[ $# -eq 2 ] || { echo "usage: $0 RESULTS OUT.png | --bars RESULTS" >&2; exit 2; }
export LC_ALL=C.UTF-8

# The code path the run chose, from the lines before the first table.
chosen_path() {
  awk '/^\|/ { exit } match($0, /path [A-Za-z0-9_]+/) { print substr($0, RSTART + 5, RLENGTH - 5); exit }' "$1"
}

# bars RESULTS: one line per bar, tab-separated: its series (one colour
# each), its case, the other way, the speed-up.
bars() {
  awk -F'|' -v chosen="$(chosen_path "$1")" '
  function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
  BEGIN {
    kernel["tilemerge"] = "grid_merge"; kernel["tileadd"] = "position_add"
    modules = "simscan|stackrank|tilestrip|vecshift|tilemerge|tileadd|simgroup|tilepick"
  }
  # "module", a module, or either with its path.
  function module_row(name) {
    return name ~ ("^(module|" modules ")( \\((avx2|plain)\\))?$")
  }
  # The case a table of title t is about, short; module m names the row of a
  # table of several.
  function case_of(t, m) {
    if (m != "" && t ~ /^[a-z]+ and [a-z]+ /) sub(/^[a-z]+ and [a-z]+/, m, t)
    sub(/: .*/, "", t)
    gsub(/, N2 = [0-9]+/, "", t)
    gsub(/, [0-9]+ distinct [a-z]+ in turn/, "", t)
    gsub(/, blocks /, ", ", t)
    return t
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
    next
  }
  header { header = 0 }
  in_table && /^\|/ {
    count = cells($0, row)
    for (k = 2; k <= columns && k <= count; ++k) {
      if (row[k] == "") continue
      if (head[k] ~ /^× / && head[k] !~ /floor|reading T|memcpy/ && module_row(row[1])) {
        path = row[1]
        sub(/^[a-z]+ *\(?/, "", path)
        sub(/\)$/, "", path)
        if (path != "" && chosen != "" && path != chosen) continue
        series = path == "" ? "module, one path" : "module, " path " path"
        # A table of several modules names each row by its module, and
        # holds the literal loop of each: a row is drawn against its own.
        module = row[1]
        sub(/ .*/, "", module)
        if (module != "module" && head[k] ~ /^× literal / && kernel[module] != "" && head[k] != "× literal " kernel[module]) continue
        way = head[k]
        sub(/^× /, "", way)
        printf "%s\t%s\t%s\t%s\n", series, case_of(head[1], module == "module" ? "" : module), way, row[k]
      } else if (head[k] ~ /^time ÷ /) {
        name = head[k]
        sub(/^time ÷ /, "", name)
        sub(/'"'"'s$/, "", name)
        if (row[1] == name) continue
        printf "called from Octave\t%s (Octave)\t%s\t%s\n", case_of(head[1], ""), row[1], row[k]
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
# Each bar's row: one apart, half a row more between cases; the case named
# at its first bar only.
bars "$results" | awk -F'\t' -v OFS='\t' '
  { if (NR > 1 && $2 == last) label = ""; else { label = $2; if (NR > 1) y += 0.5 }
    last = $2; print $1, label, $3, $4, y + 0; y += 1 }' > "$data"

if [ ! -s "$data" ]; then
  echo "bench chart: no speed-up columns in $results, so no $out"
  exit 0
fi

# The layout, in pixels of the 1600-wide picture: the cases on the left,
# as wide as the longest (about 14 pixels a letter at this font); the axis
# from 0.5 (or below the slowest bar) to where the longest label past its
# bar still fits.
layout=$(awk -F'\t' '
  function letters(s) { gsub(/[\200-\277]/, "", s); return length(s) }
  { n++; v[n] = $4; text[n] = letters(sprintf("%.2f × %s", $4, $3)) + 1
    if (letters($2) > widest) widest = letters($2)
    if ($4 / 1.25 < lo || n == 1) lo = $4 / 1.25 }
  END {
    if (lo > 0.5) lo = 0.5
    left = 14 * widest + 50; plot = 1560 - left; span = log(2)
    for (k = 1; k <= n; ++k) {
      end = (v[k] < 1 ? 1 : v[k]) * 1.06
      room = plot - 14 * text[k]
      if (room < plot / 4) room = plot / 4
      need = plot * log(end / lo) / room
      if (need > span) span = need
    }
    printf "%g %g %g\n", lo, lo * exp(span), left / 1600 }' "$data")
range="$(echo "$layout" | cut -d' ' -f1):$(echo "$layout" | cut -d' ' -f2)"
left=$(echo "$layout" | cut -d' ' -f3)
chosen=$(chosen_path "$results")
processor=$(sed -n 's/^processor: \([^;]*\).*/\1/p' "$results" | head -n 1)
online=$(sed -n 's/^processor: [^;]*; \([0-9]*\) processors online.*/\1/p' "$results" | head -n 1)
title="patchmex: how many times as fast as another way to the same result (medians of one run)"
machine="${processor:-unknown processor}${online:+, $online processors}${chosen:+, code path $chosen}"
bottom=$(tail -n 1 "$data" | cut -f5)
height=$(awk -v y="$bottom" 'BEGIN { printf "%d", (y + 2) * 36 + 240 }')
# The series in order of appearance, one colour each.
series=$(cut -f1 "$data" | awk '!seen[$0]++')

{
  echo "set terminal pngcairo size 1600,$height font 'DejaVu Sans,20' noenhanced"
  echo "set output '$out'"
  echo "set datafile separator '\t'"
  # Centred on the picture, not on the plot beside the long labels.
  printf 'set label 1 "%s" at screen 0.5, screen 1 offset 0, -1.2 center\n' "$title"
  printf 'set label 2 "%s" at screen 0.5, screen 1 offset 0, -2.5 center\n' "$machine"
  echo "set tmargin 6"
  echo "set lmargin at screen $left"
  echo "set rmargin at screen 0.975"
  echo "set logscale x 10"
  echo "set xrange [$range]"
  echo "set format x '%g×'"
  echo "set grid xtics"
  echo "set xlabel 'times as fast as the other way (log scale; left of 1: slower)'"
  echo "set yrange [$bottom + 1:-1]"
  # The cases, each at its first bar.
  awk -F'\t' 'BEGIN { printf "set ytics scale 0 (" }
    $2 != "" { gsub(/"/, "\\\"", $2); printf "%s\"%s\" %s", n++ ? ", " : "", $2, $5 }
    END { print ")" }' "$data"
  echo "set key outside bottom center horizontal samplen 2 reverse Left"
  echo "set arrow from 1, graph 0 to 1, graph 1 nohead lw 2 lc rgb 'black'"
  echo "set style fill solid 0.8 noborder"
  # Bars from 1 to the speed-up, each on its row; each bar's value and way
  # past its end (right of 1 for a bar to the left).
  echo "lo(v) = v < 1 ? v : 1"
  echo "hi(v) = v < 1 ? 1 : v"
  printf "plot '%s' using (1):5 with points pointsize 0 notitle" "$data"
  k=1
  for s in $(echo "$series" | tr ' ' '\001'); do
    s=$(echo "$s" | tr '\001' ' ')
    printf ", '' using (strcol(1) eq '%s' ? \$4 : NaN):5:(lo(\$4)):(hi(\$4)):(\$5 - 0.4):(\$5 + 0.4)" "$s"
    printf " with boxxyerror lc %d title '%s'" $k "$s"
    k=$((k + 1))
  done
  printf ", '' using (hi(\$4) * 1.06):5:(sprintf('%%.2f × %%s', \$4, strcol(3))) with labels left notitle"
  echo
} > "$data.gp"
gnuplot "$data.gp"
echo "bench chart: $out ($(wc -l < "$data") bars)"
