#!/usr/bin/env bash
# Builds everything and runs every test: native unit tests (plain and with sanitizers), the
# x86-64 build's tests under Wine, and the inspection of the 32-bit product.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
out=${LAUNCHER_BUILD_ROOT:-$root/build}
jobs=${LAUNCHER_JOBS:-2}
scripts/ensure-deps.sh
mkdir -p "$out"
start=$(date +%s)

configure() {  # dir, extra cmake arguments
  local dir=$1; shift
  cmake -S "$root" -B "$out/$dir" -DCMAKE_BUILD_TYPE=Release "$@" >"$out/$dir.configure.log" 2>&1 ||
    { cat "$out/$dir.configure.log"; return 1; }
}
build() {
  cmake --build "$out/$1" -j"$jobs" >"$out/$1.build.log" 2>&1 || { tail -50 "$out/$1.build.log"; return 1; }
}

configure native && build native
configure native-sanitized -DLAUNCHER_SANITIZE=ON -DLAUNCHER_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ &&
  build native-sanitized
configure x64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-x86_64.cmake" && build x64
configure x86 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-i686.cmake" && build x86
echo "test.sh: built in $(( $(date +%s) - start )) s"

# One ctest run over every build, so the closing summary covers them all.
printf 'subdirs("native" "native-sanitized" "x64" "x86")\n' >"$out/CTestTestfile.cmake"
export WINEPREFIX="$out/x64/wineprefix"
trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true' EXIT
status=0
# A test process that fails is run once more: under load, Wine now and then fails to start or
# finish a child process of a test (seen in clean-checkout runs, not reproducible one by one).
# Both attempts' output stays in the log, so a failure that only a retry passes still shows.
(cd "$out" && ctest --output-on-failure -j"$jobs" --repeat until-pass:2) || status=$?
echo "test.sh: finished in $(( $(date +%s) - start )) s"
exit $status
