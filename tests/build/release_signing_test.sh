#!/usr/bin/env bash
# The release command signing through a command, with a timestamp, and --verify on what it wrote.
#
# A signing command (tests/build/test_sign_command.sh around osslsigncode, standing in for a
# token's tool) that fails, and one that says it signed but left the file as it was: each stops
# the release, after its first build, with its message and no output folder. The same command
# that signs, with a timestamp from a time-stamping authority on the loopback address
# (tests/build/loopback_tsa.py): the launcher carries the timestamp, osslsigncode verify shows
# it, report and SBOM name the signer and the authority. --verify passes on that folder (and with
# the payload folder it was built from) and fails, naming the cause and only it, on copies each
# changed in one way.
#
# usage: release_signing_test.sh SOURCE_DIR WORK_DIR PAYLOAD_DIR BUILD_DIR
#   BUILD_DIR  a configured tree: the release is made with the versions in its cache
set -u
root=$1 work=$2 payload=$3 tree=$4
. "$root/tests/build/release_test_lib.sh"

# --- Signing commands that do not sign ---------------------------------------------------------
builds=$LAUNCHER_BUILD_ROOT/release-builds
# case | the command's mode | message | the log has
refusals=(
  "a signing command that fails|fails|the signing command failed (exit status 3): $sign_command fails|the token refused to sign"
  "a signing command that leaves it unsigned|leaves-unsigned|the signing command left PQVirtualPortDriverSetup.exe unsigned|signed (not really)"
)
for case in "${refusals[@]}"; do
  IFS='|' read -r name mode message has <<<"$case"
  out=$work/out/refused-$mode
  release --payload "$payload" --out "$out" --sign-command "$sign_command $mode $keys" >"$work/case.log" 2>&1
  rc=$?
  problems=()
  [ $rc -ne 0 ] || problems+=("exit status 0")
  grep -qF -- "release: FAILED: $message" "$work/case.log" || problems+=("no message '$message'")
  grep -qF -- "$has" "$work/case.log" || problems+=("no '$has' in its output")
  grep -qF -- "signing $builds/signed/PQVirtualPortDriverSetup.exe through the signing command" "$work/case.log" ||
    problems+=("it did not say that it signs")
  ! grep -qF -- "building it again in" "$work/case.log" || problems+=("it built a second time")
  [ -z "$(ls -A "$work/out")" ] || problems+=("it left $(ls -A "$work/out" | tr '\n' ' ')")
  if [ ${#problems[@]} -gt 0 ]; then
    tail -40 "$work/case.log"
    fail "$name: ${problems[*]}"
  fi
done

# --- A release signed through a command, with a timestamp ------------------------------------
bash "$root/tests/build/make_test_tsa.sh" "$work/tsa" || exit 1
# The authority stops by itself after its lifetime; the test stops it as soon as it is done.
$python "$root/tests/build/loopback_tsa.py" "$work/tsa/tsa.cnf" "$work/tsa/port" "$work/tsa/requests.log" 300 \
  >"$work/tsa/server.log" 2>&1 &
tsa_pid=$!
trap 'kill "$tsa_pid" 2>/dev/null' EXIT
for _ in $(seq 100); do [ -s "$work/tsa/port" ] && break; sleep 0.1; done
[ -s "$work/tsa/port" ] || { cat "$work/tsa/server.log"; echo "FAIL: the time-stamping authority did not start"; exit 1; }
tsa_url=http://127.0.0.1:$(cat "$work/tsa/port")
stamped=$work/out/stamped
release --payload "$payload" --sign-command "$sign_command signs $keys" --timestamp "$tsa_url" --out "$stamped" \
  "${versions[@]}" >"$work/stamped.log" 2>&1 ||
  { tail -40 "$work/stamped.log"; echo "FAIL: the release signed through a command failed"; exit 1; }
kill "$tsa_pid" 2>/dev/null
grep -q '^request of [0-9]* bytes: openssl ts -reply ended with 0' "$work/tsa/requests.log" ||
  fail "the time-stamping authority answered no request: $(cat "$work/tsa/requests.log" 2>/dev/null)"
osslsigncode verify -CAfile "$work/cert/cert.pem" -TSA-CAfile "$work/tsa/tsa.pem" -in "$stamped/PQVirtualPortDriverSetup.exe" \
  >"$work/stamped-verify.log" 2>&1 || { cat "$work/stamped-verify.log"; fail "the signature signed through a command does not verify"; }
for line in "Timestamp time: " "Issuer: /CN=Throwaway launcher test TSA" "Timestamp Server Signature verification: ok"; do
  grep -qF "$line" "$work/stamped-verify.log" || fail "osslsigncode verify does not show '$line'"
done
stamped_report() { sed -n "s/^$1: *//p" "$stamped/release-report.txt"; }
[[ $(stamped_report signed) == "yes: SHA-256 by $signer, signing time "*" from the timestamp; signed through the signing command" ]] ||
  fail "the report says signed: $(stamped_report signed)"
[ "$(stamped_report timestamp)" = "RFC 3161 from $tsa_url, by CN=Throwaway launcher test TSA" ] ||
  fail "the report says timestamp: $(stamped_report timestamp)"
check_sbom "$stamped" --signer "$signer" --tsa "$tsa_url"

# --- --verify on the release folder and on copies each changed in one way ---------------------
verify "$stamped" >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; fail "--verify refuses $stamped"; }
grep -qF "the launcher is signed by $signer, verified, timestamped " "$work/verify.log" ||
  fail "--verify does not tell the timestamp: $(cat "$work/verify.log")"
verify "$stamped" --payload "$payload" >"$work/verify.log" 2>&1 ||
  { cat "$work/verify.log"; fail "--verify --payload refuses $stamped with the payload it was built from"; }

launcher_offset=$(( $(stat -c %s "$stamped/PQVirtualPortDriverSetup.exe") / 2 ))
setup_file=$($python -c "import json, sys; d = json.load(open(sys.argv[1])); print(d['files'][0]['fileName'])" "$stamped/sbom.spdx.json")
changed_payload=$work/changed-payload
copy_payload "$changed_payload" && rm "$changed_payload/setup.ini" && cp "$payload/setup.ini" "$changed_payload/setup.ini" &&
  echo "; one more line" >>"$changed_payload/setup.ini"
# case | what changes the copy (on $copy) | --payload folder ("": none) | message
verify_cases=(
  "one byte of the launcher changed|flip_byte \$copy/PQVirtualPortDriverSetup.exe $launcher_offset||PQVirtualPortDriverSetup.exe does not match SHA256SUMS"
  "one byte of the launcher changed, SHA256SUMS written anew|flip_byte \$copy/PQVirtualPortDriverSetup.exe $launcher_offset; resum \$copy||the launcher's signature: the Authenticode signature does not verify"
  "a payload file's digest changed in the SBOM|edit_sbom \$copy \"d['files'][0]['checksums'][1]['checksumValue'] = '0' * 64\"||sbom.spdx.json does not match SHA256SUMS"
  "a payload file's digest changed in the SBOM, SHA256SUMS written anew|edit_sbom \$copy \"d['files'][0]['checksums'][1]['checksumValue'] = '0' * 64\"; resum \$copy||payload file $setup_file: the launcher's resource"
  "the launcher's digest changed in the SBOM, SHA256SUMS written anew|edit_sbom \$copy \"d['packages'][0]['checksums'][1]['checksumValue'] = '0' * 64\"; resum \$copy||the launcher's SHA-256 is $(sha256sum <"$stamped/PQVirtualPortDriverSetup.exe" | cut -d' ' -f1), the SBOM says $(printf '0%.0s' $(seq 64))"
  "SHA256SUMS edited|sed -i '2{s/^0/1/;t;s/^./0/}' \$copy/SHA256SUMS||release-report.txt does not match SHA256SUMS"
  "SHA256SUMS without the SBOM|sed -i '/sbom.spdx.json\$/d' \$copy/SHA256SUMS||SHA256SUMS does not list sbom.spdx.json"
  "a file added to the folder|echo notes >\$copy/notes.txt||notes.txt is in the folder but not in SHA256SUMS"
  "the signature stripped, SHA256SUMS written anew|rm \$copy/PQVirtualPortDriverSetup.exe; osslsigncode remove-signature -in $stamped/PQVirtualPortDriverSetup.exe -out \$copy/PQVirtualPortDriverSetup.exe >/dev/null; resum \$copy||signature stripped: the release records the launcher as signed (SBOM: $signer"
  "a payload folder with one file changed|:|$changed_payload|the product check refused"
)
for case in "${verify_cases[@]}"; do
  IFS='|' read -r name change against message <<<"$case"
  copy=$work/verify-copy
  rm -rf "$copy" && cp -r "$stamped" "$copy"
  eval "$change"
  verify "$copy" ${against:+--payload "$against"} >"$work/verify.log" 2>&1
  rc=$?
  problems=()
  [ $rc -ne 0 ] || problems+=("exit status 0")
  grep -qF -- "release: verify: FAILED: $message" "$work/verify.log" || problems+=("no message '$message'")
  [ "$(grep -c 'FAILED' "$work/verify.log")" = 1 ] || problems+=("not one failure named")
  if [ ${#problems[@]} -gt 0 ]; then
    cat "$work/verify.log"
    fail "--verify on a copy with $name: ${problems[*]}"
  fi
done
rm -rf "$work/verify-copy" "$changed_payload"

[ $failures -eq 0 ] || exit 1
echo "release_signing_test: ${#refusals[@]} signing commands that do not sign stopped the release;" \
  "one that signs, with a loopback timestamp, made a release --verify passes and that named the change" \
  "in ${#verify_cases[@]} copies"
