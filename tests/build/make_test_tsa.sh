#!/usr/bin/env bash
# Makes a throwaway time-stamping authority for the signing tests: DIR/tsa.pem (self-signed, with
# the critical timeStamping key usage a TSA certificate must have), DIR/tsa.key and DIR/tsa.cnf,
# the `openssl ts -reply` configuration tests/build/loopback_tsa.py serves with. Valid for two days.
#
# usage: make_test_tsa.sh DIR
set -u
[ "${1:-}" != --help ] && [ "${1:-}" != -h ] || { sed -n '2,6s/^# \{0,1\}//p' "$0"; exit 0; }
dir=$(realpath -m "${1:?usage: make_test_tsa.sh DIR}")
mkdir -p "$dir"
echo 01 >"$dir/serial"
cat >"$dir/tsa.cnf" <<CONFIG
[ tsa ]
default_tsa = loopback
[ loopback ]
serial = $dir/serial
signer_cert = $dir/tsa.pem
certs = $dir/tsa.pem
signer_key = $dir/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_alg = sha256
ess_cert_id_chain = no
crypto_device = builtin
CONFIG
openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Throwaway launcher test TSA" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=critical,timeStamping" \
  -keyout "$dir/tsa.key" -out "$dir/tsa.pem" >"$dir/openssl.log" 2>&1 ||
  { cat "$dir/openssl.log"; echo "FAIL: cannot make the test TSA certificate"; exit 1; }
