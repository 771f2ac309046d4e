#!/usr/bin/env bash
# usage: scripts/demo.sh [LAUNCHER ARGUMENTS]
# Builds the x86-64 launcher with the stand-in payload and runs its main job under Wine: a
# silent install (-s1 unless other arguments are given). Prints the exit code and what the
# inner setup received; exits 0 only when the launcher did.
#
# Environment: LAUNCHER_BUILD_ROOT (default build/; made when missing), LAUNCHER_JOBS (default 2).
set -eu
. "$(dirname "$0")/lib/build-root.sh"
answer_help "$0" "$@"
out=$(launcher_build_root)
cd "$(dirname "$0")/.."
scripts/ensure-deps.sh
. scripts/wine-env.sh
# The x64 preset's tree, the one the test command builds and tests too.
cmake --preset x64 -B "$out/x64" >"$out/x64.configure.log" 2>&1 ||
  { cat "$out/x64.configure.log"; exit 1; }
cmake --build "$out/x64" -j"${LAUNCHER_JOBS:-2}" --target launcher demo_runner >"$out/x64.demo-build.log" 2>&1 ||
  { tail -40 "$out/x64.demo-build.log"; exit 1; }
export WINEPREFIX="$out/x64/wineprefix"
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(-s1)
echo "demo: PQVirtualPortDriverSetup.exe ${args[*]}"
scripts/wine-run.sh "$out/x64/demo_runner.exe" \
  "$(winpath "$out/x64/installer/Packager/PQVirtualPortDriverSetup.exe")" \
  "$(winpath "$out/x64/demo-report.txt")" "${args[@]}"
