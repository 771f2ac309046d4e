#!/usr/bin/env bash
# usage: scripts/guest-fault-sweep.sh [runner arguments, e.g. --flow install]
# The sampled fault sweep of the shipped 32-bit launcher (scripts/fault-sweep.sh --i686): the
# x86 tree's product with the fault lane built for i686, run in the 32-bit guest by
# scripts/test-x86-guest.sh without its Wine tests. Arguments go to the runner. Ends, as the
# x86-64 sweep does, with "N runs, M violations, K listed, R re-planned, S restarted, H harness
# failures" and "N runs, M violations"; exit 1 on a violation or when the sweep did not finish.
set -eu
. "$(dirname "$0")/lib/build-root.sh"
answer_help "$0" "$@"
out=$(launcher_build_root)
export LAUNCHER_BUILD_ROOT=$out
cd "$(dirname "$0")/.."
log=$out/guest-fault-sweep.log
start=$(date +%s)
# A run takes many times longer under emulation than under the host's Wine.
export GUEST_BOOT_TIMEOUT=${GUEST_BOOT_TIMEOUT:-14400}
status=0
GUEST_TESTS=off GUEST_FAULTS="--sampled $*" scripts/test-x86-guest.sh >"$log" 2>&1 || status=$?
output=$(cat "$log")
printf '%s\n' "$output" | grep -v -E '^[0-9]+ passed, [0-9]+ failed' || true
# The runner's sampled closing line counts the counting runs (one per flow) among the passes
# and the harness failures among the failures: in the full sweep's terms, the runs are the
# faulted ones, and a violation is a failure that is not the harness's (a broken counting run
# stays one).
line=$(printf '%s\n' "$output" | sed -n -E 's/^faults: ([0-9]+ passed, [0-9]+ failed, .*)$/\1/p' | tail -1)
echo "fault-sweep: $(( $(date +%s) - start )) s"
if [ -z "$line" ]; then
  echo "fault-sweep: the i686 sweep did not finish"
  exit 1
fi
read -r passed _ failed _ listed _ replanned _ restarted _ harness _ <<<"${line//,/}"
counting=2
[[ " $* " != *" --flow "* ]] || counting=1
runs=$((passed + failed + listed - counting))
echo "$runs runs, $((failed - harness)) violations, $listed listed, $replanned re-planned, $restarted restarted, $harness harness failures"
echo "$runs runs, $failed violations"
[ "$status" -eq 0 ] && [ "$failed" -eq 0 ]
