#!/usr/bin/env bash
# usage: scripts/ensure-deps.sh
# Installs, with apt-get (through sudo when not root), whatever the build and the tests need and
# this machine lacks; an installed package is left as it is, never upgraded. The other scripts
# call it first; it can be run alone to prepare a machine.
set -eu
. "$(dirname "$0")/lib/build-root.sh"
answer_help "$0" "$@"
packages=(cmake make g++ python3 mingw-w64 wine64 googletest libgtest-dev clang libclang-rt-14-dev binutils
          osslsigncode openssl python3-pefile python3-jsonschema)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "ensure-deps: installing ${missing[*]} with apt-get"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
fi
