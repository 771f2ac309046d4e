#!/usr/bin/env bash
# What README.md and docs/ tell a reader to run, checked on a clean clone with no build folder:
# - every path they name under the repository's own folders exists;
# - every CMake preset their commands name exists, of the kind the command takes;
# - every script they name exists, and every file in scripts/ answers --help and -h with its
#   usage and exit 0, before it builds, installs, mounts, boots or writes anything.
#
# usage: docs_commands_test.sh SOURCE_DIR WORK_DIR
set -u
root=$1 work=$2
. "$(dirname "$0")/clean_clone.sh"
. "$(dirname "$0")/private_mounts.sh"
require_private_mounts
clone_committed_state "$root" "$work"
cd "$work/clone"
docs=(README.md docs/*.md)

# Paths in backquotes that start with one of the repository's folders; a pattern, a placeholder
# or an elision names no single file.
paths=$(grep -ohE '`[^`]+`' "${docs[@]}" | tr -d '`' | tr ' ' '\n' |
  grep -E '^\(?(scripts|tools|tests|cmake|docs|installer|standins|\.ci)/' |
  sed -E 's/^\(//; s/[),.:;]+$//' | grep -vE '[<>*|]|\.\.\.' | sort -u)
[ -n "$paths" ] || fail "found no repository path in ${docs[*]}"
for path in $paths; do
  [ -e "$path" ] || fail "named in the docs but missing: $path"
done

# Presets, by the command that takes them.
python3 - "${docs[@]}" <<'PY' || failures=$((failures + 1))
import json, re, sys
presets = json.load(open("CMakePresets.json"))
kinds = {k: {p["name"] for p in presets.get(k, [])}
         for k in ("configurePresets", "buildPresets", "testPresets", "workflowPresets")}
commands = [(r"cmake --workflow --preset ([\w-]+)", "workflowPresets"),
            (r"cmake --build --preset ([\w-]+)", "buildPresets"),
            (r"ctest --preset ([\w-]+)", "testPresets"),
            (r"cmake --preset ([\w-]+)", "configurePresets")]
bad = seen = 0
for doc in sys.argv[1:]:
    text = open(doc).read()
    for pattern, kind in commands:
        for name in re.findall(pattern, text):
            seen += 1
            if name not in kinds[kind]:
                bad += 1
                print(f"FAIL: {doc}: no {kind[:-7]} preset named {name}")
if seen == 0:
    print("FAIL: the docs name no preset command")
sys.exit(1 if bad or seen == 0 else 0)
PY

# Every file in scripts/ answers --help and -h in the clone, with no build root given. The
# commands that build, install, mount or boot are stood in for by ones that record the call and
# fail, so a script that goes past --help shows it at once and changes nothing on this machine.
stubs=$work/stubs
mkdir -p "$stubs"
for command in apt-get cmake ctest sudo debootstrap mount umount modprobe chroot \
               qemu-system-x86_64 qemu-system-i386; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$command" "$work" >"$stubs/$command"
  chmod +x "$stubs/$command"
done
# Sourced by the other scripts, not run: these answer when bash runs them. Every other file must
# keep its run bit.
sourced=(scripts/lib/build-root.sh scripts/lib/release-verify.sh scripts/wine-env.sh)
named=$(grep -ohE 'scripts/[A-Za-z0-9_/.-]+\.sh' "${docs[@]}" | sort -u)
[ -n "$named" ] || fail "found no script in ${docs[*]}"
for script in $named; do
  [ -f "$script" ] || fail "named in the docs but missing: $script"
done
for script in $(find scripts -type f | sort); do
  run=("./$script")
  if printf '%s\n' "${sourced[@]}" | grep -qxF "$script"; then
    run=(bash "$script")
  elif [ ! -x "$script" ]; then
    fail "$script has lost its run bit"
    continue
  fi
  for help in --help -h; do
    rm -f "$work/called"
    out=$(in_private_mounts "$work" env -u LAUNCHER_BUILD_ROOT PATH="$stubs:$PATH" timeout 30 "${run[@]}" "$help" 2>&1)
    rc=$?
    [ ! -e "$work/called" ] || fail "$script $help went on to run: $(head -1 "$work/called")"
    [ $rc -eq 0 ] || { fail "$script $help ended with $rc: $(head -3 <<<"$out")"; continue; }
    grep -q "usage:.*$(basename "$script")" <<<"$out" || fail "$script $help printed no usage line: $(head -3 <<<"$out")"
  done
done
[ ! -s "$work/sysrq-trigger" ] || fail "a script asked for --help wrote a power-off request"
[ ! -e build ] || fail "a script made build/ when asked for --help"
changed=$(git status --porcelain --untracked-files=all)
[ -z "$changed" ] || fail "--help wrote into the clone: $changed"

[ $failures -eq 0 ] || exit 1
echo "docs_commands_test: the paths, presets and scripts the docs name are there and answer --help"
