#!/usr/bin/env bash
# usage: . tests/build/release_test_lib.sh   (sourced by the release tests after setting root,
#        work, payload and tree: the source folder, a fresh work folder, the payload folder and a
#        configured tree whose versions the releases are made with)
# What the release tests share: a throwaway signer (its password in a file), the release command
# and its --verify, the tree's versions, payload copies, the SBOM check and changes to a copy.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work" && mkdir -p "$work/out"
pass=$(openssl rand -hex 16)
bash "$root/tests/build/make_test_signer.sh" "$work/cert" "$pass" || exit 1
p12=$work/cert/signer.p12
(umask 077 && printf '%s\n' "$pass" >"$work/cert/password" && printf 'wrong-%s\n' "$pass" >"$work/cert/wrong-password")
signer="CN=Throwaway launcher test signer"
sign_command="bash $root/tests/build/test_sign_command.sh"
keys="$work/cert/key.pem $work/cert/cert.pem"
python=/usr/bin/python3
export SOURCE_DATE_EPOCH=1700000000
export LAUNCHER_BUILD_ROOT=$work/root
cached() { sed -n "s/^$1:[A-Z]*=//p" "$tree/CMakeCache.txt"; }
versions=(-DLAUNCHER_VERSION="$(cached LAUNCHER_VERSION)" -DLAUNCHER_MANIFEST_VERSION="$(cached LAUNCHER_MANIFEST_VERSION)"
          -DLAUNCHER_VERSION_LETTER="$(cached LAUNCHER_VERSION_LETTER)")
release() { bash "$root/scripts/release.sh" "$@"; }
verify() { bash "$root/scripts/release.sh" --verify "$@"; }
# Copies of the payload folder as hard links (no 21 MB copy; a link would be refused).
copy_payload() { cp -rl "$payload" "$1" 2>/dev/null || { rm -rf "$1" && cp -r "$payload" "$1"; }; }

# check_sbom FOLDER [--signer SUBJECT] [--tsa URL]: the release's bill of materials is SPDX 2.3
# and lists every payload file with the folder's digest, the launcher's, the tools, the source.
check_sbom() {
  local folder=$1; shift
  $python "$root/tests/build/spdx/check_release_sbom.py" "$folder/sbom.spdx.json" --exe "$folder/PQVirtualPortDriverSetup.exe" \
    --folders "$root/installer/Packager/payload/payload_folders.def" --files "$root/installer/Packager/payload/payload_files.def" \
    --payload-dir "$payload" --source-dir "$root" --created "$SOURCE_DATE_EPOCH" "$@" >"$work/sbom-check.log" 2>&1 ||
    { cat "$work/sbom-check.log"; fail "the bill of materials of $folder is not what the release must write"; }
}

# Changes to a copy: one byte, a value of the SBOM, SHA256SUMS written anew.
flip_byte() {  # file offset
  local byte
  byte=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
  printf "$(printf '\\%03o' $(( (byte + 1) % 256 )))" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}
edit_sbom() {  # folder python-statement on d
  $python -c "import json, sys; d = json.load(open(sys.argv[1])); $2; open(sys.argv[1], 'w').write(json.dumps(d, indent=2) + '\n')" \
    "$1/sbom.spdx.json"
}
resum() { (cd "$1" && sha256sum PQVirtualPortDriverSetup.exe release-report.txt sbom.spdx.json >SHA256SUMS); }
