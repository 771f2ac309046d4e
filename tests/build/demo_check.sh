#!/usr/bin/env bash
# Checks a run of the demo (scripts/demo.sh with its default -s1): it ended with exit code 0, and
# the inner setup found every install file of the payload beside it, at its place and with its
# size, and PORTS.dat, and nothing else.
#
# usage: demo_check.sh DEMO_OUTPUT X64_BUILD_DIR
#   DEMO_OUTPUT    what the demo printed
#   X64_BUILD_DIR  the tree the demo built (its payload folder and the setup's report)
set -u
output=$1 tree=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
tr -d '\r' <"$output" | grep -qx 'launcher exit code: 0' || fail "the launcher did not end with exit code 0"

payload=$(sed -n 's/^LAUNCHER_PAYLOAD_DIR:[A-Z]*=//p' "$tree/CMakeCache.txt")
report=$tree/demo-report.txt
[ -d "$payload" ] || { echo "FAIL: no payload folder in $tree"; exit 1; }
[ -f "$report" ] || { echo "FAIL: the inner setup wrote no report ($report)"; exit 1; }
# path|size, "\"-separated as the setup reports them; the cleanup files are not installed.
expected=$( (cd "$payload" && find . -type f ! -path './cleanup/*' -printf '%P|%s\n'; echo 'PORTS.dat|') |
  tr / '\\' | LC_ALL=C sort)
seen=$(sed -n 's/^file=//p' "$report" | sed 's/^\(PORTS\.dat|\).*/\1/; s/^\(.*|[0-9]*\)|.*/\1/' | LC_ALL=C sort)
if [ "$expected" != "$seen" ]; then
  diff <(echo "$expected") <(echo "$seen") | head -20
  fail "the inner setup did not see the payload folder's files (< expected, > seen)"
fi
files=$(($(wc -l <<<"$expected") - 1))
bytes=$(cd "$payload" && find . -type f ! -path './cleanup/*' -printf '%s\n' | awk '{ s += $1 } END { print s }')
[ $failures -eq 0 ] || exit 1
echo "demo_check: exit code 0; the inner setup saw all $files install files ($bytes bytes) and PORTS.dat"
