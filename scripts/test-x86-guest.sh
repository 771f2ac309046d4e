#!/usr/bin/env bash
# usage: scripts/test-x86-guest.sh
# The x86 guest lane: the shipped 32-bit launcher, end to end, in a 32-bit Wine inside a small
# Debian guest that qemu boots with its own kernel (this machine's kernel runs no 32-bit code).
# Builds the product (build folder x86) and the 32-bit Wine tests, makes or reuses the cached
# guest image (scripts/guest-image.sh), boots it once with the tests on a 9p share, and ends
# with "N passed, M failed". GUEST_TEST_FILTER narrows the main run to a gtest filter.
#
# Environment: LAUNCHER_BUILD_ROOT (default build/; made when missing; a relative one is taken
# from the caller's folder), LAUNCHER_JOBS, GUEST_TEST_FILTER, GUEST_BOOT_TIMEOUT,
# LAUNCHER_GUEST_CACHE.
# The same boot runs the fault lane on the shipped file (tests/faults/, built for i686 by the
# same tree): by default a small sample of the install flow (below), counted as one test.
#   GUEST_FAULTS   the fault runner's arguments in the guest, or "off" (default: the sample)
#   GUEST_TESTS    "off": no Wine tests, only the fault lane (scripts/fault-sweep.sh --i686)
# The runner's output is <build root>/guest-share/results/faults.log. With the Wine tests, the
# boot also runs the x86 check kit's program (target windows_check_kit), counted as one test;
# its output is <build root>/guest-share/results/check-kit.log.
set -eu
. "$(dirname "$0")/lib/build-root.sh"
answer_help "$0" "$@"
out=$(launcher_build_root)
cd "$(dirname "$0")/.."
root=$PWD
jobs=${LAUNCHER_JOBS:-2}
# The sample, sized to the test command's time: the install flow's counting run, then the first
# position of ntdll's file creation (a hook handed out through GetProcAddress) and of a stream
# write of PORTS.dat (a C runtime call). scripts/fault-sweep.sh --i686 runs the sampled sweep.
fault_sample="--sampled --flow install --only NtCreateFile,fwrite"
faults=${GUEST_FAULTS:-$fault_sample}
[ "$faults" != off ] || faults=
tests=${GUEST_TESTS:-on}
# The guest prints the time the selection took; the whole suite (a filter of "*") takes far longer.
boot_timeout=${GUEST_BOOT_TIMEOUT:-$([ -n "${GUEST_TEST_FILTER:-}" ] && echo 3600 || echo 900)}
targets=()
[ "$tests" = off ] || targets+=(guest_lane windows_check_kit)
[ -z "$faults" ] || targets+=(guest_fault_lane)
start=$(date +%s)
scripts/ensure-deps.sh
scripts/guest-deps.sh

# The image is mirror-bound and the build is processor-bound: both at once.
scripts/guest-image.sh >"$out/guest-image.path" 2>"$out/guest-image.log" &
image_job=$!
boot_job=
# Stopped early: end what this script started (guest-boot.sh ends its qemu by its process id).
trap 'kill $image_job $boot_job 2>/dev/null; wait; exit 130' INT TERM HUP

if [ ! -f "$out/x86/CMakeCache.txt" ]; then
  cmake --preset x86 -B "$out/x86" >"$out/x86.configure.log" 2>&1 ||
    { cat "$out/x86.configure.log"; echo "0 passed, 1 failed"; exit 1; }
fi
if ! cmake --build "$out/x86" --target "${targets[@]}" -j"$jobs" >"$out/x86-guest.build.log" 2>&1; then
  tail -50 "$out/x86-guest.build.log"
  kill "$image_job" 2>/dev/null || true
  echo "0 passed, 1 failed"
  exit 1
fi
built=$(date +%s)
if ! wait "$image_job"; then
  cat "$out/guest-image.log"
  echo "test-x86-guest: no guest image"
  echo "0 passed, 1 failed"
  exit 1
fi
image=$(tail -1 "$out/guest-image.path")
ready=$(date +%s)

# The share: the product, the test program, the payload it compares against, the guest script,
# and the fault lane's library, runner and unstripped copy of the product.
share=$out/guest-share
rm -rf "$share"
mkdir -p "$share/bin"
cp "$out/x86/installer/Packager/PQVirtualPortDriverSetup.exe" "$share/bin/"
[ "$tests" = off ] || cp "$out/x86/guest-tests/guest_tests.exe" "$out/x86/windows-check-kit/check-launcher.exe" \
  "$out/x86/windows-check-kit/planted_library.dll" "$share/bin/"
if [ -n "$faults" ]; then
  cp "$out/x86/faults/fault_plan.dll" "$out/x86/faults/fault_runner.exe" \
    "$out/x86/faults/PQVirtualPortDriverSetup-symbols.exe" "$share/bin/"
  cp tests/faults/pinned_positions.txt "$share/"
  printf '%s\n' "$faults" >"$share/fault-args"
fi
payload=$(sed -n 's/^LAUNCHER_PAYLOAD_DIR:PATH=//p' "$out/x86/CMakeCache.txt")
cp -r "$payload" "$share/payload"
cp tests/guest/guest-run.sh "$share/"
printf '%s' "${GUEST_TEST_FILTER:-}" >"$share/filter"

console=$out/guest-console.log
scripts/guest-boot.sh "$image" "$share" "$boot_timeout" >"$console" 2>&1 &
boot_job=$!
wait "$boot_job" || true
boot_job=
booted=$(date +%s)
echo "test-x86-guest: build $((built - start)) s, image ready $((ready - start)) s, guest run $((booted - ready)) s"

# Every test case of each run, from gtest's reports; a run without a report failed as a whole.
runs=()
[ "$tests" = off ] || runs=(main ja)
python3 - "$share/results" "$console" "${faults:+faults}" "$([ "$tests" = off ] || echo kit)" "${runs[@]}" <<'EOF'
import os, re, sys, xml.etree.ElementTree as ET
results, console, faults, kit, runs = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
passed = failed = skipped = 0
failures = []
if kit:
    # The check kit's program counts as one test: it ended with 0 and its last line is its count
    # with no failure.
    log = os.path.join(results, "check-kit.log")
    lines = open(log, errors="replace").read().replace("\r", "").splitlines() if os.path.exists(log) else []
    status_file = os.path.join(results, "check-kit.status")
    status = open(status_file).read().strip() if os.path.exists(status_file) else "none"
    for line in lines:
        if re.match(r"(PASS|FAIL|N/A) |\d+ passed, ", line):
            print("check kit: " + line)
    if status == "0" and lines and re.fullmatch(r"\d+ passed, 0 failed, \d+ not applicable", lines[-1]):
        passed += 1
    else:
        failed += 1
        failures.append(f"check kit: check-launcher.exe ended with {status}\n" + "\n".join(lines[-30:]))
if faults:
    # The fault lane counts as one test: its runner's closing lines, and its status.
    log = os.path.join(results, "faults.log")
    text = open(log, errors="replace").read() if os.path.exists(log) else ""
    status_file = os.path.join(results, "faults.status")
    status = open(status_file).read().strip() if os.path.exists(status_file) else "none"
    closing = [l for l in text.splitlines() if re.match(r"\d+ passed, \d+ failed, ", l)]
    for line in text.splitlines():
        if re.match(r"(VIOLATION|HARNESS FAILURE|LISTED|re-plan|restart| *COUNTING RUN BROKE|.*: \d+ runs, |.*: the sample keeps|fault sweep: )", line):
            print("faults: " + line)
    if closing:
        print("faults: " + closing[-1])
    if status == "0" and closing:
        passed += 1
    else:
        failed += 1
        failures.append(f"faults: the fault lane ended with {status}\n" + text[-3000:])
for run in runs:
    report = os.path.join(results, run + ".xml")
    try:
        cases = ET.parse(report).getroot().iter("testcase")
    except (OSError, ET.ParseError):
        failed += 1
        log = os.path.join(results, run + ".log")
        tail = open(log, errors="replace").read()[-3000:] if os.path.exists(log) else "(no output)"
        failures.append(f"{run}: no test report (the run crashed, hung or never started)\n{tail}")
        continue
    for case in cases:
        name = f"{run}: {case.get('classname')}.{case.get('name')}"
        problems = case.findall("failure")
        if problems:
            failed += 1
            failures.append(name + "\n" + "\n".join(p.get("message", "") for p in problems))
        elif case.get("result") == "skipped" or case.find("skipped") is not None:
            skipped += 1
        else:
            passed += 1
for failure in failures:
    print("FAILED " + failure + "\n")
if failures:
    print("--- guest console (last lines) ---")
    lines = open(console, errors="replace").read().splitlines()
    print("\n".join(lines[-40:]))
    print("---")
print(f"{passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""))
sys.exit(1 if failed or passed == 0 else 0)
EOF
