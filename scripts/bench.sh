#!/usr/bin/env bash
# usage: scripts/bench.sh
# Benchmark: the launcher's whole silent run against an NSIS installer of the same payload and
# against the floor, side by side under one Wine prefix. Builds what it needs (installing NSIS
# with apt-get when missing) and prints the figures. Not part of the test command.
#
#   A  the x86-64 launcher, -s1, with the stand-in inner setup (posts 0 and ends at once)
#   B  NSIS (amd64-unicode, SetCompress off, silent, admin) doing the same job, same payload
#   C  the same NSIS installer with its default compression
#   D  the floor: creates the folders, writes the 77 files (one write each, write-through) and
#      deletes them
#
# BENCH_ROUNDS (default 9), BENCH_MEMORY_RUNS (default 3) and BENCH_PHASE_RUNS (default 7) set
# the number of runs.
# Environment: LAUNCHER_BUILD_ROOT (default build/; made when missing), LAUNCHER_JOBS (default 2).
set -eu
. "$(dirname "$0")/lib/build-root.sh"
answer_help "$0" "$@"
out=$(launcher_build_root)
cd "$(dirname "$0")/.."
root=$PWD
jobs=${LAUNCHER_JOBS:-2}
scripts/ensure-deps.sh
. scripts/wine-env.sh
if ! command -v makensis >/dev/null 2>&1; then
  echo "bench: installing nsis with apt-get"
  apt-get update -qq >/dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nsis >/dev/null
fi

configure_and_build() {  # <build dir> <preset> <targets> [cmake options]
  local dir=$1 preset=$2 targets=$3
  shift 3
  cmake --preset "$preset" -B "$dir" "$@" >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; exit 1; }
  # shellcheck disable=SC2086
  cmake --build "$dir" -j"$jobs" --target $targets >"$dir.build.log" 2>&1 || { tail -40 "$dir.build.log"; exit 1; }
}

mkdir -p "$out/bench"
echo "bench: building (x64 launcher and benchmark programs, x64 with phase figures, x86 product)"
configure_and_build "$out/x64" x64 "launcher bench_runner floor_writer"
configure_and_build "$out/bench/x64-phases" x64 launcher -DLAUNCHER_PHASE_TIMING=ON
configure_and_build "$out/x86" x86 launcher

payload_dir=$(sed -n 's/^LAUNCHER_PAYLOAD_DIR:PATH=//p' "$out/x64/CMakeCache.txt")
code=$(sed -n 's/^ *IDS_PRODUCT_CODE, "\(.*\)"$/\1/p' installer/Packager/resources/common_strings.rci)
[ -n "$code" ] || { echo "bench: no product code found in common_strings.rci"; exit 1; }
tables=(--folders installer/Packager/payload/payload_folders.def --files installer/Packager/payload/payload_files.def)
for compression in off default; do
  python3 tools/bench/make_nsis_script.py "${tables[@]}" --payload-dir "$payload_dir" --product-code "$code" \
    --compression $compression --out-file "$out/bench/nsis-$compression.exe" --script "$out/bench/nsis-$compression.nsi"
  makensis -V1 "$out/bench/nsis-$compression.nsi" >"$out/bench/nsis-$compression.log" 2>&1 ||
    { cat "$out/bench/nsis-$compression.log"; exit 1; }
done

export WINEPREFIX="$out/bench/wineprefix"
trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
quoted() { printf '"%s"' "$(winpath "$1")"; }

echo "bench: running under Wine ($("$WINE" --version 2>/dev/null), $(makensis -VERSION))"
scripts/wine-run.sh "$out/x64/bench_runner.exe" "${BENCH_ROUNDS:-9}" "${BENCH_MEMORY_RUNS:-3}" \
  "${BENCH_PHASE_RUNS:-7}" "$code" \
  A "$(quoted "$out/x64/installer/Packager/PQVirtualPortDriverSetup.exe") -s1" \
  B "$(quoted "$out/bench/nsis-off.exe")" \
  C "$(quoted "$out/bench/nsis-default.exe")" \
  D "$(quoted "$out/x64/floor_writer.exe") $code" \
  phases:launcher "$(quoted "$out/bench/x64-phases/installer/Packager/PQVirtualPortDriverSetup.exe") -s1" \
  phases:floor "$(quoted "$out/x64/floor_writer.exe") $code"

echo
printf 'NSIS installer sizes: B (no compression) %s bytes, C (default compression) %s bytes\n' \
  "$(stat -c %s "$out/bench/nsis-off.exe")" "$(stat -c %s "$out/bench/nsis-default.exe")"
python3 tools/bench/product_size.py "${tables[@]}" \
  --payload-dir "$(sed -n 's/^LAUNCHER_PAYLOAD_DIR:PATH=//p' "$out/x86/CMakeCache.txt")" \
  "$out/x86/installer/Packager/PQVirtualPortDriverSetup.exe"
