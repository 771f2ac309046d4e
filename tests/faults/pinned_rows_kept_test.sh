#!/usr/bin/env bash
# usage: pinned_rows_kept_test.sh WINE_RUN fault_runner.exe
# A sample keeps its pinned rows or fails: the runner's short sample (-u3, the first position of
# GetVersionExW) passes with a pinned row it meets, and fails, naming the row, with one more row
# whose call the run no longer makes; a pinned rows' file that is missing fails it too.
set -u
wine_run=$1
runner=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

sample() {  # pinned rows' file (Unix path); prints the runner's output, returns its status
  FAULT_PINNED="Z:${1//\//\\}" "$wine_run" "$runner" --sampled --flow cleanup --only GetVersionExW
}

check() {  # what, expected status, expected line (a fixed string), pinned rows' file
  local output status
  output=$(sample "$4")
  status=$?
  if [ "$status" -eq "$2" ] && grep -qF -- "$3" <<<"$output"; then
    echo "ok: $1"
  else
    echo "FAILED: $1: status $status (expected $2), expected the line: $3"
    echo "$output" | tail -n 15
    failures=$((failures + 1))
  fi
}

met='cleanup GetVersionExW 1 ERROR_INSUFFICIENT_BUFFER CheckOsSupported('
unmet='cleanup GetVersionExW 2 ERROR_INSUFFICIENT_BUFFER CheckOsSupported('
printf '# met\n%s\n' "$met" >"$work/met.txt"
printf '# met, and a row no call matches\n%s\n%s\n' "$met" "$unmet" >"$work/unmet.txt"

check "a pinned row that is met: the sample passes" 0 " passed, 0 failed" "$work/met.txt"
check "a pinned row no longer met: the sample fails and names it" 1 \
  "COUNTING RUN BROKE: pinned row no longer met: cleanup GetVersionExW #2 ERROR_INSUFFICIENT_BUFFER from CheckOsSupported(" \
  "$work/unmet.txt"
check "no pinned rows' file: the sample fails" 1 "COUNTING RUN BROKE: no pinned rows read from FAULT_PINNED" \
  "$work/missing.txt"
[ "$failures" -eq 0 ]
