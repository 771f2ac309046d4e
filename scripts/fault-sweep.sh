#!/usr/bin/env bash
# usage: scripts/fault-sweep.sh [--sampled | --count | --self-check | --i686] [runner arguments]
# The full fault sweep (tests/faults/): builds the x86-64 tree's launcher and the fault lane, then
# makes every intercepted call of both flows (a silent kernel-mode install with a port fixture,
# and -u3) fail in turn, one whole launcher run each; a call site's calls take the errors of its
# function in turn (tests/faults/fault_table.h), and a site with fewer calls than errors meets
# the others at its first call. Prints one
# line per violation ("VIOLATION <flow> #<n> <error> <call> ...: <invariant>: <what happened>",
# or the planned fault that was not met; "HARNESS FAILURE" for a run that could not be started
# twice), then "N runs, M violations, K listed, R re-planned, S restarted, H harness failures"
# and "N runs, M violations" (harness failures counted in). Exit 1 when there is a violation.
#
#   scripts/fault-sweep.sh              the full sweep
#   scripts/fault-sweep.sh --sampled    the test command's sampled sweep
#   scripts/fault-sweep.sh --count      the counting runs' summary only
#   scripts/fault-sweep.sh --self-check the mechanism's self-check
#   scripts/fault-sweep.sh --i686       the sampled sweep of the shipped 32-bit launcher, in the
#                                       32-bit guest (scripts/test-x86-guest.sh builds and boots)
# Further arguments go to the runner (--flow install|cleanup, --only <function>,...; --removal:
# the end-of-run removal's positions only, e.g. scripts/fault-sweep.sh --all --removal).
#
# Environment: LAUNCHER_BUILD_ROOT (default build/; made when missing), LAUNCHER_JOBS,
# LAUNCHER_X64_TOOLCHAIN, WINE, WINESERVER.
set -eu
. "$(dirname "$0")/lib/build-root.sh"
answer_help "$0" "$@"
out=$(launcher_build_root)
cd "$(dirname "$0")/.."
root=$PWD
tree=$out/x64
mode=--all
if [ $# -gt 0 ] && [[ $1 == --* ]] && [ "$1" != --flow ]; then mode=$1; shift; fi
if [ "$mode" = --i686 ]; then LAUNCHER_BUILD_ROOT=$out exec scripts/guest-fault-sweep.sh "$@"; fi
scripts/ensure-deps.sh
# The x64 tree with the lane switched on (an existing tree keeps its other settings).
if [ ! -f "$tree/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$tree" -DCMAKE_BUILD_TYPE=Release -DLAUNCHER_FAULT_LANE=ON \
    -DCMAKE_TOOLCHAIN_FILE="${LAUNCHER_X64_TOOLCHAIN:-$root/cmake/toolchains/mingw-x86_64.cmake}" \
    >"$out/x64.configure.log" 2>&1 || { tail -30 "$out/x64.configure.log"; exit 1; }
else
  cmake "$tree" -DLAUNCHER_FAULT_LANE=ON >"$out/x64.configure.log" 2>&1 || { tail -30 "$out/x64.configure.log"; exit 1; }
fi
cmake --build "$tree" --target fault_tests -j"${LAUNCHER_JOBS:-2}" >"$out/fault-sweep.build.log" 2>&1 ||
  { tail -40 "$out/fault-sweep.build.log"; echo "fault-sweep: build failed ($out/fault-sweep.build.log)"; exit 1; }

# The same environment the tree's ctest gives the sampled sweep.
test_env=$(cd "$tree" && ctest -R '^fault_sweep_sampled$' --show-only=json-v1 |
  python3 -c 'import json,sys
for t in json.load(sys.stdin)["tests"]:
    for p in t.get("properties", []):
        if p["name"] == "ENVIRONMENT":
            print("\n".join(p["value"]))')
while IFS= read -r assignment; do export "$assignment"; done <<<"$test_env"
. scripts/wine-env.sh
start=$(date +%s)
status=0
scripts/wine-run.sh "$tree/faults/fault_runner.exe" "$mode" "$@" || status=$?
"$WINESERVER" -k >/dev/null 2>&1 || true
echo "fault-sweep: $(( $(date +%s) - start )) s"
exit $status
