#!/usr/bin/env bash
# The product is reproducible: a second build of the same sources and payload, in another folder
# with another name length, later, with another SOURCE_DATE_EPOCH and time zone, gives the same
# bytes as the first, and so does the stand-in payload it is built from.
#
# usage: reproducibility_test.sh SOURCE_DIR FIRST_EXE FIRST_PAYLOAD_DIR WORK_DIR TOOLCHAIN_FILE [PAYLOAD_DIR]
#   PAYLOAD_DIR  the payload of one's own that the first build used (none: the stand-in payload)
set -u
root=$1 first=$2 first_payload=$3 work=$4 toolchain=$5 own_payload=${6:-}
rm -rf "$work" && mkdir -p "$work"
second=$work/a-second-build-folder-with-another-name
SOURCE_DATE_EPOCH=946684800 TZ=Asia/Tokyo cmake -S "$root" -B "$second" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" ${own_payload:+-DLAUNCHER_PAYLOAD_DIR="$own_payload"} \
  >"$work/build.log" 2>&1 &&
  SOURCE_DATE_EPOCH=946684800 TZ=Asia/Tokyo cmake --build "$second" --target launcher -j2 >>"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; echo "FAIL: the second build failed"; exit 1; }

failures=0
if [ -z "$own_payload" ]; then
  diff -rq "$first_payload" "$second/standin-payload" >"$work/payload.diff" 2>&1 ||
    { cat "$work/payload.diff"; echo "FAIL: the stand-in payloads differ"; failures=1; }
fi
exe=$second/installer/Packager/PQVirtualPortDriverSetup.exe
if ! cmp "$first" "$exe"; then
  echo "FAIL: the two launchers differ ($(cmp -l "$first" "$exe" 2>/dev/null | wc -l) bytes)"
  failures=1
fi
[ $failures -eq 0 ] || exit 1
echo "reproducibility_test: $(stat -c %s "$exe") bytes, the same from both folders"
