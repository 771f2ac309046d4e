#!/usr/bin/env bash
# The x86 guest's init mounts file systems over /tmp and /run and powers the machine off: run on
# a host as an ordinary process, it must refuse with one line and a non-zero exit before it calls
# anything. The run happens in a mount namespace of its own with stand-ins for what the init
# calls, so even an init that went on would change nothing here.
#
# usage: guest_init_test.sh SOURCE_DIR WORK_DIR
set -u
root=$1 work=$2
. "$(dirname "$0")/private_mounts.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
require_private_mounts
rm -rf "$work" && mkdir -p "$work/stubs"
for command in mount umount mountpoint mkdir modprobe sync sleep; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$command" "$work" >"$work/stubs/$command"
  chmod +x "$work/stubs/$command"
done
init=$root/tests/guest/image/guest-init.sh
[ -f "$init" ] || { echo "FAIL: no guest init at $init"; exit 1; }

for arguments in "" "--help"; do
  # The namespace's mount table before and after, read inside it: the init must not change it.
  out=$(in_private_mounts "$work" /bin/sh -c '
    cat /proc/self/mountinfo >"$0/mounts.before"
    PATH="$0/stubs:$PATH" timeout 20 /bin/sh "$1" $2
    rc=$?
    cat /proc/self/mountinfo >"$0/mounts.after"
    exit $rc' "$work" "$init" "$arguments" 2>&1)
  rc=$?
  what="guest-init${arguments:+ $arguments}"
  [ $rc -ne 0 ] || fail "$what ended with 0 on the host"
  [ $rc -ne 124 ] || fail "$what did not refuse: it was still running after 20 s"
  [ "$(wc -l <<<"$out")" -eq 1 ] && grep -q 'process 1' <<<"$out" ||
    fail "$what did not refuse with one line naming process 1: $out"
  [ ! -e "$work/called" ] || fail "$what went on to call: $(tr '\n' ';' <"$work/called")"
  cmp -s "$work/mounts.before" "$work/mounts.after" || fail "$what changed the mount table"
  [ ! -s "$work/sysrq-trigger" ] || fail "$what wrote a power-off request"
  rm -f "$work/called" "$work/mounts.before" "$work/mounts.after"
done

[ $failures -eq 0 ] || exit 1
echo "guest_init_test: the guest's init refuses on the host and calls nothing"
