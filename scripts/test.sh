#!/usr/bin/env bash
# usage: scripts/test.sh
# Builds everything and runs every test: native unit tests (plain and with sanitizers), the
# x86-64 build's tests under Wine, and the inspection and build tests of the 32-bit product;
# then, when the x86 tree is among them, the 32-bit guest lane (scripts/test-x86-guest.sh): the
# shipped 32-bit file in a qemu guest's 32-bit Wine. The guest lane needs root (it makes the
# guest image with debootstrap and chroot the first time); LAUNCHER_SKIP_GUEST=1 skips it.
# Installs what the machine lacks with apt-get first (scripts/ensure-deps.sh).
#
# Fails (exit 1) when any tree fails to configure or build, when any test fails, and when a tree
# runs no test at all; every such failure names its tree. The last line is "N passed, M failed",
# summing all trees, where a tree that did not build or ran no test counts as one failure; a
# GoogleTest entry counts as its cases (a skipped case is named, counted neither way).
#
# Each tree is configured by its CMake preset (CMakePresets.json) into <build root>/<tree>.
#
# Environment:
#   LAUNCHER_BUILD_ROOT    where the trees go (default: build/; made when missing; a relative
#                          one is taken from the caller's folder)
#   LAUNCHER_JOBS          parallel jobs (default 2)
#   LAUNCHER_TREES         the trees to build and test (default: native native-sanitized x64 x86)
#   LAUNCHER_X64_TOOLCHAIN, LAUNCHER_X86_TOOLCHAIN   toolchain files of the cross trees, in
#                          place of their presets' ones
#   LAUNCHER_SKIP_GUEST    any value: no guest lane
#   WINE, WINESERVER       the Wine the x64 tree's tests run under (scripts/wine-env.sh)
# The guest lane's own variables: scripts/test-x86-guest.sh --help; all: docs/environment.md.
set -eu
. "$(dirname "$0")/lib/build-root.sh"
answer_help "$0" "$@"
out=$(launcher_build_root)
export LAUNCHER_BUILD_ROOT=$out  # the scripts started below take it as it is meant here
cd "$(dirname "$0")/.."
root=$PWD
jobs=${LAUNCHER_JOBS:-2}
selected=" ${LAUNCHER_TREES:-native native-sanitized x64 x86} "
scripts/ensure-deps.sh
start=$(date +%s)
# The x86 guest lane's image is mirror-bound: it is made (or found cached) while the trees build.
case "${LAUNCHER_SKIP_GUEST:-}$selected" in
  " "*" x86 "*) scripts/guest-image.sh >"$out/guest-image.prefetch.log" 2>&1 & ;;
esac

built=()       # trees that configured and built
summary=()     # one line per tree
passed=0
failed=0
# A tree's (or another lane's) outcome: name, passed, failed, note. Lanes outside CTest add
# their counts here too.
record() {
  passed=$((passed + $2))
  failed=$((failed + $3))
  summary+=("$1: $2 passed, $3 failed${4:+ ($4)}")
}

configure() {  # tree (its preset), extra cmake arguments
  local dir=$1; shift
  cmake --preset "$dir" -B "$out/$dir" "$@" >"$out/$dir.configure.log" 2>&1 ||
    { tail -30 "$out/$dir.configure.log"; echo "test.sh: $dir: configure failed ($out/$dir.configure.log)"; return 1; }
}
build() {
  cmake --build "$out/$1" -j"$jobs" >"$out/$1.build.log" 2>&1 ||
    { tail -50 "$out/$1.build.log"; echo "test.sh: $1: build failed ($out/$1.build.log)"; return 1; }
}
tree() {  # name (its preset), extra cmake arguments
  local name=$1; shift
  case $selected in *" $name "*) ;; *) return 0 ;; esac
  if configure "$name" "$@" && build "$name"; then
    built+=("$name")
  else
    record "$name" 0 1 "did not build"
  fi
}

tree native
tree native-sanitized
tree x64 ${LAUNCHER_X64_TOOLCHAIN:+"-DCMAKE_TOOLCHAIN_FILE=$LAUNCHER_X64_TOOLCHAIN"}
tree x86 ${LAUNCHER_X86_TOOLCHAIN:+"-DCMAKE_TOOLCHAIN_FILE=$LAUNCHER_X86_TOOLCHAIN"}
echo "test.sh: built in $(( $(date +%s) - start )) s"

# Each tree's tests, counted from CTest's own summary; a tree with no test is a failure. The
# x86 tree's tests (inspection, a second build of the product) need no Wine and run beside the
# x64 tree's, which mostly run one at a time.
if [[ " ${built[*]} " == *" x64 "* ]]; then
  if . scripts/wine-env.sh; then
    export WINEPREFIX="$out/x64/wineprefix"
    trap '"$WINESERVER" -k >/dev/null 2>&1 || true' EXIT
  else
    echo "test.sh: x64: no Wine to run its tests under"
  fi
fi
# With the test presets' settings: CTest 3.25 takes a test preset's build folder over
# --test-dir, so the presets themselves serve only their default build/<tree>.
run_tests() {  # tree; writes $out/<tree>.test.log
  rm -rf "$out/$1/gtest-results"
  ctest --test-dir "$out/$1" --output-on-failure --no-tests=error -j"$jobs" >"$out/$1.test.log" 2>&1
}
# A GoogleTest entry counts as its cases (its XML report in <tree>/gtest-results): passed,
# failed and skipped; a skipped case is named in the summary.
skipped_cases=()
count_tests() {  # tree, ctest's status
  local line total bad
  line=$(grep -Eo '[0-9]+ tests? failed out of [0-9]+' "$out/$1.test.log" | tail -1)
  if [ -z "$line" ]; then
    echo "test.sh: $1: ran no test"
    record "$1" 0 1 "ran no test"
    return
  fi
  bad=${line%% *}
  total=${line##* }
  local reports=0 cases_passed=0 cases_failed=0 cases_skipped=0 failing=0 note=""
  if [ -d "$out/$1/gtest-results" ]; then
    local counts
    counts=$(python3 tools/gtest_cases.py "$out/$1/gtest-results")
    read -r reports cases_passed cases_failed cases_skipped failing <<<"$(head -1 <<<"$counts")"
    while IFS= read -r case_line; do
      [[ $case_line == skipped* ]] && skipped_cases+=("$1: ${case_line#skipped }")
    done < <(tail -n +2 <<<"$counts")
  fi
  # Entries with a report are counted by their cases instead.
  local entries_passed=$((total - bad - (reports - failing)))
  local entries_failed=$((bad - failing))
  [ "$entries_passed" -ge 0 ] || entries_passed=0
  [ "$entries_failed" -ge 0 ] || entries_failed=0
  [ "$reports" -eq 0 ] || note="$cases_passed of them GoogleTest cases, $cases_skipped skipped"
  if [ "$total" -eq 0 ]; then
    record "$1" 0 1 "ran no test"
  elif [ "$2" -ne 0 ] && [ "$bad" -eq 0 ]; then
    record "$1" $((entries_passed + cases_passed)) 1 "ctest ended with $2${note:+; $note}"
  else
    record "$1" $((entries_passed + cases_passed)) $((entries_failed + cases_failed)) "$note"
  fi
}
# The x86 tree's tests start first, so that they overlap the other trees' instead of following them.
background=()
if [[ " ${built[*]} " == *" x86 "* ]] && [ ${#built[@]} -gt 1 ]; then
  run_tests x86 & background+=("$!")
fi
for name in "${built[@]}"; do
  [ ${#background[@]} -eq 0 ] || [ "$name" != x86 ] || continue
  status=0
  run_tests "$name" || status=$?
  cat "$out/$name.test.log"
  count_tests "$name" "$status"
done
for pid in "${background[@]}"; do
  status=0
  wait "$pid" || status=$?
  cat "$out/x86.test.log"
  count_tests x86 "$status"
done

# The shipped 32-bit launcher end to end, in a 32-bit Wine guest under qemu
# (scripts/test-x86-guest.sh), from the x86 tree. LAUNCHER_SKIP_GUEST=1 skips it for quick local
# runs; without a built x86 tree it does not run either.
if [ -n "${LAUNCHER_SKIP_GUEST:-}" ]; then
  echo "test.sh: x86 guest lane skipped (LAUNCHER_SKIP_GUEST is set)"
elif [[ " ${built[*]} " != *" x86 "* ]]; then
  echo "test.sh: x86 guest lane skipped (no x86 tree built)"
else
  status=0
  scripts/test-x86-guest.sh >"$out/x86-guest.test.log" 2>&1 || status=$?
  cat "$out/x86-guest.test.log"
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$out/x86-guest.test.log" | tail -1)
  guest_passed=${line%% *}
  guest_failed=${line#*, }
  guest_failed=${guest_failed%% *}
  if [ -z "$line" ]; then
    record x86-guest 0 1 "no result"
  elif [ "$status" -ne 0 ] && [ "$guest_failed" -eq 0 ]; then
    record x86-guest "$guest_passed" 1 "ended with $status"
  else
    record x86-guest "$guest_passed" "$guest_failed"
  fi
fi

echo "test.sh: finished in $(( $(date +%s) - start )) s"
for line in "${summary[@]}"; do echo "test.sh: $line"; done
for line in "${skipped_cases[@]}"; do echo "test.sh: skipped: $line"; done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ ${#summary[@]} -gt 0 ]
