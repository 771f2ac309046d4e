#!/usr/bin/env bash
# usage: . scripts/lib/release-verify.sh   (sourced by scripts/release.sh for --verify)
# verify_release DIR [PAYLOAD_DIR]: checks a release folder as received, building nothing, and
# stops at the first thing that differs, naming it. In this order:
#   1. every file of the folder against SHA256SUMS, which lists the three files a release writes
#      and every other file there (the check kit's in windows-check-kit/);
#   2. the signature: it verifies (scripts/inspect-product.sh's trust anchor: the certificates it
#      carries) by the signer the SBOM and the report record; a signature they record that the
#      launcher lacks is a stripped signature, one they do not record fails too;
#   3. the product check, with the versions the report records (and PAYLOAD_DIR when given);
#   4. every payload file the SBOM lists against the launcher's raw-data resource of that id;
#   5. the launcher's SHA-256 against the SBOM's.
# Uses product_check and python from scripts/release.sh.

verify_failed() { echo "release: verify: FAILED: $*" >&2; exit 1; }

verify_sums() {  # DIR: every file there against SHA256SUMS
  local dir=$1 line number=0 digest file listed=" "
  [ -f "$dir/SHA256SUMS" ] || verify_failed "$dir holds no SHA256SUMS"
  while IFS= read -r line || [ -n "$line" ]; do
    number=$((number + 1))
    [[ $line =~ ^([0-9a-f]{64})\ [\ *]([^/].*)$ ]] ||
      verify_failed "line $number of SHA256SUMS is no \"<SHA-256>  <file>\" line: $line"
    digest=${BASH_REMATCH[1]} file=${BASH_REMATCH[2]}
    # A path inside the folder, in sha256sum's own spelling: no step up, out or through a link.
    [[ /$file/ != */../* && /$file/ != */./* && /$file/ != *//* ]] ||
      verify_failed "line $number of SHA256SUMS names a path outside the folder: $file"
    [ -f "$dir/$file" ] && [ "$(realpath -e -- "$dir/$file" 2>/dev/null)" = "$(realpath -e -- "$dir")/$file" ] ||
      verify_failed "$file, listed in SHA256SUMS, is missing"
    [ "$(sha256sum <"$dir/$file" | cut -d' ' -f1)" = "$digest" ] || verify_failed "$file does not match SHA256SUMS"
    listed+="$file "
  done <"$dir/SHA256SUMS"
  for file in PQVirtualPortDriverSetup.exe release-report.txt sbom.spdx.json; do
    [[ $listed == *" $file "* ]] || verify_failed "SHA256SUMS does not list $file"
  done
  while IFS= read -r file; do
    [ "$file" = SHA256SUMS ] || [[ $listed == *" $file "* ]] || verify_failed "$file is in the folder but not in SHA256SUMS"
  done < <(find "$dir" -mindepth 1 ! -type d -printf '%P\n' | LC_ALL=C sort)
}

verify_release() {
  local dir=$1 payload=$2
  local exe=$dir/PQVirtualPortDriverSetup.exe report=$dir/release-report.txt sbom=$dir/sbom.spdx.json
  local claimed_signer signature actual_signer reported signed=0 checked log
  [ -d "$dir" ] || verify_failed "$dir is no folder"
  [ -z "$payload" ] || [ -d "$payload" ] || verify_failed "the payload folder $payload does not exist"
  verify_sums "$dir"
  reported() { sed -n "s/^$1: *//p" "$report"; }

  claimed_signer=$($python tools/sbom_check.py signer "$sbom") || verify_failed "$claimed_signer"
  reported=$(reported signed)
  signature=$($python tools/authenticode.py "$exe" 2>&1) ||
    verify_failed "the launcher's signature: ${signature#authenticode: }"
  if [ "$signature" = unsigned ]; then
    [ "$claimed_signer" = unsigned ] && [ "$reported" = no ] ||
      verify_failed "signature stripped: the release records the launcher as signed (SBOM: $claimed_signer; report: $reported), but it carries no signature"
    checked="unsigned, as the release records"
  else
    actual_signer=$(sed -n 's/^signer //p' <<<"$signature")
    [ "$claimed_signer" != unsigned ] && [ "$reported" != no ] ||
      verify_failed "the launcher carries a signature (by $actual_signer) that the release does not record"
    [ "$actual_signer" = "$claimed_signer" ] ||
      verify_failed "the launcher is signed by $actual_signer, the SBOM says by $claimed_signer"
    [[ $reported == "yes: SHA-256 by $actual_signer,"* ]] ||
      verify_failed "the launcher is signed by $actual_signer, the report says: $reported"
    signed=1
    checked="signed by $actual_signer, verified"
    grep -q '^timestamp ' <<<"$signature" &&
      checked+=", timestamped $(date -u -d "@$(sed -n 's/^timestamp //p' <<<"$signature")" '+%Y-%m-%d %H:%M:%S UTC') by $(sed -n 's/^tsa //p' <<<"$signature")"
  fi
  echo "release: verify: SHA256SUMS matches; the launcher is $checked"

  log=$(mktemp)
  product_check "$exe" "$(reported version)" "$(reported 'manifest version')" "$(reported 'version letter')" \
    "$signed" "$payload" >"$log" 2>&1 ||
    { cat "$log"; rm -f "$log"; verify_failed "the product check refused $exe${payload:+ (with the payload folder $payload)}"; }
  echo "release: verify: $(tail -1 "$log")"
  rm -f "$log"
  checked=$($python tools/sbom_check.py resources "$sbom" "$exe") || verify_failed "$checked"
  echo "release: verify: $checked"
  checked=$($python tools/sbom_check.py launcher "$sbom" "$exe") || verify_failed "$checked"
  echo "release: verify: $checked"
  echo "release: verify: $dir is the release its SBOM and report describe"
}

# Run rather than sourced: it has nothing to do but say what it is.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  . "$(dirname "$0")/build-root.sh"
  answer_help "$0" "$@"
  echo "release-verify.sh is sourced by scripts/release.sh, not run; see --help" >&2
  exit 2
fi
