#!/usr/bin/env bash
# The fuzz command on a clean clone, as a new user runs it: the repository's committed state,
# cloned into an empty folder, with no build folder and no LAUNCHER_BUILD_ROOT, runs
# scripts/fuzz.sh for a few seconds a target. It must end with 0, run every fuzz target of the
# clone (each clean, with executions counted) and keep its build inside the clone's build/.
# It builds the fuzz targets from nothing, so it takes minutes.
#
# usage: fuzz_clean_clone_test.sh SOURCE_DIR WORK_DIR [SECONDS]
set -u
root=$1 work=$2 seconds=${3:-3}
. "$(dirname "$0")/clean_clone.sh"
clone_committed_state "$root" "$work"
[ ! -e "$work/clone/build" ] || { echo "FAIL: the clone already holds build/"; exit 1; }

cd "$work/clone"
start=$(date +%s)
env -u LAUNCHER_BUILD_ROOT scripts/fuzz.sh "$seconds" >"$work/fuzz.log" 2>&1
rc=$?
elapsed=$(( $(date +%s) - start ))
[ $rc -eq 0 ] || { tail -30 "$work/fuzz.log"; fail "scripts/fuzz.sh ended with $rc"; }
targets=0
for source in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  targets=$((targets + 1))
  grep -Eq "^$name: clean, $seconds s, [1-9][0-9]* executions\$" "$work/fuzz.log" ||
    fail "no clean run with executions for $name: $(grep "^$name:" "$work/fuzz.log" || echo 'no line')"
  [ -x "build/fuzz/$name" ] || fail "$name was not built in the clone's build/fuzz"
done
[ $targets -gt 0 ] || fail "the clone has no fuzz target"
[ $failures -eq 0 ] || exit 1
echo "fuzz_clean_clone_test: scripts/fuzz.sh ran $targets targets from a clean clone in $elapsed s"
