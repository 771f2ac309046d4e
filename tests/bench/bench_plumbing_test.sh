#!/usr/bin/env bash
# The benchmark runner's own plumbing, in one short run under Wine: a timed case and a phase
# case over the floor print their tables and end with 0; a phase case that cannot start, that
# fails, or that writes no figures ends the runner with 1, naming the case, instead of leaving
# the phase table out of a run that looks complete.
#
#   bench_plumbing_test.sh <source dir> <bench_runner.exe> <floor_writer.exe>
set -u
source_dir=$1 runner=$2 floor=$3
. "$source_dir/scripts/wine-env.sh" || exit 1
run() { "$source_dir/scripts/wine-run.sh" "$runner" "$@"; }
# Not the launcher's work folder: the floor writes and deletes this one.
folder=bench-plumbing-floor
floor_line="\"$(winpath "$floor")\" $folder"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

output=$(run 1 0 1 "$folder" D "$floor_line" phases:floor "$floor_line")
status=$?
echo "$output"
[ "$status" -eq 0 ] || fail "a working run ended with $status"
for expected in '^  D ' '^floor phases, in-process \(median of 1 runs, ms\):' '^  startup ' '^  write ' \
  '^  delete ' '^  total '; do
  grep -Eq "$expected" <<<"$output" || fail "a working run printed no line matching '$expected'"
done

cases=(
  "cannot start|\"Z:\\no\\such\\program.exe\"|could not be started"
  "fails|\"$(winpath "$floor")\" no-such-folder\\below|ended with exit code"
  "writes no figures|C:\\windows\\system32\\cmd.exe /c exit 0|did not get one line of figures"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name command message <<<"$entry"
  output=$(run 0 0 1 "$folder" phases:broken "$command")
  status=$?
  echo "$output"
  [ "$status" -eq 1 ] || fail "phase case that $name: the runner ended with $status, not 1"
  grep -q "^phases:broken: .*$message" <<<"$output" || fail "phase case that $name: no '$message' for it"
done

[ "$failures" -eq 0 ] && echo "bench plumbing: all cases passed"
[ "$failures" -eq 0 ]
