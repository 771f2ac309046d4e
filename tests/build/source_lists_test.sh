#!/usr/bin/env bash
# Every .cpp file under installer/Packager is on exactly one source list
# (installer/Packager/sources.cmake): a copy of the sources with a file on no list, a listed file
# gone or a file on two lists does not configure and names the file; a file added after the
# configure stops the next build the same way.
#
# usage: source_lists_test.sh SOURCE_DIR WORK_DIR
set -u
root=$1 work=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work" && mkdir -p "$work"

fresh_copy() {  # the sources the native tree configures from
  rm -rf "$work/src" "$work/build"
  mkdir -p "$work/src"
  cp -r "$root/CMakeLists.txt" "$root/cmake" "$root/installer" "$root/tests" "$root/standins" \
    "$work/src/"
}
configure() { cmake -S "$work/src" -B "$work/build" >"$work/configure.log" 2>&1; }
lists=$work/src/installer/Packager/sources.cmake

fresh_copy
configure || { tail -20 "$work/configure.log"; fail "the unchanged sources do not configure"; }

# change to the copy | text the refusal must name
cases=(
  "touch installer/Packager/stray.cpp|stray.cpp: on no list"
  "touch installer/Packager/payload/stray_win32.cpp|payload/stray_win32.cpp: on no list"
  "rm installer/Packager/window_handshake.cpp|window_handshake.cpp: listed, but there is no such"
  "sed -i 's/^ *retry_clock_win32.cpp\$/&\\n&/' '$lists'|retry_clock_win32.cpp: on 2 lists"
)
for case in "${cases[@]}"; do
  IFS='|' read -r change expected <<<"$case"
  fresh_copy
  (cd "$work/src" && eval "$change")
  if configure; then
    fail "'$change': the configure succeeded"
  elif ! grep -qF "$expected" "$work/configure.log"; then
    tail -20 "$work/configure.log"
    fail "'$change': the refusal does not say '$expected'"
  fi
done

# A file added to configured sources: the next build looks at the folder again.
fresh_copy
configure || fail "the unchanged sources do not configure"
touch "$work/src/installer/Packager/late.cpp"
if cmake --build "$work/build" --target cmake_check_build_system >"$work/build.log" 2>&1; then
  fail "a build after adding late.cpp went on"
elif ! grep -qF "late.cpp: on no list" "$work/build.log"; then
  tail -20 "$work/build.log"
  fail "the build after adding late.cpp does not name it"
fi

[ $failures -eq 0 ] || exit 1
echo "source_lists_test: a .cpp file on no list, on two or gone stops the configure and is named"
