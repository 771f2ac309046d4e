#!/usr/bin/env bash
# usage: scripts/guest-boot.sh [--write] IMAGE_DIR SHARE_DIR TIMEOUT_SECONDS
# Boots the x86 guest once; scripts/test-x86-guest.sh and scripts/guest-image.sh call it.
# The guest mounts SHARE_DIR (9p), runs its guest-run.sh and powers off; the console goes to
# standard output. Without --write the disk is booted with -snapshot and never changes. The qemu
# started here is ended by its process id when the time is up or this script is stopped.
set -u
. "$(dirname "$0")/lib/build-root.sh"
answer_help "$0" "$@"
[ $# -ge 3 ] && [ $# -le 4 ] || { echo "usage: scripts/guest-boot.sh [--write] IMAGE_DIR SHARE_DIR TIMEOUT_SECONDS" >&2; exit 2; }
snapshot=on
if [ "${1:-}" = --write ]; then snapshot=off; shift; fi
image=$1 share=$2 timeout=$3
# Software emulation: there is no KVM here. -smap off: with it, every 32-bit Wine process dies
# at an iret under this qemu.
qemu-system-x86_64 -accel tcg -cpu max,-smap -m 3G -smp 2 -nographic -nic none -no-reboot \
  -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
  -append "root=/dev/vda rw console=ttyS0 init=/sbin/guest-init panic=1 quiet loglevel=3" \
  -drive "file=$image/disk.img,format=raw,if=virtio,snapshot=$snapshot" \
  -virtfs "local,path=$share,mount_tag=share,security_model=none,id=share" </dev/null &
qemu=$!
trap 'kill "$qemu" 2>/dev/null; wait "$qemu" 2>/dev/null; exit 130' INT TERM HUP
trap 'kill "$qemu" 2>/dev/null || true' EXIT
waited=0
while kill -0 "$qemu" 2>/dev/null; do
  if [ "$waited" -ge "$timeout" ]; then
    echo "guest-boot: no power-off after $timeout s, qemu ended" >&2
    kill "$qemu" 2>/dev/null
    break
  fi
  sleep 1
  waited=$((waited + 1))
done
wait "$qemu"
