#!/bin/sh
# The guest image's first boot, written through (no -snapshot): guest-init runs this as the
# share's guest-run.sh once, and it makes the 32-bit Wine prefix that every later boot uses.
export WINEARCH=win32 WINEPREFIX=/opt/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
echo "prefix: wineboot at $(cut -d' ' -f1 /proc/uptime) s"
wine wineboot -i >/dev/null 2>&1 </dev/null
echo "prefix: settings at $(cut -d' ' -f1 /proc/uptime) s"
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1 </dev/null
wineserver -w
echo "prefix: done at $(cut -d' ' -f1 /proc/uptime) s"
test -f /opt/wineprefix/system.reg && grep -q '#arch=win32' /opt/wineprefix/system.reg &&
  touch /share/prefix-ready
