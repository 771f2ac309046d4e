# Sourced by the tests that run a script which must not touch the machine (a script asked for
# --help, the guest's init run on the host): the run gets a mount namespace of its own, so a
# script that wrongly goes on to mount something mounts it only there, and a power-off request
# is written to a plain file.

# in_private_mounts WORK COMMAND...: runs COMMAND in a private mount namespace, with
# /proc/sysrq-trigger (where it exists) covered by WORK/sysrq-trigger. Ends the test when no such
# namespace can be made: the command is not run unprotected.
in_private_mounts() {
  local work=$1; shift
  : >"$work/sysrq-trigger"
  unshare --mount --propagation private -- /bin/sh -c '
    if [ -e /proc/sysrq-trigger ]; then /bin/mount --bind "$0" /proc/sysrq-trigger || exit 125; fi
    exec "$@"' "$work/sysrq-trigger" "$@"
}

# require_private_mounts: ends the test with FAIL when this machine cannot make a private mount
# namespace (unshare needs root or user namespaces).
require_private_mounts() {
  unshare --mount --propagation private -- /bin/true 2>/dev/null ||
    { echo "FAIL: cannot make a private mount namespace here (unshare --mount): nothing is run unprotected"; exit 1; }
}
