#!/bin/sh
# Runs inside the x86 guest, started by its init from the 9p share (/share): the 32-bit test
# program against the shipped 32-bit launcher under 32-bit Wine, the check kit's program when
# the share holds it (bin/check-launcher.exe), and the fault lane's runner when the share holds it (bin/fault_runner.exe, its arguments in /share/fault-args). Each run
# leaves its report and output in /share/results; the host reads them.

# The guest's 9p mount reads through to the host on every access: the programs and the payload
# are read from memory instead.
mkdir -p /tmp/run /tmp/scratch /share/results
cp -r /share/bin /share/payload /tmp/run/ || exit 1
cd /tmp/run || exit 1
export WINEARCH=win32 WINEPREFIX=/opt/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LAUNCHER_EXE='Z:\tmp\run\bin\PQVirtualPortDriverSetup.exe'
export LAUNCHER_PAYLOAD_DIR='Z:\tmp\run\payload'
export LAUNCHER_SCRATCH_DIR='Z:\tmp\scratch'
export LAUNCHER_EXPECT_NO_WOW64=1
filter=$(cat /share/filter 2>/dev/null)
wineserver -p

run() {  # name, "VAR=value ..." for this run (or ""), then gtest arguments
  name=$1
  assignments=$2
  shift 2
  echo "guest: $name started at $(cut -d" " -f1 /proc/uptime) s"
  begin=$(date +%s)
  # shellcheck disable=SC2086 # the assignments are words without spaces
  env $assignments wine bin/guest_tests.exe "$@" "--gtest_output=xml:Z:\\share\\results\\$name.xml" \
    >"/share/results/$name.log" 2>&1 </dev/null
  echo "guest: $name ended with $? after $(( $(date +%s) - begin )) s"
}

if [ -f bin/guest_tests.exe ]; then
  # Under software emulation every launcher run carries its whole payload slowly, so the whole
  # Wine suite does not fit the test command's time. This selection covers what
  # the 32-bit build changes: its own runs end to end (X86Guest*), a whole payload byte for byte,
  # and the product code the suite drives in-process (settings file, library loading, resources
  # read from the 32-bit file). GUEST_TEST_FILTER on the host replaces it, e.g. with "*".
  selection="X86Guest*:InstallRun.SilentInstallRunsTheSetupBesideTheWholePayload:PortsFile.*"
  selection="$selection:CleanupLibraryLoad.*:LauncherResources.*"
  # CleanupRun expects the 64-bit emulator setup of the x86-64 test build; X86GuestCleanup covers
  # -u3 here.
  run main "" "--gtest_filter=${filter:-$selection}-CleanupRun.*"
  # Wine takes the language from the Unix locale at process start: Japanese in its own process.
  run ja "LC_ALL=ja_JP.UTF-8 LAUNCHER_TEST_LANGUAGE=ja" "--gtest_filter=X86GuestLanguage.*"
fi

if [ -f bin/check-launcher.exe ]; then
  # The Windows check kit's program, as a release engineer runs it, against the shipped file
  # beside it. Wine prefers native DLLs of the planted names, so a planted one would load; the
  # setup holds the second-instance case longer, since every start is emulated.
  echo "guest: check kit started at $(cut -d" " -f1 /proc/uptime) s"
  begin=$(date +%s)
  WINEDLLOVERRIDES="mscoree,mshtml=;comctl32,uxtheme,dwmapi,cryptbase=n,b" wine bin/check-launcher.exe \
    --hold-ms 8000 --report 'Z:\share\results\check-kit-report.txt' >/share/results/check-kit.log 2>&1 </dev/null
  echo "$?" >/share/results/check-kit.status
  echo "guest: check kit ended with $(cat /share/results/check-kit.status) after $(( $(date +%s) - begin )) s"
fi

if [ -f bin/fault_runner.exe ] && [ -f /share/fault-args ]; then
  # The fault lane on the shipped file: the runner starts the launcher with the plan library and
  # checks each run. A run is slower here than under the host's Wine by far, hence the bound.
  echo "guest: faults started at $(cut -d" " -f1 /proc/uptime) s"
  begin=$(date +%s)
  # The sample holds the pinned rows: a share without them is a failed lane, not a smaller sample.
  if ! cp /share/pinned_positions.txt /tmp/run/; then
    echo "guest: no pinned_positions.txt in the share: the fault lane cannot run its sample" \
      >/share/results/faults.log
    echo 1 >/share/results/faults.status
  else
    # shellcheck disable=SC2046 # the arguments are words without spaces
    FAULT_PLAN_DLL='Z:\tmp\run\bin\fault_plan.dll' \
      FAULT_SYMBOLS_EXE='Z:\tmp\run\bin\PQVirtualPortDriverSetup-symbols.exe' \
      FAULT_PINNED='Z:\tmp\run\pinned_positions.txt' FAULT_RUN_BOUND_S=120 \
      wine bin/fault_runner.exe $(cat /share/fault-args) >/share/results/faults.log 2>&1 </dev/null
    echo "$?" >/share/results/faults.status
  fi
  echo "guest: faults ended with $(cat /share/results/faults.status) after $(( $(date +%s) - begin )) s"
fi
wineserver -k
