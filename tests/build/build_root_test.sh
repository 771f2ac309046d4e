#!/usr/bin/env bash
# The scripts' one way of finding the build root (scripts/lib/build-root.sh), case by case: where
# it points for the caller's folder and LAUNCHER_BUILD_ROOT, and that it is made when missing.
#
# usage: build_root_test.sh SOURCE_DIR WORK_DIR
set -u
root=$(realpath "$1") work=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work" && mkdir -p "$work/caller" "$work/repo/scripts/lib"
work=$(realpath "$work")
# A repository of its own, so the default build/ is made there and not in the sources.
cp "$root/scripts/lib/build-root.sh" "$work/repo/scripts/lib/"

# case | LAUNCHER_BUILD_ROOT ("-" for unset) | the build root expected
cases=(
  "unset: the repository's build/|-|$work/repo/build"
  "relative: from the caller's folder, not the repository's|roots/new/tree|$work/caller/roots/new/tree"
  "relative with ..: normalised|../elsewhere/./x|$work/elsewhere/x"
  "absolute: as given|$work/abs/deep/root|$work/abs/deep/root"
  "a name with a space|with space/b|$work/caller/with space/b"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name given expected <<<"$row"
  if [ "$given" = - ]; then
    got=$(cd "$work/caller" && env -u LAUNCHER_BUILD_ROOT bash -c '. "$1"; launcher_build_root' _ "$work/repo/scripts/lib/build-root.sh")
  else
    got=$(cd "$work/caller" && LAUNCHER_BUILD_ROOT=$given bash -c '. "$1"; launcher_build_root' _ "$work/repo/scripts/lib/build-root.sh")
  fi
  [ "$got" = "$expected" ] || fail "$name: got '$got', expected '$expected'"
  [ -d "$expected" ] || fail "$name: $expected was not made"
done

# A build root that cannot be made (a file stands in its way) fails, naming it, and prints no path.
touch "$work/a-file"
got=$(LAUNCHER_BUILD_ROOT=$work/a-file/root bash -c '. "$1"; launcher_build_root' _ "$work/repo/scripts/lib/build-root.sh" 2>"$work/err")
rc=$?
[ $rc -ne 0 ] || fail "a build root below a file was accepted ($got)"
[ -z "$got" ] || fail "a build root that cannot be made still printed '$got'"
grep -q "a-file/root" "$work/err" || fail "the failure does not name the build root: $(cat "$work/err")"

[ $failures -eq 0 ] || exit 1
echo "build_root_test: ${#cases[@]} cases and the failure case as expected"
