#!/usr/bin/env bash
# The release command (scripts/release.sh) on a complete payload folder, and its --verify.
#
# A release signed with a throwaway key file (its password in a file): the output folder holds the
# product, its SPDX bill of materials, SHA256SUMS and the report and nothing else, SHA256SUMS
# verifies, the report's figures are those of the file and the payload, the files the payload
# table does not name are listed as left out (a case-only twin as the likely typo) and counted
# nowhere, the signature verifies, and the password is nowhere. The SBOM passes the SPDX 2.3
# checks (tests/build/spdx/) and lists every payload file with its digest and the launcher's; a
# second release of the same inputs, from another payload folder path and build root, writes the
# same SBOM bytes. That release also carries the Windows check kit (--check-kit): the kit tree's
# files, built with its own stand-in payload, each in SHA256SUMS; --verify passes on it and names a
# changed kit file and kit files reached through a link out of the folder.
#
# --verify passes on the folder; tests/build/release_signing_test.sh signs through a command with a
# timestamp and has --verify refuse changed copies.
#
# Each failure found before building (a payload file missing, a wrong or no password, options
# that do not go together, an output folder that exists) fails with its message, builds nothing
# and leaves no output folder; so does each refusal after building, on real builds: a build that
# fails, two builds that differ, a product the product check refuses. Where two files differ is
# located to the byte.
#
# usage: release_test.sh SOURCE_DIR WORK_DIR PAYLOAD_DIR BUILD_DIR
#   BUILD_DIR  a configured tree: the release is made with the versions in its cache
set -u
root=$1 work=$2 payload=$3 tree=$4
. "$root/tests/build/release_test_lib.sh"

# --- Failures found before building ----------------------------------------------------------
# The payload without one file.
gone=pqusb/PQUSB710/PQUSBXP/DPInst.exe
[ -f "$payload/$gone" ] || { echo "FAIL: the payload folder has no $gone to remove"; exit 1; }
copy_payload "$work/incomplete-payload" && rm "$work/incomplete-payload/$gone"
mkdir -p "$work/out/exists" && echo kept >"$work/out/exists/earlier-release.txt"
# case | the password's variable ("-": none) | output folder | arguments | message
cases=(
  "a payload file missing|LAUNCHER_SIGN_PASSWORD_FILE=$work/cert/password|$work/out/missing|--payload $work/incomplete-payload --sign $p12|missing payload file: $gone"
  "a wrong password in the file|LAUNCHER_SIGN_PASSWORD_FILE=$work/cert/wrong-password|$work/out/wrong|--payload $payload --sign $p12|cannot open $p12 with the password in $work/cert/wrong-password (wrong password"
  "a wrong password in the environment|LAUNCHER_SIGN_PASSWORD=wrong-$pass|$work/out/wrong-env|--payload $payload --sign $p12|cannot open $p12 with the password in LAUNCHER_SIGN_PASSWORD (wrong password"
  "no password, no terminal|-|$work/out/nopass|--payload $payload --sign $p12|--sign needs the key's password: name a file holding it in LAUNCHER_SIGN_PASSWORD_FILE, or run the release from a terminal"
  "a password file that does not exist|LAUNCHER_SIGN_PASSWORD_FILE=$work/cert/none|$work/out/nofile|--payload $payload --sign $p12|LAUNCHER_SIGN_PASSWORD_FILE names no file: $work/cert/none"
  "no such key|LAUNCHER_SIGN_PASSWORD_FILE=$work/cert/password|$work/out/nokey|--payload $payload --sign $work/cert/none.p12|the PKCS#12 file $work/cert/none.p12 does not exist"
  "not a PKCS#12 file|LAUNCHER_SIGN_PASSWORD_FILE=$work/cert/password|$work/out/notkey|--payload $payload --sign $work/cert/cert.pem|cannot open $work/cert/cert.pem with the password"
  "a key file and a signing command|-|$work/out/both|--payload $payload --sign $p12 --sign-command true|--sign and --sign-command exclude each other"
  "a timestamp without signing|-|$work/out/tsonly|--payload $payload --timestamp http://127.0.0.1:9|--timestamp needs --sign or --sign-command"
  "a timestamp that is no address|-|$work/out/tsbad|--payload $payload --sign-command true --timestamp 127.0.0.1|--timestamp needs an http:// or https:// address"
  "a signing setting for the builds|-|$work/out/define|--payload $payload -DLAUNCHER_SIGN_PKCS12=$p12|the release signs with --sign or --sign-command, not with -DLAUNCHER_SIGN_PKCS12="
  "a payload setting for the builds|-|$work/out/payload-define|--payload $payload -DLAUNCHER_PAYLOAD_DIR=$payload|the release takes its payload folder from --payload, not from -DLAUNCHER_PAYLOAD_DIR="
  "an output folder that exists|-|$work/out/exists|--payload $payload|$work/out/exists already exists"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name variable out arguments message <<<"$case"
  read -ra arguments <<<"$arguments"
  setting=()
  [ "$variable" = - ] || setting=("$variable")
  # No terminal: a release that would ask for the password must say so and stop.
  env -u LAUNCHER_SIGN_PASSWORD -u LAUNCHER_SIGN_PASSWORD_FILE ${setting[@]+"${setting[@]}"} \
    bash "$root/scripts/release.sh" "${arguments[@]}" --out "$out" </dev/null >"$work/case.log" 2>&1
  rc=$?
  problems=()
  [ $rc -ne 0 ] || problems+=("exit status 0")
  grep -qF -- "$message" "$work/case.log" || problems+=("no message '$message'")
  grep -q "^release: FAILED: " "$work/case.log" || problems+=("no line saying that the release failed")
  [ ! -e "$LAUNCHER_BUILD_ROOT/release-builds" ] || problems+=("it built before failing")
  if [ "$out" = "$work/out/exists" ]; then
    [ "$(ls -A "$out")" = earlier-release.txt ] || problems+=("the existing folder changed")
  else
    [ ! -e "$out" ] || problems+=("it left $out")
  fi
  [ -z "$(ls -A "$work/out" | grep -v '^exists$')" ] || problems+=("it left $(ls -A "$work/out" | tr '\n' ' ')")
  grep -qF "$pass" "$work/case.log" && problems+=("the password is in its output")
  if [ ${#problems[@]} -gt 0 ]; then
    cat "$work/case.log"
    fail "$name: ${problems[*]}"
  fi
done

# --- Refusals after the checks, on real builds ------------------------------------------------
# A configure that fails (a malformed version); a toolchain whose output depends on the time zone
# (the release builds the second time in another, so the two files differ); a toolchain that
# stamps its images, which the product check refuses before a second build. Each stops the
# release with its message and leaves no output folder, nor anything beside it.
faulty=$root/tests/build/faulty_toolchain.sh
builds=$LAUNCHER_BUILD_ROOT/release-builds
# case | cache setting | message | the log has | the log has not ("": nothing asked)
refusals=(
  "a build that fails|-DLAUNCHER_VERSION=not-a-version|the build in $builds/first failed||checking the product"
  "two builds that differ|-DCMAKE_CXX_COMPILER_LAUNCHER=$faulty;zone-dependent|the two builds differ: first at byte offset |building it again in |released into"
  "a product the check refuses|-DCMAKE_CXX_LINKER_LAUNCHER=$faulty;timestamped|the product check refused $builds/first/|link timestamp|building it again in"
)
refused=0
for case in "${refusals[@]}"; do
  IFS='|' read -r name setting message has hasnot <<<"$case"
  # A folder of its own: what one case left must not stop the next before it builds.
  refused=$((refused + 1))
  out=$work/out/refused-$refused
  # The first build in UTC, whatever the machine's zone; the release makes the second in another.
  TZ=UTC release --payload "$payload" --out "$out" "$setting" >"$work/case.log" 2>&1
  rc=$?
  problems=()
  [ $rc -ne 0 ] || problems+=("exit status 0")
  grep -qF -- "release: FAILED: $message" "$work/case.log" || problems+=("no message '$message'")
  [ -z "$has" ] || grep -qF -- "$has" "$work/case.log" || problems+=("no '$has' in its output")
  [ -z "$hasnot" ] || ! grep -qF -- "$hasnot" "$work/case.log" || problems+=("'$hasnot' in its output")
  [ ! -e "$out" ] || problems+=("it left $out")
  [ -z "$(ls -A "$work/out" | grep -v '^exists$')" ] || problems+=("it left $(ls -A "$work/out" | tr '\n' ' ')")
  if [ ${#problems[@]} -gt 0 ]; then
    tail -40 "$work/case.log"
    fail "$name: ${problems[*]}"
  fi
done

# --- A signed release ------------------------------------------------------------------------
# From the payload with two files the table does not name: an extra one and a case-only twin.
copy_payload "$work/payload-with-extras"
echo "notes" >"$work/payload-with-extras/pqusb/notes.txt"
cp "$payload/setup.ini" "$work/payload-with-extras/SETUP.INI"
out=$work/out/release
LAUNCHER_SIGN_PASSWORD_FILE=$work/cert/password release --payload "$work/payload-with-extras" --sign "$p12" \
  --out "$out" "${versions[@]}" >"$work/release.log" 2>&1 ||
  { tail -40 "$work/release.log"; echo "FAIL: the signed release failed"; exit 1; }
exe=$out/PQVirtualPortDriverSetup.exe
[ "$(ls -A "$out" | LC_ALL=C sort | tr '\n' ' ')" = "PQVirtualPortDriverSetup.exe SHA256SUMS release-report.txt sbom.spdx.json " ] ||
  fail "the output folder holds: $(ls -A "$out" | tr '\n' ' ')"
[ "$(ls -A "$work/out")" = "$(printf 'exists\nrelease')" ] ||
  fail "beside the output folder: $(ls -A "$work/out" | tr '\n' ' ')"
(cd "$out" && sha256sum --strict -c SHA256SUMS) >"$work/sums.log" 2>&1 || { cat "$work/sums.log"; fail "SHA256SUMS does not verify"; }
[ "$(cut -d' ' -f3 "$out/SHA256SUMS" | tr '\n' ' ')" = "PQVirtualPortDriverSetup.exe release-report.txt sbom.spdx.json " ] ||
  fail "SHA256SUMS lists: $(cut -d' ' -f3 "$out/SHA256SUMS" | tr '\n' ' ')"

# The report's figures, each against the file, the payload folder, the tree's cache or the system.
# The payload's figures are those of the folder without the two extra files.
report() { sed -n "s/^$1: *//p" "$out/release-report.txt"; }
payload_listing() { (cd "$payload" && find . -type f -printf '%P\n' | LC_ALL=C sort); }
# figure | the report's value | the value it must have
figures=(
  "size|$(report size)|$(stat -c %s "$exe") bytes"
  "sha256|$(report sha256)|$(sha256sum "$exe" | cut -d' ' -f1)"
  "version|$(report version)|$(cached LAUNCHER_VERSION)"
  "manifest version|$(report 'manifest version')|$(cached LAUNCHER_MANIFEST_VERSION)"
  "version letter|$(report 'version letter')|$(cached LAUNCHER_VERSION_LETTER)"
  "payload files|$(report 'payload files')|$(payload_listing | wc -l)"
  "payload bytes|$(report 'payload bytes')|$(cd "$payload" && find . -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')"
  "payload digest|$(report 'payload digest')|$(payload_listing | (cd "$payload" && xargs -d '\n' sha256sum) | sha256sum | cut -d' ' -f1)"
  "SOURCE_DATE_EPOCH|$(report SOURCE_DATE_EPOCH)|$SOURCE_DATE_EPOCH"
)
for figure in "${figures[@]}"; do
  IFS='|' read -r name reported wanted <<<"$figure"
  [ -n "$wanted" ] && [ "$reported" = "$wanted" ] || fail "the report's $name is '$reported', not '$wanted'"
done
# part of a figure | the report's line
contained=(
  "$(i686-w64-mingw32-g++-win32 --version | head -1)|$(report compiler)"
  "$(dpkg-query -W -f '${Version}' g++-mingw-w64-i686-win32)|$(report compiler)"
  "binutils-mingw-w64-i686 $(dpkg-query -W -f '${Version}' binutils-mingw-w64-i686)|$(report binutils)"
  "yes: SHA-256 by $signer, signing time $SOURCE_DATE_EPOCH (2023-11-14 22:13:20 UTC), no timestamp server; signed with the PKCS#12 file $p12|$(report signed)"
  "sbom.spdx.json (SPDX 2.3|$(report 'bill of materials')"
)
for figure in "${contained[@]}"; do
  IFS='|' read -r wanted reported <<<"$figure"
  [[ "$reported" == *"$wanted"* ]] || fail "the report says '$reported', without '$wanted'"
done
left_out=$(sed -n '/^payload left out:/,/^[^ ]/p' "$out/release-report.txt" | grep '^  ')
[ "$(report 'payload left out')" = "2 files of the payload folder that the payload table does not name:" ] ||
  fail "the report's payload left out is '$(report 'payload left out')'"
[ "$left_out" = "$(printf '  %s\n' "SETUP.INI (differs from the table's setup.ini only in case: likely a typo)" pqusb/notes.txt)" ] ||
  fail "the report lists as left out: $left_out"
grep -qF "left out, not in the payload table: pqusb/notes.txt" "$work/release.log" ||
  fail "the release did not say what it leaves out"

osslsigncode verify -CAfile "$work/cert/cert.pem" -in "$exe" >"$work/verify.log" 2>&1 ||
  { cat "$work/verify.log"; fail "the released product's signature does not verify"; }
grep -rqF "$pass" "$out" "$LAUNCHER_BUILD_ROOT" "$work/release.log" && fail "the password is in the output, a build or the log"

# The bill of materials.
check_sbom "$out" --signer "$signer"

# The same inputs from another path of the payload folder (the one without the extra files) and
# another build root and output folder, with the check kit beside it: the same bill of materials,
# byte for byte.
again=$work/again/release
LAUNCHER_BUILD_ROOT=$work/root-again LAUNCHER_SIGN_PASSWORD_FILE=$work/cert/password \
  release --payload "$payload" --sign "$p12" --check-kit --out "$again" "${versions[@]}" >"$work/again.log" 2>&1 ||
  { tail -40 "$work/again.log"; fail "the second signed release failed"; }
cmp "$out/sbom.spdx.json" "$again/sbom.spdx.json" ||
  { diff "$out/sbom.spdx.json" "$again/sbom.spdx.json" | head -20; fail "two releases of the same inputs wrote different SBOMs"; }

# The check kit beside it: the kit tree's four files, covered by SHA256SUMS and named in the
# report, its launcher the one built with that tree's own stand-in payload.
kit_tree=$work/root-again/release-builds/check-kit
kit_names="README.txt check-launcher.exe planted_library.dll PQVirtualPortDriverSetup.exe"
[ "$(ls -A "$again/windows-check-kit" | LC_ALL=C sort | tr '\n' ' ')" = "$(tr ' ' '\n' <<<"$kit_names" | LC_ALL=C sort | tr '\n' ' ')" ] ||
  fail "the check kit holds: $(ls -A "$again/windows-check-kit" | tr '\n' ' ')"
for kit_file in $kit_names; do
  cmp -s "$again/windows-check-kit/$kit_file" "$kit_tree/windows-check-kit/$kit_file" || fail "the kit's $kit_file is not the kit tree's"
  grep -qE "^[0-9a-f]{64}  windows-check-kit/$kit_file\$" "$again/SHA256SUMS" || fail "SHA256SUMS does not list the kit's $kit_file"
done
[ "$(sed -n 's/^LAUNCHER_PAYLOAD_DIR:[A-Z]*=//p' "$kit_tree/CMakeCache.txt")" = "$kit_tree/standin-payload" ] ||
  fail "the check kit was built with another payload than its own stand-in one"
[[ $(sed -n 's/^check kit: *//p' "$again/release-report.txt") == "windows-check-kit/, 4 files, "*" bytes: built from the same sources with the stand-in payload"* ]] ||
  fail "the report says check kit: $(sed -n 's/^check kit: *//p' "$again/release-report.txt")"
[ "$(report 'check kit')" = none ] || fail "a release without --check-kit reports the check kit: $(report 'check kit')"
(cd "$again" && sha256sum --strict -c SHA256SUMS) >"$work/sums.log" 2>&1 || { cat "$work/sums.log"; fail "SHA256SUMS of the release with the kit does not verify"; }
verify "$again" >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; fail "--verify refuses $again, with its check kit"; }
# The kit's files reached through a link out of the folder, and a kit file changed.
mv "$again/windows-check-kit" "$work/again/kit-elsewhere" && ln -s ../kit-elsewhere "$again/windows-check-kit"
verify "$again" >"$work/verify.log" 2>&1 && fail "--verify passes a release whose kit is a link out of the folder"
grep -qF "release: verify: FAILED: windows-check-kit/PQVirtualPortDriverSetup.exe, listed in SHA256SUMS, is missing" "$work/verify.log" ||
  { cat "$work/verify.log"; fail "--verify does not name the kit reached through a link"; }
rm "$again/windows-check-kit" && mv "$work/again/kit-elsewhere" "$again/windows-check-kit"
flip_byte "$again/windows-check-kit/check-launcher.exe" 1000
verify "$again" >"$work/verify.log" 2>&1 && fail "--verify passes a release whose kit changed"
grep -qF "release: verify: FAILED: windows-check-kit/check-launcher.exe does not match SHA256SUMS" "$work/verify.log" ||
  { cat "$work/verify.log"; fail "--verify does not name the kit's changed file"; }
rm -rf "$work/root-again" "$work/again"

verify "$out" >"$work/verify.log" 2>&1 || { cat "$work/verify.log"; fail "--verify refuses $out"; }

# How the release says where two builds differ: one byte changed in the resources.
offset=$(( $(stat -c %s "$exe") / 2 ))
cp "$exe" "$work/changed.exe"
flip_byte "$work/changed.exe" "$offset"
where=$(python3 "$root/tools/first_difference.py" "$exe" "$work/changed.exe")
[ "$where" = "first at byte offset $offset (0x$(printf %x "$offset")), in section .rsrc; 1 of the first $(stat -c %s "$exe") bytes differ" ] ||
  fail "the difference is reported as '$where'"

[ $failures -eq 0 ] || exit 1
echo "release_test: a signed release of $(report 'payload files') payload files, complete and verified, with" \
  "the same SBOM from a second release; ${#cases[@]} failures found before building and ${#refusals[@]} after" \
  "left no output"
