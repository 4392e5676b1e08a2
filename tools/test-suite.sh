#!/bin/sh
# The suites of make test: each runs CTest in one build tree with its whole
# output in a log, and prints one line of counts and the output of every
# failed test; the summary then counts every suite together.
# Usage:
#   test-suite.sh --start LOGS          forget the results of an earlier run
#   test-suite.sh LOGS NAME DIR [--if COMMAND] [CTEST ARGS...]
#       runs the suite NAME (ctest --test-dir DIR), unless COMMAND (a shell
#       command) fails: then the suite is skipped, COMMAND's output the
#       reason. Succeeds even when tests fail (the summary fails then), so
#       that every suite runs.
#   test-suite.sh --summary LOGS        the counts of each suite, the reasons
#       of the skipped tests, and last "N passed, M failed"; fails when a
#       test failed, a suite could not run, or no suite ran.
# CTEST_PARALLEL_LEVEL sets the jobs of each suite.
set -eu

usage() {
  sed -n '5,15p' "$0" >&2
  exit 2
}

[ $# -ge 2 ] || usage
case $1 in
  --start)
    mkdir -p "$2"
    rm -f "$2"/*.log "$2"/*.xml "$2/results"
    exit 0
    ;;
  --summary)
    results=$2/results
    [ -f "$results" ] || { echo "no suite ran (no $results)"; exit 1; }
    awk -F'\t' '
      $1 == "count" {
        printf "  %-10s %d passed, %d failed", $2, $3, $4
        if ($5 > 0) printf ", %d skipped", $5
        print ""
        passed += $3; failed += $4; ran++
      }
      $1 == "absent" { printf "  %-10s not run: %s\n", $2, $3; absent[++nabsent] = $2 ": " $3 }
      $1 == "error" { printf "  %-10s %s\n", $2, $3; errors++ }
      $1 == "skip" { reason[++nskip] = $3 " in " $2 ": " $4 }
      END {
        for (i = 1; i <= nskip; i++) print "skipped: " reason[i]
        for (i = 1; i <= nabsent; i++) print "suite skipped: " absent[i]
        if (ran == 0) print "no suite ran"
        printf "%d passed, %d failed\n", passed, failed + errors
        exit (failed + errors > 0 || ran == 0)
      }' "$results"
    exit
    ;;
esac

[ $# -ge 3 ] || usage
logs=$1 name=$2 dir=$3
shift 3
mkdir -p "$logs"
results=$logs/results
if [ "${1:-}" = --if ]; then
  [ $# -ge 2 ] || usage
  if ! why=$(sh -c "$2" 2>&1); then
    why=$(printf '%s\n' "$why" | sed -n '1s/^skipped: //p')
    printf 'absent\t%s\t%s\n' "$name" "${why:-$2 failed}" >>"$results"
    echo "$name: not run: ${why:-$2 failed}"
    exit 0
  fi
  shift 2
fi

log=$logs/$name.log
xml=$logs/$name.xml
rm -f "$xml"
echo "$name: ctest --test-dir $dir $* (output: $log)"
status=0
ctest --test-dir "$dir" --no-tests=error --output-on-failure --output-junit "$(cd "$logs" && pwd)/$name.xml" \
  "$@" >"$log" 2>&1 || status=$?

if [ ! -f "$xml" ]; then
  tail -n 20 "$log"
  printf 'error\t%s\tctest ended with status %s and no results (see %s)\n' "$name" "$status" "$log" >>"$results"
  echo "$name: ctest ended with status $status and no results"
  exit 0
fi

# Each testcase of the JUnit file: passed (status run), failed, or skipped
# (a <skipped> element, or disabled), with the line that gives the reason:
# GoogleTest's line after "Skipped", a line "skipped: ...", or CTest's
# message. The output of each failed test is printed.
awk -v name="$name" -v results="$results" '
  function attr(key, line) {
    if (match(line, " " key "=\"[^\"]*\"")) return decode(substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4))
    return ""
  }
  function decode(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s)
    gsub(/&amp;/, "\\&", s)
    return s
  }
  function done() {
    if (status == "run") passed++
    else if (skipped || status == "disabled") {
      why = status == "disabled" ? "disabled" : reason != "" ? reason : message
      if (!(why in count)) order[++nreasons] = why
      count[why]++; nskipped++
    } else {
      failed++
      printf "---- %s: %s failed (%s)\n%s", name, test, status, out
    }
    test = ""
  }
  /<testcase / {
    test = attr("name", $0); status = attr("status", $0)
    out = ""; reason = ""; message = ""; skipped = 0; inout = 0; after_skip = 0
    if ($0 ~ /\/>[ \t]*$/) done()
    next
  }
  /<skipped/ { skipped = 1; message = attr("message", $0) }
  /<system-out>/ { inout = 1; sub(/.*<system-out>/, "") }
  inout {
    line = $0
    if (line ~ /<\/system-out>/) { sub(/<\/system-out>.*/, "", line); inout = 0 }
    line = decode(line)
    out = out line "\n"
    if (after_skip && reason == "" && line != "") reason = line
    if (line ~ /: Skipped$/) after_skip = 1
    if (reason == "" && line ~ /^skipped: /) { reason = line; sub(/^skipped: /, "", reason) }
  }
  /<\/testcase>/ && test != "" { done() }
  END {
    printf "count\t%s\t%d\t%d\t%d\n", name, passed, failed, nskipped >> results
    for (i = 1; i <= nreasons; i++) printf "skip\t%s\t%d\t%s\n", name, count[order[i]], order[i] >> results
    printf "%s: %d passed, %d failed, %d skipped\n", name, passed, failed, nskipped
  }' "$xml"

# CTest failed without a failed test: the run itself went wrong.
if [ "$status" -ne 0 ] && ! grep -q '^count	'"$name"'	[0-9]*	[1-9]' "$results"; then
  tail -n 20 "$log"
  printf 'error\t%s\tctest ended with status %s (see %s)\n' "$name" "$status" "$log" >>"$results"
fi
exit 0
