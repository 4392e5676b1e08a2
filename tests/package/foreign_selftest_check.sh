#!/bin/sh
# Usage: foreign_selftest_check.sh OCTAVE FOLDER EXT BUILT RUNNING MODULE...
# Runs the self-test of FOLDER, whose modules NAME.EXT are for the platform
# BUILT (e.g. "aarch64 Linux"), in this machine's Octave, which runs on
# RUNNING, from a copy of the folder with the modules named NAME.mex as Octave
# looks for them. The self-test must fail every MODULE, each with a line that
# names both platforms, say so once for the folder, and give no loader
# message.
set -eu
octave=$1
folder=$2
ext=$3
built=$4
running=$5
shift 5
work=$(mktemp -d "${TMPDIR:-/tmp}/foreign-selftest.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/folder" "$work/here"
cp "$folder/patchmex_selftest.m" "$work/folder/"
for module in "$@"; do
  cp "$folder/$module.$ext" "$work/folder/$module.mex"
  cp "$folder/$module.m" "$work/folder/"
done
status=0
report=$(cd "$work/here" && "$octave" --norc --no-history --quiet --path "$work/folder" \
  --eval "exit(2 * patchmex_selftest())" 2>&1) || status=$?
echo "$report"
fail() {
  echo "$1"
  exit 1
}
# 0: the self-test returned false, 2: true, 1: it raised.
[ "$status" -ne 2 ] || fail "the self-test passed"
[ "$status" -eq 0 ] || fail "the self-test stopped (status $status)"
for module in "$@"; do
  echo "$report" | grep -A1 "^  $module  *FAILED " |
    grep -qxF "             built for $built; this Octave runs on $running" ||
    fail "$module: no line naming $built and $running"
done
echo "$report" | grep -qxF "these modules are for $built; this Octave runs on $running" ||
  fail "no line for the folder naming $built and $running"
if echo "$report" | grep -qi "shared object\|failed to load"; then
  fail "the loader's message came through"
fi
echo "modules for $built named as such in an Octave on $running"
