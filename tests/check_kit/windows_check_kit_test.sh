#!/usr/bin/env bash
# usage: windows_check_kit_test.sh SOURCE_DIR KIT_DIR pass
#        windows_check_kit_test.sh SOURCE_DIR KIT_DIR fail:CASE LAUNCHER
# Runs the check kit's program under Wine (WINEPREFIX, WINEDLLOVERRIDES from the test's
# environment). "pass": it must end with 0 and "N passed, 0 failed, K not applicable", list
# each case Wine cannot answer as not applicable with a reason, pass every other case, and
# leave nothing behind (its folders, the registry values it sets, the task). "fail:CASE" runs
# it against LAUNCHER (a launcher with a planted fault): it must end non-zero with CASE failed.
set -u
case "${1:-}" in -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0;; esac
source_dir=$1 kit=$2 mode=$3 launcher=${4:-}
. "$source_dir/scripts/wine-env.sh" || exit 1
run=$(mktemp -d)
trap 'rm -rf "$run"' EXIT
fail() { echo "windows_check_kit: $*"; echo "--- output ---"; cat "$run/out.txt" 2>/dev/null; exit 1; }

# The user's PATH in HKCU\Environment and the driver-mode key, before and after.
registry() {
  "$source_dir/scripts/wine-run.sh" reg query 'HKCU\Environment' /v PATH 2>&1 | tr -d '\r' | grep -i 'PATH' || true
  "$source_dir/scripts/wine-run.sh" reg query 'HKLM\SYSTEM\CurrentControlSet\Services\VtrCe' >/dev/null 2>&1 &&
    echo "VtrCe key present"
}
registry >"$run/registry.before"

# Under this Wine a launcher starts within a second: a shorter hold keeps the test short (the
# cases say so when the hold ended too early).
args=(--report "$(winpath "$run/report.txt")" --hold-ms 2500)
[ -z "$launcher" ] || args+=(--launcher "$(winpath "$launcher")")
[ -z "$launcher" ] || [ -f "$launcher" ] || fail "no fault launcher at $launcher (build its target)"
start=$(date +%s)
"$source_dir/scripts/wine-run.sh" "$kit/check-launcher.exe" "${args[@]}" >"$run/out.crlf" 2>&1
rc=$?
tr -d '\r' <"$run/out.crlf" >"$run/out.txt"
echo "windows_check_kit: check-launcher.exe ended with $rc after $(( $(date +%s) - start )) s"
grep -E '^(PASS|FAIL|N/A) |passed, ' "$run/out.txt"
tr -d '\r' <"$run/report.txt" >"$run/report.lf" 2>/dev/null || fail "no report written"
summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed, [0-9]+ not applicable$' "$run/out.txt" | tail -1)
[ "$(grep -v '^wine\|^[0-9a-f]\{4\}:' "$run/out.txt" | tail -1)" = "$summary" ] && [ -n "$summary" ] ||
  fail "the last line is not the summary"
[ "$(tail -1 "$run/report.lf")" = "$summary" ] || fail "the report does not end with the summary"
diff <(grep -E '^(PASS|FAIL|N/A) ' "$run/out.txt") <(grep -E '^(PASS|FAIL|N/A) ' "$run/report.lf") >/dev/null ||
  fail "the report's case lines differ from the printed ones"

if [ "${mode%%:*}" = fail ]; then
  case_name=${mode#fail:}
  [ "$rc" -ne 0 ] || fail "the kit passed a launcher with a planted fault"
  grep -q "^FAIL $case_name: " "$run/out.txt" || fail "the case $case_name did not fail"
  echo "windows_check_kit: the fault launcher failed $case_name, as it must"
  exit 0
fi

[ "$rc" -eq 0 ] || fail "check-launcher.exe ended with $rc"
echo "$summary" | grep -q ' 0 failed, ' || fail "a case failed"
# What Wine cannot answer, each with its reason; everything else must pass.
for name in work_folder_access_list system_temp_access_list planted_in_local_folder uipi_unelevated_post_refused \
    runs_as_system; do
  grep -qE "^N/A  $name: .{20,}" "$run/out.txt" || fail "$name is not listed as not applicable with its reason"
done
for name in silent_install work_folder_in_system_temp second_instance_101 cleanup_u3 emulator_setup_word_size \
    children_environment planted_beside_launcher invisible_station_no_box nothing_left; do
  grep -q "^PASS $name: " "$run/out.txt" || fail "$name did not pass"
done

# Nothing left: the kit's folders, the work folder, the task, the registry values.
drive=$WINEPREFIX/drive_c
left=$(find "$drive" -maxdepth 7 \( -iname 'PqLauncherCheck-*' -o -iname 'PqCheckKit-*' -o -iname 'PqLauncherCheckKit-*' \
  -o -iname '{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35}*' \) 2>/dev/null)
[ -z "$left" ] || fail "left on the machine: $left"
registry >"$run/registry.after"
diff "$run/registry.before" "$run/registry.after" >/dev/null ||
  fail "the registry is not as it was: $(diff "$run/registry.before" "$run/registry.after")"
echo "windows_check_kit: passed; nothing left"
