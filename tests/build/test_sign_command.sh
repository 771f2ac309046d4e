#!/usr/bin/env bash
# A signing command for the release tests, standing in for a token's, an HSM's or a signing
# service's tool: signs FILE in place with osslsigncode (SHA-256), the key and certificate given
# as PEM files and no password, as a token signs without handing out its key. "fails" exits 3
# without signing; "leaves-unsigned" exits 0 without signing.
#
# usage: test_sign_command.sh signs|fails|leaves-unsigned KEY_PEM CERT_PEM FILE
set -u
[ "${1:-}" != --help ] && [ "${1:-}" != -h ] || { sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0; }
[ $# -eq 4 ] || { echo "usage: test_sign_command.sh signs|fails|leaves-unsigned KEY_PEM CERT_PEM FILE" >&2; exit 2; }
mode=$1 key=$2 cert=$3 file=$4
case $mode in
  signs)
    osslsigncode sign -certs "$cert" -key "$key" -h sha256 -n "Vantrel PQ Virtual Port Driver Installer" \
      -in "$file" -out "$file.signing" >"$file.signing.log" 2>&1 ||
      { cat "$file.signing.log" >&2; rm -f "$file.signing" "$file.signing.log"; exit 1; }
    rm -f "$file.signing.log"
    mv "$file.signing" "$file" ;;
  fails) echo "test_sign_command: the token refused to sign" >&2; exit 3 ;;
  leaves-unsigned) echo "test_sign_command: signed (not really)" ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
