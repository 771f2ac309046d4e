#!/usr/bin/env bash
# Makes a throwaway self-signed code-signing certificate for the signing tests: DIR/cert.pem,
# DIR/key.pem and DIR/signer.p12 (protected by PASSWORD). Valid for two days.
#
# usage: make_test_signer.sh DIR PASSWORD
set -u
dir=$1 pass=$2
mkdir -p "$dir"
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Throwaway launcher test signer" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$dir/key.pem" -out "$dir/cert.pem" >"$dir/openssl.log" 2>&1 &&
  openssl pkcs12 -export -inkey "$dir/key.pem" -in "$dir/cert.pem" \
    -out "$dir/signer.p12" -passout "pass:$pass" >>"$dir/openssl.log" 2>&1 ||
  { cat "$dir/openssl.log"; echo "FAIL: cannot make the test certificate"; exit 1; }
