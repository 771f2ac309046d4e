#!/usr/bin/env bash
# Signing: a throwaway self-signed code-signing certificate, a signed x86-64 launcher built with
# it, verified by osslsigncode and by the product inspection (which must refuse a changed byte),
# the password nowhere in the build folder or its log, a wrong password leaving no launcher
# behind, a second signing with the same SOURCE_DATE_EPOCH giving the same bytes, and a silent
# install under Wine by the signed launcher that sees every payload file byte for byte.
#
# usage: signing_test.sh SOURCE_DIR WORK_DIR PAYLOAD_DIR WINE_TESTS_EXE
# Environment: WINEPREFIX and the Wine tests' variables (LAUNCHER_EXE is replaced).
set -u
root=$1 work=$2 payload=$3 wine_tests=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
. "$root/scripts/wine-env.sh" || exit 1
rm -rf "$work" && mkdir -p "$work"

pass=$(openssl rand -hex 16)
bash "$root/tests/build/make_test_signer.sh" "$work/cert" "$pass" || exit 1

build=$work/build
exe=$build/installer/Packager/PQVirtualPortDriverSetup.exe
export SOURCE_DATE_EPOCH=1700000000
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-x86_64.cmake" \
  -DLAUNCHER_PAYLOAD_DIR="$payload" -DLAUNCHER_SIGN_PKCS12="$work/cert/signer.p12" >"$work/build.log" 2>&1 &&
  LAUNCHER_SIGN_PASSWORD=$pass cmake --build "$build" --target launcher -j2 >>"$work/build.log" 2>&1 ||
  { tail -30 "$work/build.log"; echo "FAIL: the signed build failed"; exit 1; }

grep -q 'launcher: PQVirtualPortDriverSetup.exe signed with .*(SHA-256)' "$work/build.log" ||
  fail "the build did not say that it signed"
grep -rqF "$pass" "$build" "$work/build.log" && fail "the password is in the build folder or its log"

osslsigncode verify -CAfile "$work/cert/cert.pem" -in "$exe" >"$work/verify.log" 2>&1 ||
  { cat "$work/verify.log"; fail "osslsigncode verify refused the signed launcher"; }
grep -q 'Message digest algorithm *: SHA256' "$work/verify.log" || fail "the signature is not SHA-256"

# The versions the signed build was configured with (its cache), so they are stated only where
# the build takes them from.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
inspect=(bash "$root/scripts/inspect-product.sh" --signed --version "$(cached LAUNCHER_VERSION)"
         --manifest-version "$(cached LAUNCHER_MANIFEST_VERSION)"
         --version-letter "$(cached LAUNCHER_VERSION_LETTER)")
"${inspect[@]}" "$exe" x64 "$payload" >"$work/inspect.log" 2>&1 ||
  { cat "$work/inspect.log"; fail "the inspection refused the signed launcher"; }
# One byte changed in the middle of the payload: the signature no longer matches the image.
cp "$exe" "$work/changed.exe"
at=$(( $(stat -c %s "$exe") / 2 ))
byte=$(od -An -tu1 -j "$at" -N1 "$exe" | tr -d ' ')
printf "$(printf '\\%03o' $(( (byte + 1) % 256 )))" | dd of="$work/changed.exe" bs=1 seek="$at" conv=notrunc 2>/dev/null
"${inspect[@]}" "$work/changed.exe" x64 >"$work/inspect-changed.log" 2>&1 &&
  fail "the inspection passed a signed launcher with a changed byte"
grep -q 'signature does not verify' "$work/inspect-changed.log" || fail "the changed byte was not reported"

# The same key, image and SOURCE_DATE_EPOCH sign into the same bytes.
cp "$exe" "$work/first.exe"
rm -f "$exe"
LAUNCHER_SIGN_PASSWORD=$pass cmake --build "$build" --target launcher -j2 >"$work/rebuild.log" 2>&1 ||
  { tail -20 "$work/rebuild.log"; fail "the second signed build failed"; }
cmp -s "$work/first.exe" "$exe" || fail "two signings with the same SOURCE_DATE_EPOCH differ"

# The silent install by the signed launcher, under Wine: every payload file byte for byte.
LAUNCHER_EXE=$(winpath "$exe") "$root/scripts/wine-run.sh" "$wine_tests" \
  --gtest_filter=InstallRun.SilentInstallRunsTheSetupBesideTheWholePayload >"$work/wine.log" 2>&1
wine_rc=$?
grep -q '^\[  PASSED  \] 1 test' "$work/wine.log" && [ $wine_rc -eq 0 ] ||
  { tail -40 "$work/wine.log"; fail "the signed launcher's silent install did not see its whole payload"; }

# A wrong password fails the build and leaves no launcher that a later build could take for
# up to date.
rm -f "$exe"
LAUNCHER_SIGN_PASSWORD=wrong-$pass cmake --build "$build" --target launcher -j2 >"$work/wrong.log" 2>&1 &&
  fail "a build with a wrong password succeeded"
[ -e "$exe" ] && fail "a failed signing left $exe behind"
grep -q 'launcher: signing failed' "$work/wrong.log" || fail "the failed signing was not reported"

[ $failures -eq 0 ] || exit 1
echo "signing_test: signed with SHA-256, verified, refused when changed, reproducible, installs under Wine"
