#!/usr/bin/env bash
# usage: scripts/fuzz.sh [SECONDS]
# Fuzzes each target for SECONDS (default 60) with AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from the committed corpus. New inputs stay in
# <build root>/fuzz/work; a crash leaves its input in <build root>/fuzz/crashes. Prints one line
# per target: "fuzz_<name>: clean|FAILED, <seconds> s, <n> executions".
#
# Environment: LAUNCHER_BUILD_ROOT (default build/; made when missing), LAUNCHER_JOBS (default 2).
set -eu
. "$(dirname "$0")/lib/build-root.sh"
answer_help "$0" "$@"
seconds=${1:-60}
[[ $seconds =~ ^[1-9][0-9]*$ ]] || { echo "fuzz: SECONDS must be a whole number above 0, not '$seconds'" >&2; exit 2; }
out=$(launcher_build_root)/fuzz
cd "$(dirname "$0")/.."
root=$PWD
scripts/ensure-deps.sh
cmake -S "$root" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLAUNCHER_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$out.configure.log" 2>&1 || { cat "$out.configure.log"; exit 1; }
cmake --build "$out" -j"${LAUNCHER_JOBS:-2}" >"$out.build.log" 2>&1 || { tail -40 "$out.build.log"; exit 1; }
mkdir -p "$out/crashes"
status=0
for source in tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$source" .cpp)
  corpus=${name#fuzz_}
  mkdir -p "$out/work/$corpus"
  log="$out/$name.log"
  if "$out/$name" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$out/crashes/$name-" \
      "$out/work/$corpus" "tests/fuzz/corpus/$corpus" >"$log" 2>&1; then result=clean; else result=FAILED; status=1; fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')
  echo "$name: $result, $seconds s, $runs executions"
done
exit $status
