#!/usr/bin/env bash
# usage: . scripts/wine-env.sh   (sourced by the scripts that run Windows programs; not a
#                                 command of its own)
# Finds Wine once and defines winpath, the one Unix-to-Windows path helper of the scripts.
#
#   WINE        the 64-bit Wine loader: from the environment when set (a path or a name on
#               PATH), else wine64 on PATH, else wine64 in /usr/lib/wine (where Debian keeps it;
#               its /usr/bin/wine is a wrapper that wants a 32-bit Wine)
#   WINESERVER  from the environment when set, else the wineserver beside WINE, else the one
#               on PATH
# Both are exported, as full paths, to what the script starts. Without a Wine it says why and
# returns 1.

# Run rather than sourced: it has nothing to do but say what it is.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  . "$(dirname "$0")/lib/build-root.sh"
  answer_help "$0" "$@"
  echo "wine-env.sh is sourced by the scripts, not run; see --help" >&2
  exit 2
fi

# winpath /unix/path -> Z:\unix\path (Wine's Z: drive is the Unix root)
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }

wine_env_given=${WINE:-}
if [ -n "$wine_env_given" ]; then
  WINE=$(command -v "$wine_env_given") || WINE=
else
  WINE=$(command -v wine64 || PATH=$PATH:/usr/lib/wine command -v wine64) || WINE=
fi
if [ -z "$WINE" ]; then
  echo "wine-env: ${wine_env_given:+WINE=$wine_env_given names no program; }no Wine: install" \
    "wine64 or set WINE to the 64-bit Wine loader" >&2
  return 1
fi
wine_env_given=${WINESERVER:-}
if [ -n "$wine_env_given" ]; then
  WINESERVER=$(command -v "$wine_env_given") || WINESERVER=
elif [ -x "${WINE%/*}/wineserver" ]; then
  WINESERVER=${WINE%/*}/wineserver
else
  WINESERVER=$(command -v wineserver) || WINESERVER=
fi
if [ -z "$WINESERVER" ]; then
  echo "wine-env: ${wine_env_given:+WINESERVER=$wine_env_given names no program; }no" \
    "wineserver for $WINE: set WINESERVER" >&2
  return 1
fi
unset wine_env_given
export WINE WINESERVER
