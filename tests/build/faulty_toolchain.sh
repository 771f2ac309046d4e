#!/usr/bin/env bash
# A compiler or linker launcher (CMAKE_CXX_COMPILER_LAUNCHER, CMAKE_CXX_LINKER_LAUNCHER) that
# makes a build go wrong the way a faulty toolchain would, so that the release's own refusals run
# on a real build: release_test.sh hands it to the release as a cache setting.
#
# usage: faulty_toolchain.sh zone-dependent|timestamped COMMAND...
#   zone-dependent  compiles differently unless the local time zone is UTC, as a build step that
#                   stamps local time would: the same sources give other bytes in another zone
#   timestamped     links with a link timestamp, which the product check refuses
set -u
mode=${1:?usage: faulty_toolchain.sh zone-dependent|timestamped COMMAND...}
shift
case $mode in
  zone-dependent) [ "$(date +%z)" = +0000 ] && exec "$@" || exec "$@" -fno-inline ;;
  timestamped) exec "$@" -Wl,--insert-timestamp ;;
  *) echo "faulty_toolchain.sh: unknown mode $mode" >&2; exit 2 ;;
esac
