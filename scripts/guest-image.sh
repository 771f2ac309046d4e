#!/usr/bin/env bash
# usage: scripts/guest-image.sh
# Prepares the x86 guest: a small Debian system with 32-bit Wine that qemu boots with its own
# kernel, so the 32-bit launcher runs even where the host kernel runs no 32-bit code. Prints the
# folder that holds the kernel, the initrd and the disk image. scripts/test-x86-guest.sh and
# scripts/test.sh call it; it can be run alone to make the image ahead of time.
#
# The result is cached in $LAUNCHER_GUEST_CACHE (default ~/.cache/pq-launcher-guest), in a
# folder named after the image's sources: this script's code (not this usage text) and the
# files of tests/guest/image/ that go into the image. A change there makes a new image; the same
# sources reuse the old one. Runs are booted with -snapshot, so the cached image never changes.
# Needs root (debootstrap, chroot), and the Debian mirror the machine's apt sources name
# (LAUNCHER_GUEST_MIRROR names another).
set -euo pipefail
. "$(dirname "$0")/lib/build-root.sh"
answer_help "$0" "$@"
here=$(cd "$(dirname "$0")" && pwd)
image_files=$(cd "$here/../tests/guest/image" && pwd)
cache=${LAUNCHER_GUEST_CACHE:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/pq-launcher-guest}
# The key: the script without its leading comment block, then each image file by name.
key=$( { script_code "$here/guest-image.sh"
         for f in "$image_files"/*; do printf '%s\n' "${f##*/}"; cat "$f"; done
       } | sha256sum | cut -c1-16)
final=$cache/$key
log() { echo "guest-image: $*" >&2; }

"$here/guest-deps.sh"
mkdir -p "$cache"
exec 8>"$cache/.lock"
flock 8
if [ -f "$final/ready" ]; then echo "$final"; exit 0; fi

work=$cache/building-$key
root=$work/root
boot_job=
cleanup() {
  [ -n "$boot_job" ] && kill "$boot_job" 2>/dev/null
  umount -l "$root/proc" 2>/dev/null || true
  [ -f "$final/ready" ] && rm -rf --one-file-system "$work"
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
rm -rf --one-file-system "$work"
mkdir -p "$work"
start=$(date +%s)

# The same Debian mirror the machine's own apt sources name (one-line or deb822 form).
mirror=${LAUNCHER_GUEST_MIRROR:-}
if [ -z "$mirror" ]; then
  mirror=$( { grep -hsE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
                sed -E 's/^[[:space:]]*deb[[:space:]]+(\[[^]]*\][[:space:]]+)?([^[:space:]]+).*/\2/'
              grep -hsiE '^URIs:' /etc/apt/sources.list.d/*.sources | sed -E 's/^URIs:[[:space:]]*//I' | tr ' ' '\n'
            } | grep -E '/debian/?$' | head -1 )
fi
[ -n "$mirror" ] || { log "no Debian mirror in the apt sources; set LAUNCHER_GUEST_MIRROR"; exit 1; }

log "debootstrap (minbase, amd64, bookworm) into $root"
debootstrap --variant=minbase --arch=amd64 bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -30 "$work/debootstrap.log" >&2; exit 1; }

mount -t proc proc "$root/proc"
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
in_root() { chroot "$root" env DEBIAN_FRONTEND=noninteractive LC_ALL=C PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
apt_install() {
  # An i386 package's postinst trigger that runs an i386 program (glib-compile-schemas) fails
  # here because the host runs no 32-bit code; the guest never needs what it would make.
  in_root apt-get install -y -q --no-install-recommends "$@" >>"$work/apt.log" 2>&1 ||
    in_root dpkg --configure -a >>"$work/apt.log" 2>&1 || true
  local p
  for p in "$@"; do
    in_root dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'install ok installed' ||
      { tail -40 "$work/apt.log" >&2; log "package $p did not install"; exit 1; }
  done
}

log "packages: initramfs-tools, then linux-image-amd64 wine wine32:i386"
in_root dpkg --add-architecture i386
in_root apt-get update -q >>"$work/apt.log" 2>&1
apt_install initramfs-tools
# A small initrd: only the drivers that reach the root disk, set before the kernel's postinst
# makes it (about 6 MB instead of 34).
sed -i 's/^MODULES=.*/MODULES=list/' "$root/etc/initramfs-tools/initramfs.conf"
printf 'virtio_pci\nvirtio_blk\next4\n' >>"$root/etc/initramfs-tools/modules"
apt_install linux-image-amd64 wine wine32:i386 kmod
in_root apt-get clean
rm -rf "$root"/var/lib/apt/lists/* "$root/usr/sbin/policy-rc.d"
umount "$root/proc"

cp "$image_files/guest-init.sh" "$root/sbin/guest-init"
chmod 755 "$root/sbin/guest-init"
mkdir -p "$root/share" "$root/opt"
kernel=$(ls "$root"/boot/vmlinuz-* | sort -V | tail -1)
initrd=$(ls "$root"/boot/initrd.img-* | sort -V | tail -1)
cp "$kernel" "$work/vmlinuz"
cp "$initrd" "$work/initrd.img"
log "initrd $(du -h "$work/initrd.img" | cut -f1), root folder $(du -sh --one-file-system "$root" | cut -f1)"

log "disk image"
mkfs.ext4 -q -F -L guestroot -d "$root" "$work/disk.img" 3G >"$work/mkfs.log" 2>&1 ||
  { cat "$work/mkfs.log" >&2; exit 1; }
rm -rf --one-file-system "$root"

# First boot, written through (no -snapshot): makes the 32-bit Wine prefix once.
log "first boot: 32-bit Wine prefix"
mkdir -p "$work/share"
cp "$image_files/make-prefix.sh" "$work/share/guest-run.sh"
chmod +x "$work/share/guest-run.sh"
"$here/guest-boot.sh" --write "$work" "$work/share" 900 >"$work/first-boot.log" 2>&1 &
boot_job=$!
wait "$boot_job" || true
boot_job=
[ -f "$work/share/prefix-ready" ] || { tail -40 "$work/first-boot.log" >&2; log "prefix not made"; exit 1; }
rm -rf "$work/share"

rm -rf --one-file-system "$final"
mv "$work" "$final"
touch "$final/ready"
# Images of older versions of this script are not booted again.
for old in "$cache"/*/ready; do
  [ "$old" = "$final/ready" ] || rm -rf --one-file-system "$(dirname "$old")"
done
log "ready in $(( $(date +%s) - start )) s: $final ($(du -sh "$final" | cut -f1) on disk)"
echo "$final"
