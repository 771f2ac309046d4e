#!/usr/bin/env bash
# Fuzzes each target for the given number of seconds (default 60) with AddressSanitizer and
# UndefinedBehaviorSanitizer, starting from the committed corpus. New inputs stay in
# build/fuzz/work; a crash leaves its input in build/fuzz/crashes. Prints executions per target.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
out=${LAUNCHER_BUILD_ROOT:-$root/build}/fuzz
seconds=${1:-60}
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
