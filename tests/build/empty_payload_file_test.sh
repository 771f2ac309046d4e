#!/usr/bin/env bash
# An empty payload file is a file: an x86-64 launcher built from the payload folder with one
# install file emptied (a language file not yet translated) carries it as an empty resource (the
# product inspection compares every resource with its file), installs under Wine with exit code
# 0, and its inner setup sees that file with size 0 and every other file byte for byte.
#
# usage: empty_payload_file_test.sh SOURCE_DIR WORK_DIR PAYLOAD_DIR WINE_TESTS_EXE
# Environment: WINEPREFIX and the Wine tests' variables (LAUNCHER_EXE and LAUNCHER_PAYLOAD_DIR are
# replaced).
set -u
root=$1 work=$2 payload=$3 wine_tests=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
. "$root/scripts/wine-env.sh" || exit 1
rm -rf "$work" && mkdir -p "$work"

emptied=0x0804.ini
[ -s "$payload/$emptied" ] || { echo "FAIL: $payload/$emptied is not a file with bytes to empty"; exit 1; }
# Hard links, not a 21 MB copy; the emptied file is a new one, so the original keeps its bytes.
own=$work/payload
cp -rl "$payload" "$own" 2>/dev/null || { rm -rf "$own" && cp -r "$payload" "$own"; }
rm "$own/$emptied" && : >"$own/$emptied"

build=$work/build
exe=$build/installer/Packager/PQVirtualPortDriverSetup.exe
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-x86_64.cmake" \
  -DLAUNCHER_PAYLOAD_DIR="$own" >"$work/build.log" 2>&1 &&
  cmake --build "$build" --target launcher -j2 >>"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; echo "FAIL: the launcher with an empty payload file did not build"; exit 1; }

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
bash "$root/scripts/inspect-product.sh" --version "$(cached LAUNCHER_VERSION)" \
  --manifest-version "$(cached LAUNCHER_MANIFEST_VERSION)" --version-letter "$(cached LAUNCHER_VERSION_LETTER)" \
  "$exe" x64 "$own" >"$work/inspect.log" 2>&1 ||
  { cat "$work/inspect.log"; fail "the inspection refused the launcher with an empty payload file"; }

# The silent install compares what the setup saw with this payload folder: 0 bytes for the
# emptied file, every other file's size and digest.
LAUNCHER_EXE=$(winpath "$exe") LAUNCHER_PAYLOAD_DIR=$(winpath "$own") "$root/scripts/wine-run.sh" "$wine_tests" \
  --gtest_filter=InstallRun.SilentInstallRunsTheSetupBesideTheWholePayload >"$work/wine.log" 2>&1
wine_rc=$?
grep -q '^\[  PASSED  \] 1 test' "$work/wine.log" && [ $wine_rc -eq 0 ] ||
  { tail -40 "$work/wine.log"; fail "the install with an empty payload file did not end with 0 beside the whole payload"; }
[ -s "$payload/$emptied" ] || fail "the tree's own $emptied lost its bytes"

[ $failures -eq 0 ] || exit 1
echo "empty_payload_file_test: $emptied carried empty; the install ended with 0 and the setup saw it empty" \
  "beside every other file"
