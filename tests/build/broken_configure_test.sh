#!/usr/bin/env bash
# The test command fails, naming the tree, when a tree cannot be configured: a toolchain path
# that names no file, and a toolchain whose compiler does not exist. Each run builds one tree in
# a scratch build root, without the guest lane, so it ends within seconds.
#
# usage: broken_configure_test.sh SOURCE_DIR WORK_DIR
set -u
root=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
cat >"$work/missing-compiler.cmake" <<'CMAKE'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER /nonexistent/x86_64-w64-mingw32-gcc)
set(CMAKE_CXX_COMPILER /nonexistent/x86_64-w64-mingw32-g++)
CMAKE
failures=0
# tree | toolchain variable | toolchain file
cases=(
  "x86|LAUNCHER_X86_TOOLCHAIN|$work/no-such-toolchain.cmake"
  "x64|LAUNCHER_X64_TOOLCHAIN|$work/missing-compiler.cmake"
)
for case in "${cases[@]}"; do
  IFS='|' read -r tree variable toolchain <<<"$case"
  log=$work/$tree.log
  env "$variable=$toolchain" LAUNCHER_TREES="$tree" LAUNCHER_BUILD_ROOT="$work/root-$tree" LAUNCHER_SKIP_GUEST=1 \
    bash "$root/scripts/test.sh" >"$log" 2>&1
  rc=$?
  problems=()
  [ $rc -ne 0 ] || problems+=("exit status 0")
  grep -q "^test.sh: $tree: configure failed" "$log" || problems+=("no line naming the tree's failed configure")
  [ "$(tail -1 "$log")" = "0 passed, 1 failed" ] || problems+=("last line '$(tail -1 "$log")'")
  if [ ${#problems[@]} -gt 0 ]; then
    tail -20 "$log"
    echo "FAIL: $tree with $variable=$toolchain: ${problems[*]}"
    failures=$((failures + 1))
  fi
done
[ $failures -eq 0 ] || exit 1
echo "broken_configure_test: the test command fails and names the tree for each broken configure"
