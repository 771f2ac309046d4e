#!/usr/bin/env bash
# What a payload folder must be, checked before anything is built, by the release command and by
# the build with LAUNCHER_PAYLOAD_DIR alike: copies of the payload folder with one change each.
# A file of 4 GiB or more, a payload over the 32-bit launcher's limit, a link (to a file or to a
# folder), an entry that is no regular file and a file misnamed in case are each refused, naming
# the file and the limit where there is one, and leave no output: no release folder and no
# release build, no build system and no generated resource script. A payload exactly at the limit
# passes, and files the table does not name are named as left out (a case-only twin of a table
# file as the likely typo). The large files are sparse: nothing here writes gigabytes.
#
# usage: payload_rules_test.sh SOURCE_DIR WORK_DIR PAYLOAD_DIR
set -u
root=$1 work=$2 payload=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work" && mkdir -p "$work/out"
export LAUNCHER_BUILD_ROOT=$work/root

# The limits, from the one place that states them.
limits=$(cd "$root/tools" && python3 -c 'import payload_folder as p; print(p.MAX_FILE_BYTES, p.MAX_TOTAL_BYTES, p.MAX_TOTAL_TEXT)') ||
  { echo "FAIL: cannot read the limits from tools/payload_folder.py"; exit 1; }
read -r max_file max_total max_total_text <<<"$limits"
[ "$max_file" = 4294967295 ] || fail "the file limit is $max_file bytes, not one byte under 4 GiB"
[ "$max_total" -gt $((21 * 1024 * 1024)) ] && [ "$max_total" -lt $((1 << 30)) ] ||
  fail "the total limit $max_total is not between the product's 21 MB and 1 GiB"
[ "$max_total_text" = "$((max_total >> 20)) MiB" ] || fail "the limit's text $max_total_text is not $max_total bytes"
grep -qF "at most $max_total_text" "$root/README.md" || fail "README does not state the limit of $max_total_text"

payload_bytes=$(cd "$root/tools" && python3 payload_summary.py --folders "$root/installer/Packager/payload/payload_folders.def" \
  --files "$root/installer/Packager/payload/payload_files.def" --payload-dir "$payload" | sed -n 's/^bytes //p')
[ -n "$payload_bytes" ] || { echo "FAIL: the payload folder $payload does not pass as it is"; exit 1; }
big=data2.cab
big_bytes=$(stat -c %s "$payload/$big")

# A copy of the payload folder as hard links (no 21 MB copy); a changed file is replaced, never
# written through its link.
variant() {  # name
  local dir=$work/payloads/$1
  mkdir -p "$work/payloads"
  cp -rl "$payload" "$dir" 2>/dev/null || { rm -rf "$dir" && cp -r "$payload" "$dir"; }
  echo "$dir"
}
sparse() {  # file size: the file replaced by a sparse one of that size
  rm -f "$1" && truncate -s "$2" "$1"
}

# case | change made in the copy ($p) | refused or accepted | texts the output must hold (";" between)
cases=(
  "a sparse file of 5 GiB|sparse \$p/$big 5G|refused|payload file too large: $big is 5368709120 bytes;at most $max_file bytes"
  "a file of exactly 4 GiB|sparse \$p/$big 4G|refused|payload file too large: $big is 4294967296 bytes"
  "a payload one byte over the limit|sparse \$p/$big $((max_total - payload_bytes + big_bytes + 1))|refused|payload too large: its files come to $((max_total + 1)) bytes;at most $max_total bytes ($max_total_text);the largest: $big"
  "a payload exactly at the limit|sparse \$p/$big $((max_total - payload_bytes + big_bytes))|accepted|"
  "a link to a payload file|mv \$p/setup.ini \$p/../setup.ini.real && ln -s ../setup.ini.real \$p/setup.ini|refused|payload entry is a link: setup.ini"
  "a link to a payload folder|mv \$p/manual/EN \$p/../EN.real && ln -s ../../EN.real \$p/manual/EN|refused|payload entry is a link: manual/EN"
  "a folder at a file's place|rm \$p/setup.inx && mkdir \$p/setup.inx|refused|payload entry is no regular file: setup.inx is a folder"
  "a FIFO at a file's place|rm \$p/layout.bin && mkfifo \$p/layout.bin|refused|payload entry is no regular file: layout.bin is a FIFO"
  "a file misnamed in case|mv \$p/pqusb/PQUSB710/readme_e.txt \$p/pqusb/PQUSB710/README_E.TXT|refused|missing payload file: pqusb/PQUSB710/readme_e.txt (the folder has pqusb/PQUSB710/README_E.TXT: likely a typo)"
  "an extra file|echo notes >\$p/pqusb/notes.txt|accepted|left out, not in the payload table: pqusb/notes.txt"
  "a case-only twin of a table file|cp \$p/setup.ini \$p/SETUP.INI|accepted|left out, not in the payload table: SETUP.INI (differs from the table's setup.ini only in case: likely a typo)"
)
number=0
for case in "${cases[@]}"; do
  IFS='|' read -r name change verdict texts <<<"$case"
  number=$((number + 1))
  p=$(variant "$number")
  eval "$change" || { fail "$name: the change '$change' failed"; continue; }
  problems=()
  IFS=';' read -ra wanted <<<"$texts"

  # The build: refused at configure time, before anything is generated; or a warning.
  tree=$work/cmake-$number
  (cd "$root" && cmake --preset x86 -B "$tree" -DLAUNCHER_PAYLOAD_DIR="$p") >"$work/cmake.log" 2>&1
  rc=$?
  if [ "$verdict" = refused ]; then
    [ $rc -ne 0 ] || problems+=("the configure succeeded")
    grep -qF "cannot be built into the launcher" "$work/cmake.log" || problems+=("the configure did not say why")
    for leftover in Makefile build.ninja resources/payload_data.rc installer/Packager/PQVirtualPortDriverSetup.exe; do
      [ ! -e "$tree/$leftover" ] || problems+=("the configure left $leftover")
    done
  else
    [ $rc -eq 0 ] || problems+=("the configure failed")
    [ -z "${wanted[*]}" ] || grep -q "^CMake Warning" "$work/cmake.log" || problems+=("no warning from the configure")
  fi
  for text in "${wanted[@]}"; do
    grep -qF -- "$text" "$work/cmake.log" || problems+=("the configure did not say '$text'")
  done
  [ ${#problems[@]} -eq 0 ] || { tail -20 "$work/cmake.log"; fail "$name, build: ${problems[*]}"; }
  rm -rf "$tree"

  # The release command: refused before building, leaving nothing. (An accepted payload would be
  # built; the release test makes a whole release of one with files left out.)
  if [ "$verdict" = refused ]; then
    problems=()
    out=$work/out/release-$number
    bash "$root/scripts/release.sh" --payload "$p" --out "$out" >"$work/release.log" 2>&1 && problems+=("exit status 0")
    grep -q "^release: FAILED: the payload folder $p cannot be built into the launcher" "$work/release.log" ||
      problems+=("no line saying that the release failed")
    for text in "${wanted[@]}"; do
      grep -qF -- "$text" "$work/release.log" || problems+=("no message '$text'")
    done
    [ ! -e "$LAUNCHER_BUILD_ROOT/release-builds" ] || problems+=("it built before failing")
    [ -z "$(ls -A "$work/out")" ] || problems+=("it left $(ls -A "$work/out" | tr '\n' ' ')")
    [ ${#problems[@]} -eq 0 ] || { cat "$work/release.log"; fail "$name, release: ${problems[*]}"; }
  fi
  rm -rf "$p" "$work/payloads"
done
[ "$(stat -c %s "$payload/$big")" = "$big_bytes" ] || fail "the payload folder's own $big changed"

[ $failures -eq 0 ] || exit 1
echo "payload_rules_test: ${#cases[@]} payload folders refused or accepted as the rules say, before anything was built"
