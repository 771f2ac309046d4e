#!/usr/bin/env bash
# The README's first command on a clean clone: the repository's committed state, cloned into an
# empty folder, runs the demo with a build root that does not exist yet (given relative to the
# caller's folder); it ends with exit code 0 and the inner setup sees the whole payload. It
# builds the x86-64 launcher from nothing, so it takes minutes.
#
# usage: demo_clean_clone_test.sh SOURCE_DIR WORK_DIR
set -u
root=$1 work=$2
. "$(dirname "$0")/clean_clone.sh"
clone_committed_state "$root" "$work"

cd "$work"
start=$(date +%s)
LAUNCHER_BUILD_ROOT=roots/not-made-yet bash clone/scripts/demo.sh >demo.log 2>&1
rc=$?
seconds=$(( $(date +%s) - start ))
[ $rc -eq 0 ] || { tail -30 demo.log; fail "the demo ended with $rc"; }
tree=$work/roots/not-made-yet/x64
if [ -f "$tree/CMakeCache.txt" ]; then
  bash "$root/tests/build/demo_check.sh" demo.log "$tree" || fail "the demo's run was not whole"
else
  fail "the demo built no tree in its build root ($tree)"
fi
[ ! -e clone/build ] || fail "the demo wrote into the clone's build/ instead of its build root"
[ $failures -eq 0 ] || exit 1
echo "demo_clean_clone_test: the demo passed from a clean clone into a new build root in $seconds s"
