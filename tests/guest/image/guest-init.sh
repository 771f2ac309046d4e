#!/bin/sh
# The x86 guest's init, installed in the guest image as /sbin/guest-init: mounts what Wine needs
# and the host's 9p share, runs the share's guest-run.sh, and powers the machine off. If anything
# stops it earlier, the kernel panics on init's exit and reboots (panic=1), which qemu's
# -no-reboot ends.
#
# It mounts file systems over /tmp and /run and powers the machine off, so anywhere but as the
# guest's process 1 it refuses before it does anything.
if [ "$$" != 1 ]; then
  echo "guest-init: this is the x86 guest's init; it runs only as the guest's process 1, not here" >&2
  exit 1
fi
PATH=/usr/sbin:/usr/bin:/sbin:/bin
HOME=/root
export PATH HOME
mnt() {  # type, target
  mountpoint -q "$2" || { mkdir -p "$2"; mount -t "$1" "$1" "$2"; }
}
mnt proc /proc
mnt sysfs /sys
mnt devtmpfs /dev
mnt devpts /dev/pts
mnt tmpfs /dev/shm
mnt tmpfs /tmp
mnt tmpfs /run
modprobe 9pnet_virtio
modprobe 9p
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 share /share &&
  if [ -x /share/guest-run.sh ]; then
    /share/guest-run.sh </dev/null
    echo $? >/share/guest-run.status
  fi
sync
umount /share
echo o >/proc/sysrq-trigger
sleep 30
