#!/usr/bin/env bash
# docs/environment.md names every environment variable the scripts and the build read, and README
# and docs/ name none that nothing reads (tests/build/environment_table.py). The check must pass
# on the committed tree and fail on copies that break it each way.
#
# usage: environment_table_test.sh SOURCE_DIR WORK_DIR
set -u
root=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
. "$here/clean_clone.sh"
clone_committed_state "$root" "$work"
check() { python3 "$here/environment_table.py" "$1"; }

out=$(check "$work/clone") || fail "the committed tree fails the check: $out"

# A copy with a variable the scripts read taken out of the table.
cp -r "$work/clone" "$work/no-row"
grep -q '^| `LAUNCHER_JOBS` |' "$work/no-row/docs/environment.md" ||
  fail "the table has no LAUNCHER_JOBS row to take out"
sed -i '/^| `LAUNCHER_JOBS` |/d' "$work/no-row/docs/environment.md"
out=$(check "$work/no-row") && fail "a table without LAUNCHER_JOBS passed"
grep -q 'reads the environment variable LAUNCHER_JOBS' <<<"$out" ||
  fail "a table without LAUNCHER_JOBS did not name it: $out"

# A copy whose README tells the reader to set a variable that nothing reads.
cp -r "$work/clone" "$work/unread"
echo 'LAUNCHER_QUIET=1 scripts/test.sh' >>"$work/unread/README.md"
out=$(check "$work/unread") && fail "a README naming LAUNCHER_QUIET passed"
grep -q 'names the environment variable LAUNCHER_QUIET, which nothing reads' <<<"$out" ||
  fail "a README naming LAUNCHER_QUIET did not say so: $out"

# A copy with a script that reads a variable the table does not name.
cp -r "$work/clone" "$work/new-read"
printf '%s\n' 'rounds=${BENCH_WARMUPS:-1}' >>"$work/new-read/scripts/bench.sh"
out=$(check "$work/new-read") && fail "a script reading BENCH_WARMUPS passed"
grep -q 'scripts/bench.sh reads the environment variable BENCH_WARMUPS' <<<"$out" ||
  fail "a script reading BENCH_WARMUPS was not named: $out"

[ $failures -eq 0 ] || exit 1
echo "environment_table_test: the table names what the scripts read, and the docs nothing else"
