#!/bin/sh
# tools/test-suite.sh on a small CTest project whose tests pass, fail and
# skip in known ways: the counts, the reasons, the failure's output, the
# closing line and the status of the summary.
# Usage: test_suite_test.sh path/to/test-suite.sh CMAKE
set -u
runner=$1 cmake=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAILED: $1"
  failures=$((failures + 1))
}

mkdir "$work/project"
cat >"$work/project/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.16)
project(suite NONE)
enable_testing()
add_test(NAME passes COMMAND sh -c "echo fine")
add_test(NAME passes.too COMMAND sh -c "exit 0")
add_test(NAME fails COMMAND sh -c "echo 'broke at <x> & 100%'; exit 1")
# GoogleTest's way: the line after "Skipped" is the reason.
add_test(NAME skips.gtest COMMAND sh -c "echo 'a.h:3: Skipped'; echo 'needs 128 GiB'; echo '[  SKIPPED ]'")
set_tests_properties(skips.gtest PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
foreach(n 1 2)
  add_test(NAME skips.code${n} COMMAND sh -c "echo 'skipped: no package lists'; exit 77")
  set_tests_properties(skips.code${n} PROPERTIES SKIP_RETURN_CODE 77)
endforeach()
PROJECT
"$cmake" -S "$work/project" -B "$work/build" >/dev/null || { echo "cannot configure"; exit 1; }
PATH=$(dirname "$cmake"):$PATH
export PATH
logs=$work/logs

# A run with a failure: the summary fails, after the failed test's output.
"$runner" --start "$logs"
"$runner" "$logs" first "$work/build" >"$work/out" 2>&1 || fail "the suite itself failed"
"$runner" "$logs" second "$work/build" -R '^passes' >>"$work/out" 2>&1
"$runner" "$logs" absent "$work/build" --if 'echo "skipped: no emulator"; exit 1' >>"$work/out" 2>&1
"$runner" --summary "$logs" >"$work/summary" 2>&1 && fail "the summary succeeded with a failed test"
cat "$work/out" "$work/summary"
grep -qxF "broke at <x> & 100%" "$work/out" || fail "the failed test's output is not printed"
grep -qxF "  first      2 passed, 1 failed, 3 skipped" "$work/summary" || fail "first suite's counts"
grep -qxF "  second     2 passed, 0 failed" "$work/summary" || fail "second suite's counts"
grep -qxF "  absent     not run: no emulator" "$work/summary" || fail "the skipped suite"
grep -qxF "skipped: 1 in first: needs 128 GiB" "$work/summary" || fail "GoogleTest's reason"
grep -qxF "skipped: 2 in first: no package lists" "$work/summary" || fail "the skip code's reason"
[ "$(tail -n 1 "$work/summary")" = "4 passed, 1 failed" ] || fail "the closing line"

# A run without failures succeeds; --start forgot the earlier run.
"$runner" --start "$logs"
"$runner" "$logs" only "$work/build" -E '^fails$' >"$work/out" 2>&1
"$runner" --summary "$logs" >"$work/summary" 2>&1 || fail "the summary failed without a failed test"
cat "$work/summary"
[ "$(tail -n 1 "$work/summary")" = "2 passed, 0 failed" ] || fail "the closing line without failures"

# A tree without tests, or no suite at all, is a failure.
"$runner" --start "$logs"
"$runner" "$logs" empty "$work/nowhere" >"$work/out" 2>&1
"$runner" --summary "$logs" >"$work/summary" 2>&1 && fail "the summary succeeded for a tree without tests"
[ "$(tail -n 1 "$work/summary")" = "0 passed, 1 failed" ] || fail "the closing line for a tree without tests"
"$runner" --start "$logs"
"$runner" --summary "$logs" >/dev/null 2>&1 && fail "the summary succeeded with no suite run"

if [ "$failures" -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "every case as expected"
