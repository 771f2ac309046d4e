#!/usr/bin/env bash
# usage: scripts/wine-run.sh PROGRAM.exe [ARGUMENTS]
# Called by the other scripts and by the x64 tree's tests; it can be run by hand with WINEPREFIX set.
# Runs a Windows program under 64-bit Wine in a prepared, headless prefix and prints its output
# once it has ended. Wine's background services keep inherited output handles open, so Wine's
# output goes to a file, never straight into a pipe. WINEPREFIX names the prefix; WINE and
# WINESERVER name Wine (scripts/wine-env.sh finds one when they are not set).
set -u
. "$(dirname "$0")/lib/build-root.sh"
answer_help "$0" "$@"
: "${WINEPREFIX:?set WINEPREFIX}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
. "$(dirname "$0")/wine-env.sh" || exit 1

mkdir -p "$WINEPREFIX"
(
  flock 9
  if [ ! -f "$WINEPREFIX/.headless-ready" ]; then
    "$WINE" wineboot -i >/dev/null 2>&1 </dev/null 9>&-
    "$WINE" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null 9>&-
    "$WINESERVER" -k >/dev/null 2>&1 9>&-
    "$WINESERVER" -w >/dev/null 2>&1 9>&-
    touch "$WINEPREFIX/.headless-ready"
  fi
  # A persistent server spares every later process the server start-up. Nothing started here
  # may inherit the lock, or it would hold it for as long as it lives.
  "$WINESERVER" -p >/dev/null 2>&1 </dev/null 9>&-
) 9>"$WINEPREFIX.lock"

log=$(mktemp)
"$WINE" "$@" >"$log" 2>&1 </dev/null
rc=$?
cat "$log"
rm -f "$log"
exit $rc
