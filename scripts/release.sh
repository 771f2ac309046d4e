#!/usr/bin/env bash
# usage: scripts/release.sh --payload DIR [--sign PKCS12 | --sign-command CMD] [--timestamp URL]
#                           [--check-kit] [--out DIR] [-DNAME=VALUE ...]
#        scripts/release.sh --verify DIR [--payload DIR]
# The release: builds the 32-bit product from a payload folder in a fresh build folder, runs the
# product check, signs it when asked and checks it again, builds it again in another folder and
# compares the two unsigned files, and writes the product, its bill of materials
# (sbom.spdx.json, SPDX 2.3), SHA256SUMS and a plain-text release report into the output folder.
#
#   --payload DIR       the payload folder, laid out as docs/release.md's "The payload folder" says
#   --sign PKCS12       sign with this PKCS#12 file; its password is read from the file named by
#                       LAUNCHER_SIGN_PASSWORD_FILE, else from LAUNCHER_SIGN_PASSWORD, else from
#                       the terminal
#   --sign-command CMD  sign through this shell command instead: it is run with the file's path
#                       appended as its last argument and must sign that file in place
#   --timestamp URL     add an RFC 3161 timestamp from this time-stamping authority
#   --check-kit         also build the Windows check kit from the same sources, with the
#                       stand-in payload (never the payload folder), into windows-check-kit/
#   --out DIR           the output folder; it must not exist yet (default: <build root>/release)
#   -DNAME=VALUE        a cache setting for both builds, e.g. -DLAUNCHER_VERSION=8.7.1.0
#   --verify DIR        build nothing: check a release folder as received (SHA256SUMS, the
#                       signature, the product check, the payload files against the SBOM, the
#                       launcher against the SBOM) and name the first thing that differs;
#                       with --payload, also compare the launcher with that payload folder
# Environment:
#   LAUNCHER_BUILD_ROOT  the two builds go to <root>/release-builds, kept for their logs
#                        (default build/; made when missing)
#   LAUNCHER_JOBS        parallel jobs (default 2)
#   LAUNCHER_SIGN_PASSWORD_FILE  a file holding the PKCS#12 key's password (for --sign)
#   LAUNCHER_SIGN_PASSWORD       the password itself, for CI that hands secrets over in the
#                        environment (the file is preferred; never put it on a command line)
#   SOURCE_DATE_EPOCH    the SBOM's creation time and, signing with a key file and no timestamp,
#                        the signing time (default: the last commit's time, else now)
#
# The output folder is written as a hidden sibling and renamed at the very end: a failed release
# leaves no output folder. The payload and the key are checked before anything is built.
set -eu
. "$(dirname "$0")/lib/build-root.sh"
usage="usage: release.sh --payload DIR [--sign PKCS12 | --sign-command CMD] [--timestamp URL] [--check-kit] [--out DIR] [-DNAME=VALUE ...], or release.sh --verify DIR [--payload DIR]"
die() { echo "release: FAILED: $*" >&2; exit 1; }
# Paths given relative to the caller's folder, taken before leaving it.
absolute() { realpath -m -- "$1"; }

payload= sign= sign_command= timestamp_url= outdir= verify= check_kit=
defines=()
while [ $# -gt 0 ]; do
  case $1 in
    --payload | --sign | --sign-command | --timestamp | --out | --verify)
      [ $# -ge 2 ] && [ -n "$2" ] || die "$1 needs a value; $usage"
      case $1 in
        --payload) payload=$(absolute "$2") ;;
        --sign) sign=$(absolute "$2") ;;
        --sign-command) sign_command=$2 ;;
        --timestamp) timestamp_url=$2 ;;
        --out) outdir=$(absolute "$2") ;;
        --verify) verify=$(absolute "$2") ;;
      esac
      shift 2 ;;
    --check-kit) check_kit=yes; shift ;;
    -DLAUNCHER_SIGN_*) die "the release signs with --sign or --sign-command, not with $1" ;;
    -DLAUNCHER_PAYLOAD_DIR=*) die "the release takes its payload folder from --payload, not from $1" ;;
    -D?*=*) defines+=("$1"); shift ;;
    -h | --help) script_usage "$0"; exit 0 ;;
    *) die "unknown argument '$1'; $usage" ;;
  esac
done
cd "$(dirname "$0")/.."
root=$PWD
# Debian's python3, which has python3-pefile (scripts/ensure-deps.sh), whatever python3 PATH finds.
python=/usr/bin/python3

# product_check EXE VERSION MANIFEST_VERSION LETTER SIGNED(0|1) [PAYLOAD_DIR]: the product check,
# as a built tree's product_inspection test runs it, on any copy of the product.
product_check() {
  local options=(--version "$2" --manifest-version "$3" --version-letter "$4"
                 --oldest-system-exports "$root/tools/win2000_exports")
  [ "$5" = 0 ] || options+=(--signed)
  bash "$root/scripts/inspect-product.sh" "${options[@]}" "$1" x86 ${6:+"$6"}
}

if [ -n "$verify" ]; then
  [ -z "$sign$sign_command$timestamp_url$outdir$check_kit" ] && [ ${#defines[@]} -eq 0 ] ||
    die "--verify takes no other option than --payload; $usage"
  scripts/ensure-deps.sh
  . scripts/lib/release-verify.sh
  verify_release "$verify" "$payload"
  exit 0
fi

[ -n "$payload" ] || die "no --payload given; $usage"
[ -z "$sign" ] || [ -z "$sign_command" ] || die "--sign and --sign-command exclude each other"
[ -z "$timestamp_url" ] || [ -n "$sign$sign_command" ] || die "--timestamp needs --sign or --sign-command"
case $timestamp_url in
  "" | http://?* | https://?*) ;;
  *) die "--timestamp needs an http:// or https:// address, not '$timestamp_url'" ;;
esac
build_root=$(launcher_build_root)
outdir=${outdir:-$build_root/release}
jobs=${LAUNCHER_JOBS:-2}
start=$(date +%s)
say() { echo "release: [$(( $(date +%s) - start )) s] $*"; }

# --- Everything that can be known wrong before building --------------------------------------
[ ! -e "$outdir" ] || die "$outdir already exists; remove it or name another --out"
[ -d "$payload" ] || die "the payload folder $payload does not exist"
scripts/ensure-deps.sh
table=(--folders installer/Packager/payload/payload_folders.def
       --files installer/Packager/payload/payload_files.def --payload-dir "$payload")
# Every file there, regular, small enough for a resource and for a 32-bit launcher; what the
# table does not name is said here and listed in the report.
python3 tools/payload_summary.py "${table[@]}" --check-only ||
  die "the payload folder $payload cannot be built into the launcher (see above)"

# A password typed or taken from the environment is kept in a file only this user can read,
# removed on exit, and reaches openssl and osslsigncode as that file, never on a command line.
secrets= staging=
cleanup() { rm -rf ${secrets:+"$secrets"} ${staging:+"$staging"}; }
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
if [ -n "$sign" ]; then
  [ -f "$sign" ] || die "the PKCS#12 file $sign does not exist"
  if [ -n "${LAUNCHER_SIGN_PASSWORD_FILE:-}" ]; then
    password_file=$(absolute "$LAUNCHER_SIGN_PASSWORD_FILE")
    [ -f "$password_file" ] || die "LAUNCHER_SIGN_PASSWORD_FILE names no file: $password_file"
    password_source="the password in $password_file"
  else
    secrets=$(mktemp -d)
    password_file=$secrets/password
    (umask 077 && : >"$password_file")
    if [ -n "${LAUNCHER_SIGN_PASSWORD+set}" ]; then
      printf '%s' "$LAUNCHER_SIGN_PASSWORD" >"$password_file"
      password_source="the password in LAUNCHER_SIGN_PASSWORD"
    elif [ -t 0 ]; then
      IFS= read -rsp "release: the password of $sign: " password
      echo >&2
      printf '%s' "$password" >"$password_file"
      unset password
      password_source="the password typed"
    else
      die "--sign needs the key's password: name a file holding it in LAUNCHER_SIGN_PASSWORD_FILE, or run the release from a terminal"
    fi
  fi
  # Older PKCS#12 files use ciphers OpenSSL 3 keeps in its legacy provider.
  opened=
  for legacy in "" -legacy; do
    openssl pkcs12 $legacy -in "$sign" -passin "file:$password_file" -nokeys -clcerts >/dev/null 2>&1 &&
      { opened=yes; break; }
  done
  [ -n "$opened" ] || die "cannot open $sign with $password_source (wrong password, or not a PKCS#12 file)"
fi

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=$(date +%s)
fi
export SOURCE_DATE_EPOCH

# --- The first build, the product check, signing ----------------------------------------------
# Both builds are unsigned; the first one's file is signed once, after its product check, so a
# signing that fails is known before the second build, and a timestamp (which differs on every
# signing) does not stand in the way of comparing the two builds.
builds=$build_root/release-builds
rm -rf "$builds"
mkdir -p "$builds"
build_product() {  # folder
  cmake --preset x86 -B "$1" -DLAUNCHER_PAYLOAD_DIR="$payload" ${defines[@]+"${defines[@]}"} >"$1.log" 2>&1 &&
    cmake --build "$1" --target launcher -j"$jobs" >>"$1.log" 2>&1 ||
    { tail -30 "$1.log"; die "the build in $1 failed (log: $1.log)"; }
}
exe_in() { echo "$1/installer/Packager/PQVirtualPortDriverSetup.exe"; }

first=$builds/first
say "building the product in $first"
build_product "$first"
exe=$(exe_in "$first")
name=$(basename "$exe")

say "checking the product"
ctest --test-dir "$first" -R '^product_inspection$' --output-on-failure --no-tests=error >"$first.check.log" 2>&1 ||
  { cat "$first.check.log"; die "the product check refused $exe"; }
cached() { sed -n "s/^$1:[A-Z]*=//p" "$first/CMakeCache.txt"; }
version=$(cached LAUNCHER_VERSION)
manifest_version=$(cached LAUNCHER_MANIFEST_VERSION)
letter=$(cached LAUNCHER_VERSION_LETTER)

product=$exe
signature=unsigned signer=
if [ -n "$sign$sign_command" ]; then
  product=$builds/signed/$name
  mkdir -p "$builds/signed"
  cp "$exe" "$product"
  if [ -n "$sign" ]; then
    say "signing $product with $sign"
    LAUNCHER_SIGN_PASSWORD_FILE=$password_file cmake -DEXE="$product" -DPKCS12="$sign" \
      -DTIMESTAMP_URL="$timestamp_url" -DOSSLSIGNCODE="$(command -v osslsigncode)" -DWORK_DIR="$builds/signing" \
      -P cmake/SignLauncher.cmake >"$builds/signing.log" 2>&1 ||
      { cat "$builds/signing.log"; die "signing with $sign failed"; }
  else
    say "signing $product through the signing command"
    # The engineer's command as written, with the file's path as one more argument.
    bash -c "$sign_command"' "$1"' release-sign-command "$product" ||
      die "the signing command failed (exit status $?): $sign_command"
    [ -f "$product" ] || die "the signing command left no file at $product"
    signature=$($python tools/authenticode.py "$product" 2>&1) || die "$signature"
    [ "$signature" != unsigned ] || die "the signing command left $name unsigned: $sign_command"
    if [ -n "$timestamp_url" ]; then
      osslsigncode add -ts "$timestamp_url" -in "$product" -out "$product.timestamped" >"$builds/timestamp.log" 2>&1 ||
        { cat "$builds/timestamp.log"; die "cannot add a timestamp from $timestamp_url"; }
      mv "$product.timestamped" "$product"
    fi
  fi
  signature=$($python tools/authenticode.py "$product" 2>&1) || die "$signature"
  [ "$signature" != unsigned ] || die "the signing left $name unsigned"
  fact() { sed -n "s/^$1 //p" <<<"$signature"; }
  signer=$(fact signer) signing_time=$(fact signing-time) timestamp_time=$(fact timestamp) tsa=$(fact tsa)
  [ -z "$timestamp_url" ] || [ -n "$timestamp_time" ] || die "the signed file carries no timestamp from $timestamp_url"
  say "checking the signed product"
  product_check "$product" "$version" "$manifest_version" "$letter" 1 "$payload" >"$builds/signed.check.log" 2>&1 ||
    { cat "$builds/signed.check.log"; die "the product check refused the signed $product"; }
fi

# The toolchain that built it, as the report and the SBOM name it. The release installs only what
# is missing and never upgrades; it reads the versions again after the second build, so the
# report names exactly the packages that built both files.
# package_fields FILE: "package<TAB>version<TAB>architecture" of the Debian package that installed
# FILE, nothing when none did
package_fields() {
  local package
  package=$(dpkg-query -S "$1" 2>/dev/null | head -1 | cut -d: -f1) && [ -n "$package" ] &&
    dpkg-query -W -f '${Package}\t${Version}\t${Architecture}\n' "$package" | head -1
}
resolved() { readlink -f "$(command -v "$1" || echo "$1")"; }
package_of() {
  local fields
  fields=$(package_fields "$(resolved "$1")") && [ -n "$fields" ] && cut -f1,2 --output-delimiter=' ' <<<"$fields" ||
    echo "not from a Debian package ($(resolved "$1"))"
}
cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$first"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -1)
[ -x "$cxx" ] || die "cannot tell which compiler built the product"
linker=$(cached CMAKE_LINKER)
runtime=/usr/$("$cxx" -dumpmachine)/lib/libkernel32.a
toolchain() {
  printf '%s\n' "$("$cxx" --version | head -1), with its C++ runtime ($(package_of "$cxx"))" \
    "$(package_of "$linker")" "$(package_of "$runtime")"
}
toolchain_used=$(toolchain)

# Another folder (another name length), another time zone: the same bytes or no release.
second=$builds/the-second-build-in-another-folder
say "building it again in $second"
TZ=Asia/Tokyo build_product "$second"
if ! cmp -s "$exe" "$(exe_in "$second")"; then
  where=$(python3 tools/first_difference.py "$exe" "$(exe_in "$second")") || where="(cannot say where)"
  die "the two builds differ: $where"
fi
[ "$(toolchain)" = "$toolchain_used" ] ||
  die "the toolchain changed while the release was built (before: $toolchain_used; now: $(toolchain))"

# The check kit a release engineer runs on each Windows version (docs/testing.md): the same
# sources and settings, but the stand-in payload the build makes, so the kit never carries the
# product's files; the kit tree's cache must say so.
kit_files=()
if [ -n "$check_kit" ]; then
  kit_tree=$builds/check-kit
  say "building the Windows check kit in $kit_tree, with the stand-in payload"
  cmake --preset x86 -B "$kit_tree" ${defines[@]+"${defines[@]}"} >"$kit_tree.log" 2>&1 &&
    cmake --build "$kit_tree" --target windows_check_kit -j"$jobs" >>"$kit_tree.log" 2>&1 ||
    { tail -30 "$kit_tree.log"; die "the check kit's build in $kit_tree failed (log: $kit_tree.log)"; }
  kit_payload=$(sed -n 's/^LAUNCHER_PAYLOAD_DIR:[A-Z]*=//p' "$kit_tree/CMakeCache.txt")
  [ "$kit_payload" = "$kit_tree/standin-payload" ] ||
    die "the check kit was built with the payload folder $kit_payload, not the stand-in payload"
  [ -n "$(ls -A "$kit_tree/windows-check-kit" 2>/dev/null)" ] || die "the check kit's build left no $kit_tree/windows-check-kit"
fi

# The SBOM's build tools: relationship, the file whose package it is, what it is.
tool_rows=(
  "BUILD_TOOL_OF|$cxx|the C++ compiler, with its C++ runtime"
  "BUILD_TOOL_OF|$linker|binutils: the linker and the resource compiler"
  "BUILD_DEPENDENCY_OF|$runtime|the mingw-w64 runtime and import libraries"
  "BUILD_TOOL_OF|cmake|the build system"
)
[ "$signature" = unsigned ] ||
  tool_rows+=("BUILD_TOOL_OF|osslsigncode|${sign:+signs and }${timestamp_url:+timestamps and }checks the Authenticode signature")
tools_file=$builds/sbom-tools.tsv
: >"$tools_file"
for row in "${tool_rows[@]}"; do
  IFS='|' read -r relationship file what <<<"$row"
  fields=$(package_fields "$(resolved "$file")") || true
  if [ -n "$fields" ]; then
    grep -qP "^[A-Z_]+\t$(cut -f1 <<<"$fields")\t" "$tools_file" ||
      printf '%s\t%s\t%s\n' "$relationship" "$fields" "$what" >>"$tools_file"
  else
    printf '%s\t%s\t\t\t%s\n' "$relationship" "$(resolved "$file")" "$what (not from a Debian package)" >>"$tools_file"
  fi
done

# --- The output folder -----------------------------------------------------------------------
summary=$(python3 tools/payload_summary.py "${table[@]}") || die "cannot read the payload folder $payload"
value() { sed -n "s/^$1 //p" <<<"$summary"; }
left_out=$(value unlisted)
utc() { date -u -d "@$1" '+%Y-%m-%d %H:%M:%S UTC'; }
spdx_time() { date -u -d "@$1" '+%Y-%m-%dT%H:%M:%SZ'; }
sbom_signature=()
timestamp_text=none
if [ "$signature" != unsigned ]; then
  how="with the PKCS#12 file $sign"
  sbom_how="with a PKCS#12 key file"
  [ -n "$sign" ] || how="through the signing command" sbom_how="through the release engineer's signing command"
  sbom_signature=("signer: $signer" "digest: SHA-256" "signed $sbom_how")
  when=${timestamp_time:-$signing_time}
  if [ -n "$timestamp_time" ]; then
    signed="yes: SHA-256 by $signer, signing time $when ($(utc "$when")) from the timestamp; signed $how"
    timestamp_text="RFC 3161 from $timestamp_url, by $tsa"
    sbom_signature+=("signing time: $(spdx_time "$when")" "time-stamping authority: $timestamp_url ($tsa)")
  elif [ -n "$when" ] && [ "$when" != none ]; then
    signed="yes: SHA-256 by $signer, signing time $when ($(utc "$when")), no timestamp server; signed $how"
    sbom_signature+=("signing time: $(spdx_time "$when")")
  else
    signed="yes: SHA-256 by $signer, no signing time recorded, no timestamp server; signed $how"
  fi
else
  signed=no
fi
source_state="not a git checkout"
if commit=$(git -C "$root" rev-parse HEAD 2>/dev/null); then
  source_state="commit $commit, a clean checkout"
  [ -z "$(git -C "$root" status --porcelain 2>/dev/null)" ] || source_state="commit $commit, with uncommitted changes"
fi

parent=$(dirname "$outdir")
mkdir -p "$parent"
staging=$(mktemp -d "$parent/.$(basename "$outdir").partial.XXXXXX")
cp "$product" "$staging/$name"
if [ -n "$check_kit" ]; then
  cp -r "$kit_tree/windows-check-kit" "$staging/windows-check-kit"
  mapfile -t kit_files < <(cd "$staging" && find windows-check-kit -type f | LC_ALL=C sort)
fi
sbom_args=()
for line in ${sbom_signature[@]+"${sbom_signature[@]}"}; do sbom_args+=(--signature "$line"); done
$python tools/sbom.py "${table[@]}" --exe "$staging/$name" --tools "$tools_file" --source "$source_state" \
  --created "$SOURCE_DATE_EPOCH" ${sbom_args[@]+"${sbom_args[@]}"} --out "$staging/sbom.spdx.json" ||
  die "cannot write the bill of materials"
field() { printf '%-19s %s\n' "$1:" "$2"; }
{
  echo "PQ Virtual Port Driver installer launcher: release report"
  echo
  field product "$name"
  field size "$(stat -c %s "$product") bytes"
  field sha256 "$(sha256sum "$product" | cut -d' ' -f1)"
  field version "$version"
  field "manifest version" "$manifest_version"
  field "version letter" "$letter"
  field signed "$signed"
  field timestamp "$timestamp_text"
  field "payload folder" "$payload"
  field "payload files" "$(value files)"
  field "payload bytes" "$(value bytes)"
  field "payload digest" "$(value digest)"
  if [ -n "$left_out" ]; then
    field "payload left out" "$(wc -l <<<"$left_out") files of the payload folder that the payload table does not name:"
    sed 's/^/  /' <<<"$left_out"
  else
    field "payload left out" none
  fi
  field compiler "$(sed -n 1p <<<"$toolchain_used")"
  field binutils "$(sed -n 2p <<<"$toolchain_used")"
  field "mingw-w64 runtime" "$(sed -n 3p <<<"$toolchain_used")"
  field source "$source_state"
  field SOURCE_DATE_EPOCH "$SOURCE_DATE_EPOCH"
  field "product check" "passed (format, Windows 2000 imports, resources, versions${signer:+, signature})"
  field reproducible "yes: a second build in another folder gave the same bytes${signer:+ (before signing)}"
  field "bill of materials" "sbom.spdx.json (SPDX 2.3: the launcher, its $(value files) payload files, the build tools, the source)"
  if [ -n "$check_kit" ]; then
    field "check kit" "windows-check-kit/, ${#kit_files[@]} files, $(cd "$staging" && cat "${kit_files[@]}" | wc -c) bytes: built from the same sources with the stand-in payload, to run on each Windows version (docs/testing.md)"
  else
    field "check kit" none
  fi
  echo
  echo "The payload digest is the SHA-256 of the lines \"<file's SHA-256>  <path>\" (sha256sum's"
  echo "format, paths relative to the payload folder, \"/\"-separated), one per payload file,"
  echo "sorted by path in byte order. \"scripts/release.sh --verify DIR\" checks this folder."
} >"$staging/release-report.txt"
(cd "$staging" && sha256sum "$name" release-report.txt sbom.spdx.json ${kit_files[@]+"${kit_files[@]}"} >SHA256SUMS)
chmod 755 "$staging"
mv -T "$staging" "$outdir" || die "cannot move the release into $outdir"
staging=
say "released into $outdir"
cat "$outdir/release-report.txt"
