#!/usr/bin/env bash
# Every .cpp file under installer/Packager is on exactly one source list
# (installer/Packager/sources.cmake): a copy of the sources with a file on no list, a listed file
# gone or a file on two lists does not configure and names the file; a file added after the
# configure stops the next build the same way. And every file under installer/ is on the layout
# map (docs/layout.md, "The source tree"), which names no file that is gone.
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
    "$root/docs" "$work/src/"
}
configure() { cmake -S "$work/src" -B "$work/build" >"$work/configure.log" 2>&1; }
lists=$work/src/installer/Packager/sources.cmake

# Each case is "change to a fresh copy|text the check must print"; the check is handed both.
each_case() {  # check, cases
  local check=$1 case change expected; shift
  for case in "$@"; do
    IFS='|' read -r change expected <<<"$case"
    fresh_copy
    (cd "$work/src" && eval "$change")
    "$check" "$change" "$expected"
  done
}

configure_refuses() {  # change, text
  if configure; then
    fail "'$1': the configure succeeded"
  elif ! grep -qF "$2" "$work/configure.log"; then
    tail -20 "$work/configure.log"
    fail "'$1': the refusal does not say '$2'"
  fi
}

fresh_copy
configure || { tail -20 "$work/configure.log"; fail "the unchanged sources do not configure"; }

# change to the copy | text the refusal must name
cases=(
  "touch installer/Packager/stray.cpp|stray.cpp: on no list"
  "touch installer/Packager/payload/stray_win32.cpp|payload/stray_win32.cpp: on no list"
  "rm installer/Packager/window/window_handshake.cpp|window/window_handshake.cpp: listed, but there is no such"
  "sed -i 's#^ *support/retry_clock_win32.cpp\$#&\\n&#' '$lists'|support/retry_clock_win32.cpp: on 2 lists"
)
each_case configure_refuses "${cases[@]}"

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

# The layout map: under "## The source tree", a line "- `<room>/` ..." starts a room and every
# backticked name without a slash on it and on the lines up to the next room is a file there.
map_problems() {  # sources folder: each file on one side only, named
  local src=$1
  awk '
    /^## / { in_map = ($0 == "## The source tree"); room = ""; next }
    !in_map { next }
    /^- `/ { room = $0; sub(/^- `/, "", room); sub(/`.*/, "", room); sub(/^- `[^`]*`/, "") }
    room != "" {
      line = $0
      while (match(line, /`[^`]*`/)) {
        name = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, RSTART + RLENGTH)
        if (name !~ /\//) print room name
      }
    }' "$src/docs/layout.md" | sort >"$work/mapped.txt"
  (cd "$src" && find installer -type f | sort) >"$work/on_disk.txt"
  comm -13 "$work/mapped.txt" "$work/on_disk.txt" | sed 's/$/: not on the layout map/'
  comm -23 "$work/mapped.txt" "$work/on_disk.txt" | sed 's/$/: on the layout map, but there is no such file/'
}

map_says() {  # change, text
  local problems
  problems=$(map_problems "$work/src")
  grep -qxF "$2" <<<"$problems" ||
    fail "'$1': the map check does not say '$2' (it says: ${problems:-nothing})"
}

fresh_copy
problems=$(map_problems "$work/src")
[ -z "$problems" ] || fail "the layout map does not match the tree:"$'\n'"$problems"

# change to the copy | text the check must print
map_cases=(
  "sed -i '/^  \`startup_checks_win32.cpp\`/d' docs/layout.md|installer/Packager/startup/startup_checks_win32.cpp: not on the layout map"
  "touch installer/Packager/window/stray.h|installer/Packager/window/stray.h: not on the layout map"
  "rm installer/Packager/support/decimal_text.h|installer/Packager/support/decimal_text.h: on the layout map, but there is no such file"
)
each_case map_says "${map_cases[@]}"

[ $failures -eq 0 ] || exit 1
echo "source_lists_test: a .cpp file on no list, on two or gone stops the configure and is named;" \
  "every file under installer/ is on the layout map"
