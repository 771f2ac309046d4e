#!/usr/bin/env bash
# Inspects a built launcher without running it: the file format and subsystem, the DLLs it
# imports (system DLLs only: a runtime DLL beside the product would be missing on the user's
# machine) and its resources (tools/inspect_product.py).
#
# usage: inspect-product.sh EXE ARCH [PAYLOAD_DIR]
#   ARCH         x86 (PE32, i386) or x64 (PE32+, x86-64)
#   PAYLOAD_DIR  compare every raw-data resource with the file it was built from
# OBJDUMP names the objdump to use (default: the mingw-w64 one for ARCH).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:?usage: inspect-product.sh EXE ARCH [PAYLOAD_DIR]}
arch=${2:?usage: inspect-product.sh EXE ARCH [PAYLOAD_DIR]}
payload=${3:-}

case $arch in
  x86) format=pei-i386; magic=010b; objdump=${OBJDUMP:-i686-w64-mingw32-objdump} ;;
  x64) format=pei-x86-64; magic=020b; objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump} ;;
  *) echo "unknown architecture: $arch" >&2; exit 2 ;;
esac

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

[ -f "$exe" ] || { echo "FAIL: $exe does not exist"; exit 1; }
headers=$("$objdump" -p "$exe") || { echo "FAIL: $objdump cannot read $exe"; exit 1; }

grep -q "file format $format\$" <<<"$headers" || fail "not $format: $(grep -m1 'file format' <<<"$headers")"
grep -Eq "^Magic[[:space:]]+$magic" <<<"$headers" || fail "optional header magic is not $magic"
grep -Eq '^Subsystem[[:space:]]+00000002' <<<"$headers" ||
  fail "not a GUI program: $(grep -m1 '^Subsystem' <<<"$headers")"
grep -Eq '^Characteristics[[:space:]]' <<<"$headers" && grep -q '^[[:space:]]*DLL$' <<<"$headers" &&
  fail "the image is a DLL"

# System DLLs the product may import; msvcrt and the api-ms-win-crt sets are the system's C
# runtime.
imports=$(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' <<<"$headers" | tr -d '\r')
[ -n "$imports" ] || fail "no imports found"
for dll in $imports; do
  lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
  case $lower in
    kernel32.dll | user32.dll | advapi32.dll | comctl32.dll | msvcrt.dll | api-ms-win-crt-*.dll) ;;
    *) fail "imports $dll, which is not a system DLL" ;;
  esac
done

folders=$root/installer/Packager/payload/payload_folders.def
files=$root/installer/Packager/payload/payload_files.def
python3 "$root/tools/inspect_product.py" "$exe" --arch "$arch" --folders "$folders" --files "$files" \
  ${payload:+--payload-dir "$payload"} || failures=$((failures + 1))

if [ "$failures" -ne 0 ]; then
  echo "inspect-product: $exe failed"
  exit 1
fi
echo "inspect-product: $exe is a $format GUI program importing only $(echo $imports | tr ' ' ',')"
