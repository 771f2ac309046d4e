#!/usr/bin/env bash
# usage: . scripts/lib/build-root.sh   (sourced by the other scripts; not a command of its own)
# The one place that decides where builds go (launcher_build_root), and the one way a script
# answers --help (answer_help). LAUNCHER_BUILD_ROOT: where builds go (default build/ in the
# repository; made when missing; a relative one is taken from the caller's folder).

# The repository, found from this file when it is sourced (the caller may not have left its
# own folder yet).
launcher_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# launcher_build_root: prints the build root as an absolute path and makes it when missing.
# LAUNCHER_BUILD_ROOT when set, a relative one taken from the caller's folder (call this before
# leaving it); else build/ in the repository.
launcher_build_root() {
  local root
  root=$(realpath -m -- "${LAUNCHER_BUILD_ROOT:-$launcher_repo/build}") || return 1
  mkdir -p -- "$root" || { echo "cannot make the build root $root" >&2; return 1; }
  printf '%s\n' "$root"
}

# script_usage SCRIPT: prints the script's leading comment block, which is its usage text.
script_usage() {
  sed -n '2,/^[^#]/{/^#/!q;s/^# \{0,1\}//;p}' "$1"
}

# script_code SCRIPT: prints the script without its leading comment block (its usage), so that
# what keys on a script's code does not change with its usage text.
script_code() {
  sed '2,/^[^#]/{/^#/d}' "$1"
}

# answer_help SCRIPT ARGS...: with -h or --help as the first argument, prints the usage and
# exits 0 before anything is built or installed.
answer_help() {
  local script=$1; shift
  case ${1:-} in
    -h | --help) script_usage "$script"; exit 0 ;;
  esac
}

# Run rather than sourced: it has nothing to do but say what it is.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  answer_help "$0" "$@"
  echo "build-root.sh is sourced by the scripts, not run; see --help" >&2
  exit 2
fi
