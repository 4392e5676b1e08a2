#!/bin/sh
# Runs fuzz targets side by side for a given time each, from the committed
# seeds, and sums up executions, time and findings per target.
# Usage: run.sh BINDIR SECONDS [MODULE...]   (all when none is named)
# New inputs are kept in BINDIR/corpus/MODULE, the findings of the last run in
# BINDIR/findings/MODULE, each target's log in BINDIR/MODULE.log.
set -eu
bindir=$1
seconds=$2
shift 2
seeds=$(cd "$(dirname "$0")" && pwd)/corpus
modules=${*:-simscan stackrank tilestrip vecshift tilemerge tileadd simgroup tilepick}

pids=""
for m in $modules; do
  rm -rf "$bindir/findings/$m"
  mkdir -p "$bindir/corpus/$m" "$bindir/findings/$m"
  UBSAN_OPTIONS=print_stacktrace=1 "$bindir/${m}_fuzz" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$bindir/findings/$m/" \
    "$bindir/corpus/$m" "$seeds/$m" >"$bindir/$m.log" 2>&1 &
  pids="$pids $!"
done

status=0
set -- $pids
for m in $modules; do
  rc=0
  wait "$1" || rc=$?
  shift
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$bindir/$m.log" | tail -n 1)
  time=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$bindir/$m.log" | tail -n 1)
  found=$(ls "$bindir/findings/$m" | wc -l)
  echo "$m: ${runs:-?} executions in ${time:-?} s, $found findings (exit $rc)"
  grep -h " inputs: " "$bindir/$m.log" | tail -n 1 || true
  if [ "$rc" -ne 0 ] || [ "$found" -ne 0 ]; then
    status=1
    grep -m 20 -E '^(====|call:|  input|SUMMARY|==[0-9]+==ERROR)' "$bindir/$m.log" || true
  fi
done
exit $status
