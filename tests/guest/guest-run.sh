#!/bin/sh
# Runs inside the x86 guest, started by its init from the 9p share (/share): the 32-bit test
# program against the shipped 32-bit launcher under 32-bit Wine. Each run leaves its gtest
# report and output in /share/results; the host reads them.
cd /share || exit 1
export WINEARCH=win32 WINEPREFIX=/opt/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LAUNCHER_EXE='Z:\share\bin\PQVirtualPortDriverSetup.exe'
export LAUNCHER_PAYLOAD_DIR='Z:\share\payload'
export LAUNCHER_SCRATCH_DIR='Z:\tmp\scratch'
export LAUNCHER_EXPECT_NO_WOW64=1
filter=$(cat /share/filter 2>/dev/null)
mkdir -p /tmp/scratch /share/results
wineserver -p

run() {  # name, "VAR=value ..." for this run (or ""), then gtest arguments
  name=$1
  assignments=$2
  shift 2
  echo "guest: $name started"
  begin=$(date +%s)
  # shellcheck disable=SC2086 # the assignments are words without spaces
  env $assignments wine bin/guest_tests.exe "$@" "--gtest_output=xml:Z:\\share\\results\\$name.xml" \
    >"/share/results/$name.log" 2>&1 </dev/null
  echo "guest: $name ended with $? after $(( $(date +%s) - begin )) s"
}

# The whole Wine suite and the 32-bit cases in the guest's own language (English). The CleanupRun
# cases expect the 64-bit emulator setup of the x86-64 test build; X86GuestCleanup covers -u3 here.
run main "" "--gtest_filter=${filter:-*}-CleanupRun.*"
# Wine takes the language from the Unix locale at process start: Japanese in its own process.
run ja "LC_ALL=ja_JP.UTF-8 LAUNCHER_TEST_LANGUAGE=ja" "--gtest_filter=*FollowTheUsersLanguage*:X86GuestLanguage.*"
wineserver -k
