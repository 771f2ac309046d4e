#!/usr/bin/env bash
# usage: scripts/guest-deps.sh
# Installs, with apt-get (through sudo when not root), what the x86 guest lane needs on the host
# and this machine lacks: qemu to boot the guest, debootstrap and e2fsprogs to make its disk
# image. scripts/test-x86-guest.sh and scripts/guest-image.sh call it.
set -eu
. "$(dirname "$0")/lib/build-root.sh"
answer_help "$0" "$@"
packages=(qemu-system-x86 debootstrap e2fsprogs)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "guest-deps: installing ${missing[*]} with apt-get" >&2
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  # Another apt run (the main dependency script) may hold the lock for a while.
  for attempt in 1 2 3 4 5 6 7 8 9 10; do
    $SUDO apt-get update -qq >/dev/null 2>&1 &&
      DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null 2>&1 && exit 0
    sleep 15
  done
  echo "guest-deps: could not install ${missing[*]}" >&2
  exit 1
fi
