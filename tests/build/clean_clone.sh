# Sourced by the clean-clone tests: their failure count, and the clone of the committed state.

# fail WHAT: reports one failure; the test ends with 1 when any was reported.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# clone_committed_state ROOT WORK: clones the committed state of ROOT into WORK/clone (an
# emptied WORK), as a new user would get it, or ends the test with FAIL.
clone_committed_state() {
  local root=$1 work=$2
  rm -rf "$work" && mkdir -p "$work"
  git -C "$root" rev-parse --git-dir >/dev/null 2>&1 ||
    { echo "FAIL: $root is not a git checkout: there is no committed state to clone"; exit 1; }
  git clone -q "$root" "$work/clone" >"$work/clone.log" 2>&1 ||
    { cat "$work/clone.log"; echo "FAIL: cannot clone $root"; exit 1; }
}
