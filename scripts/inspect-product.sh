#!/usr/bin/env bash
# usage: scripts/inspect-product.sh --version V --manifest-version V --version-letter L [OPTIONS]
#        EXE ARCH [PAYLOAD_DIR]
# Inspects a built launcher without running it: the file format and subsystem, the DLLs it
# imports (only those Windows loads from its KnownDLLs, never from the program's folder: no
# delay imports, no side-by-side dependency), the terminal-server flag, its resources and versions
# (tools/inspect_product.py) and, for a signed build, its Authenticode signature (osslsigncode
# verify).
#
#   ARCH         x86 (PE32, i386) or x64 (PE32+, x86-64)
#   PAYLOAD_DIR  compare every raw-data resource with the file it was built from
# OPTIONS, passed on to tools/inspect_product.py:
#   --version V --manifest-version V --version-letter L   the versions the build was given
#                (needed: each is compared with the image; a built tree's product_inspection
#                test passes its own)
#   --oldest-system-exports DIR   every imported function must be on DIR's per-DLL lists
#   --signed     the build signed the image: its signature must verify
# OBJDUMP names the objdump to use (default: the mingw-w64 one for ARCH).
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/build-root.sh"
answer_help "$0" "$@"
usage="usage: inspect-product.sh [OPTIONS] EXE ARCH [PAYLOAD_DIR]"
options=()
signed=0
while [ $# -gt 0 ]; do
  case $1 in
    --signed) signed=1; options+=("$1"); shift ;;
    --version | --manifest-version | --version-letter | --oldest-system-exports)
      [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }
      options+=("$1" "$2"); shift 2 ;;
    --*) echo "unknown option $1; $usage" >&2; exit 2 ;;
    *) break ;;
  esac
done
exe=${1:?$usage}
arch=${2:?$usage}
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

# Which DLLs the product may import, and that it delay-loads none, is tools/inspect_product.py's
# check; here they are only listed for the summary.
imports=$(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' <<<"$headers" | tr -d '\r')
[ -n "$imports" ] || fail "no imports found"

folders=$root/installer/Packager/payload/payload_folders.def
files=$root/installer/Packager/payload/payload_files.def
# Debian's python3, which has python3-pefile (scripts/ensure-deps.sh), whatever python3 PATH finds.
/usr/bin/python3 "$root/tools/inspect_product.py" "$exe" --arch "$arch" --folders "$folders" --files "$files" \
  ${payload:+--payload-dir "$payload"} "${options[@]}" || failures=$((failures + 1))

# The signature: its digest must match the image and its signer's certificate must have made it.
# Trust in that certificate is the release's business, so the signer's own chain, taken from the
# signature, is the trust anchor here.
if [ "$signed" -eq 1 ]; then
  check=$(mktemp -d)
  if osslsigncode extract-signature -pem -in "$exe" -out "$check/signature.pem" >"$check/log" 2>&1 &&
     openssl pkcs7 -in "$check/signature.pem" -print_certs -out "$check/chain.pem" >>"$check/log" 2>&1 &&
     osslsigncode verify -CAfile "$check/chain.pem" -in "$exe" >>"$check/log" 2>&1; then
    grep -q 'Message digest algorithm *: SHA256' "$check/log" ||
      fail "the signature's digest is not SHA-256: $(grep -m1 'digest algorithm' "$check/log")"
    signature_note=", signature verified"
  else
    cat "$check/log"
    fail "the Authenticode signature does not verify"
  fi
  rm -rf "$check"
fi

if [ "$failures" -ne 0 ]; then
  echo "inspect-product: $exe failed"
  exit 1
fi
echo "inspect-product: $exe is a $format GUI program importing only $(echo $imports | tr ' ' ',')${signature_note:-}"
