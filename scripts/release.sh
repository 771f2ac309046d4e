#!/usr/bin/env bash
# usage: scripts/release.sh --payload DIR [--sign PKCS12] [--out DIR] [-DNAME=VALUE ...]
# The release: builds the 32-bit product from a payload folder in a fresh build folder, runs the
# product check, builds it again in another folder and compares the two files, and writes the
# product, SHA256SUMS and a plain-text release report into the output folder.
#
#   --payload DIR  the payload folder, laid out as docs/release.md's "The payload folder" says
#   --sign PKCS12  sign with this PKCS#12 file; its password in LAUNCHER_SIGN_PASSWORD
#   --out DIR      the output folder; it must not exist yet (default: <build root>/release)
#   -DNAME=VALUE   a cache setting for both builds, e.g. -DLAUNCHER_VERSION=8.7.1.0
# Environment:
#   LAUNCHER_BUILD_ROOT  the two builds go to <root>/release-builds, kept for their logs
#                        (default build/; made when missing)
#   LAUNCHER_JOBS        parallel jobs (default 2)
#   SOURCE_DATE_EPOCH    the signing time (default: the last commit's time, else now); there is
#                        no timestamp server, so the same key signs the same image the same way
#
# The output folder is written as a hidden sibling and renamed at the very end: a failed release
# leaves no output folder. The payload and the key are checked before anything is built.
set -eu
. "$(dirname "$0")/lib/build-root.sh"
usage="usage: release.sh --payload DIR [--sign PKCS12] [--out DIR] [-DNAME=VALUE ...]"
die() { echo "release: FAILED: $*" >&2; exit 1; }
# Paths given relative to the caller's folder, taken before leaving it.
absolute() { realpath -m -- "$1"; }

payload= sign= outdir=
defines=()
while [ $# -gt 0 ]; do
  case $1 in
    --payload | --sign | --out)
      [ $# -ge 2 ] && [ -n "$2" ] || die "$1 needs a value; $usage"
      case $1 in
        --payload) payload=$(absolute "$2") ;;
        --sign) sign=$(absolute "$2") ;;
        --out) outdir=$(absolute "$2") ;;
      esac
      shift 2 ;;
    -D?*=*) defines+=("$1"); shift ;;
    -h | --help) script_usage "$0"; exit 0 ;;
    *) die "unknown argument '$1'; $usage" ;;
  esac
done
[ -n "$payload" ] || die "no --payload given; $usage"
build_root=$(launcher_build_root)
outdir=${outdir:-$build_root/release}
jobs=${LAUNCHER_JOBS:-2}
cd "$(dirname "$0")/.."
root=$PWD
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

signer=
if [ -n "$sign" ]; then
  [ -f "$sign" ] || die "the PKCS#12 file $sign does not exist"
  [ -n "${LAUNCHER_SIGN_PASSWORD+set}" ] || die "--sign needs the key's password in LAUNCHER_SIGN_PASSWORD"
  # Older PKCS#12 files use ciphers OpenSSL 3 keeps in its legacy provider.
  certificate=
  for legacy in "" -legacy; do
    certificate=$(openssl pkcs12 $legacy -in "$sign" -passin env:LAUNCHER_SIGN_PASSWORD -nokeys -clcerts \
                  2>/dev/null) && break
    certificate=
  done
  [ -n "$certificate" ] ||
    die "cannot open $sign with the password in LAUNCHER_SIGN_PASSWORD (wrong password, or not a PKCS#12 file)"
  signer=$(openssl x509 -noout -subject -nameopt RFC2253 <<<"$certificate" | sed 's/^subject=//') ||
    die "$sign holds no certificate"
fi

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=$(date +%s)
fi
export SOURCE_DATE_EPOCH

# --- Two builds in fresh folders, the product check, the comparison ---------------------------
builds=$build_root/release-builds
rm -rf "$builds"
mkdir -p "$builds"
build_product() {  # folder
  cmake --preset x86 -B "$1" -DLAUNCHER_PAYLOAD_DIR="$payload" ${sign:+"-DLAUNCHER_SIGN_PKCS12=$sign"} \
    ${defines[@]+"${defines[@]}"} >"$1.log" 2>&1 &&
    cmake --build "$1" --target launcher -j"$jobs" >>"$1.log" 2>&1 ||
    { tail -30 "$1.log"; die "the build in $1 failed (log: $1.log)"; }
}
exe_in() { echo "$1/installer/Packager/PQVirtualPortDriverSetup.exe"; }

first=$builds/first
say "building the product in $first"
build_product "$first"
exe=$(exe_in "$first")

say "checking the product"
ctest --test-dir "$first" -R '^product_inspection$' --output-on-failure --no-tests=error >"$first.check.log" 2>&1 ||
  { cat "$first.check.log"; die "the product check refused $exe"; }

# The toolchain that built it, as the report names it. The release installs only what is
# missing and never upgrades; it reads the versions again after the second build, so the report
# names exactly the packages that built both files.
# package_of FILE: "package version" of the Debian package that installed FILE
package_of() {
  local file package
  file=$(readlink -f "$(command -v "$1" || echo "$1")")
  package=$(dpkg-query -S "$file" 2>/dev/null | head -1 | cut -d: -f1) &&
    [ -n "$package" ] && echo "$package $(dpkg-query -W -f '${Version}' "$package")" ||
    echo "not from a Debian package ($file)"
}
cxx=$(sed -n 's/^set(CMAKE_CXX_COMPILER "\(.*\)")$/\1/p' "$first"/CMakeFiles/*/CMakeCXXCompiler.cmake | head -1)
[ -x "$cxx" ] || die "cannot tell which compiler built the product"
toolchain() {
  printf '%s\n' "$("$cxx" --version | head -1), with its C++ runtime ($(package_of "$cxx"))" \
    "$(package_of "$(sed -n 's/^CMAKE_LINKER:[A-Z]*=//p' "$first/CMakeCache.txt")")" \
    "$(package_of "/usr/$("$cxx" -dumpmachine)/lib/libkernel32.a")"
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

# --- The output folder -----------------------------------------------------------------------
cached() { sed -n "s/^$1:[A-Z]*=//p" "$first/CMakeCache.txt"; }
version=$(cached LAUNCHER_VERSION)
manifest_version=$(cached LAUNCHER_MANIFEST_VERSION)
letter=$(cached LAUNCHER_VERSION_LETTER)
summary=$(python3 tools/payload_summary.py "${table[@]}") || die "cannot read the payload folder $payload"
value() { sed -n "s/^$1 //p" <<<"$summary"; }
left_out=$(value unlisted)
if [ -n "$sign" ]; then
  signed="yes: SHA-256 by $signer, signing time $SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC')), no timestamp server"
else
  signed=no
fi
source_state="not a git checkout"
if commit=$(git -C "$root" rev-parse HEAD 2>/dev/null); then
  source_state="commit $commit"
  [ -z "$(git -C "$root" status --porcelain 2>/dev/null)" ] || source_state+=", with uncommitted changes"
fi

parent=$(dirname "$outdir")
mkdir -p "$parent"
staging=$(mktemp -d "$parent/.$(basename "$outdir").partial.XXXXXX")
trap 'rm -rf "$staging"' EXIT
trap 'exit 130' INT TERM HUP
name=$(basename "$exe")
cp "$exe" "$staging/$name"
field() { printf '%-19s %s\n' "$1:" "$2"; }
{
  echo "PQ Virtual Port Driver installer launcher: release report"
  echo
  field product "$name"
  field size "$(stat -c %s "$exe") bytes"
  field sha256 "$(sha256sum "$exe" | cut -d' ' -f1)"
  field version "$version"
  field "manifest version" "$manifest_version"
  field "version letter" "$letter"
  field signed "$signed"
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
  field "product check" "passed (format, Windows 2000 imports, resources, versions${sign:+, signature})"
  field reproducible "yes: a second build in another folder gave the same bytes"
  echo
  echo "The payload digest is the SHA-256 of the lines \"<file's SHA-256>  <path>\" (sha256sum's"
  echo "format, paths relative to the payload folder, \"/\"-separated), one per payload file,"
  echo "sorted by path in byte order."
} >"$staging/release-report.txt"
(cd "$staging" && sha256sum "$name" release-report.txt >SHA256SUMS)
chmod 755 "$staging"
mv -T "$staging" "$outdir" || die "cannot move the release into $outdir"
trap - EXIT
say "released into $outdir"
cat "$outdir/release-report.txt"
