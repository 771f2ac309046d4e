#!/usr/bin/env bash
# The product inspection is the one check of the launcher's resources, for the 32-bit product as
# for the x86-64 build: copies of the built launcher with one resource damaged in place must each
# be refused with a failure that names the damage (never a crash of the inspection), while the
# launcher as built passes.
#
# usage: resource_faults_test.sh SOURCE_DIR EXE ARCH PAYLOAD_DIR WORK_DIR [INSPECTION OPTIONS]
#   INSPECTION OPTIONS: as the product inspection is given them (--version V ...)
set -u
root=$1 exe=$2 arch=$3 payload=$4 work=$5
shift 5
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work" && mkdir -p "$work"
inspect() { bash "$root/scripts/inspect-product.sh" "${options[@]}" "$1" "$arch" "$payload"; }
options=("$@")

inspect "$exe" >"$work/as-built.log" 2>&1 ||
  { cat "$work/as-built.log"; echo "FAIL: the launcher as built fails the inspection"; exit 1; }

# case | the damage (see damage below) | text the failure must name
cases=(
  "payload byte|rcdata-byte 104|RCDATA 104 ("
  "payload id twice|rcdata-id 105 104|resources listed more than once (type, name, language): [(10, 104, 1033)]"
  "string block language|language 6 4 1041 2052|string block 4 in languages [1033, 2052]"
  "string block cut short|shorten 6 7 1033 2|string block 7 in language 0x0409: its"
  "compressed icon image|icon-compression 1|icon group entry 1: DIB compression 1, expected 0 (BI_RGB)"
  "icon group too long|lengthen 14 115 1033 14|icon group 115 is 160 bytes, its 10 entries make 146"
  "version node too long|version-root +4|version block: the node at byte 0 is"
  "version text|text 16 1 Copyright (C) Vantrel|Copyright (C) Vantrex"
  "manifest execution level|text 24 1 level=\"requireAdministrator\"|requestedExecutionLevel [{'level': 'asInvoker'"
  "manifest dependency put back|manifest-dependency|manifest dependencies [{'type': 'win32', 'name': 'Microsoft.Windows.Common-Controls'"
)

# Changes one resource of a copy of the launcher in place, found through its own walk of the
# resource directory (a manifest grown past its place moves into a raw-data resource's bytes). Types and names are numbers: 6 string, 10 raw data, 14 icon group, 16
# version, 24 manifest.
damage() {  # in, out, what...
  python3 - "$@" <<'EOF'
import struct, sys
source, target, what, *args = sys.argv[1:]
data = bytearray(open(source, 'rb').read())
pe = struct.unpack_from('<I', data, 0x3C)[0]
sections, opt_size = struct.unpack_from('<H', data, pe + 6)[0], struct.unpack_from('<H', data, pe + 20)[0]
opt = pe + 24
dirs = opt + (96 if struct.unpack_from('<H', data, opt)[0] == 0x10B else 112)
rsrc_rva = struct.unpack_from('<I', data, dirs + 16)[0]
def offset(rva):
    for i in range(sections):
        vsize, va, _, raw = struct.unpack_from('<IIII', data, opt + opt_size + 40 * i + 8)
        if va <= rva < va + max(vsize, 1):
            return raw + rva - va
    sys.exit(f'RVA {rva:#x} in no section')
base = offset(rsrc_rva)
def entries(table):  # (name, entry offset, target)
    named, ids = struct.unpack_from('<HH', data, base + table + 12)
    for i in range(named + ids):
        at = base + table + 16 + 8 * i
        name, target = struct.unpack_from('<II', data, at)
        yield name, at, target & 0x7FFFFFFF
def find(rtype, rname, lang):  # (language entry offset, data entry offset, data offset, size)
    for t, _, tt in entries(0):
        for n, _, nt in entries(tt):
            for l, lat, leaf in entries(nt):
                if (t, n, l) == (rtype, rname, lang):
                    rva, size = struct.unpack_from('<II', data, base + leaf)
                    return lat, base + leaf, offset(rva), size
    sys.exit(f'no resource {rtype}/{rname}/{lang}')
def name_entry(rtype, rname):
    for t, _, tt in entries(0):
        for n, at, _ in entries(tt):
            if (t, n) == (rtype, rname):
                return at
    sys.exit(f'no resource {rtype}/{rname}')
n = [int(a) for a in args if a.lstrip('+-').isdigit()]
if what == 'rcdata-byte':          # one byte of a payload file's resource
    _, _, at, size = find(10, n[0], 1033)
    data[at + size // 2] ^= 0xFF
elif what == 'rcdata-id':          # a raw-data entry renamed to another's id
    struct.pack_into('<I', data, name_entry(10, n[0]), n[1])
elif what == 'language':           # type, name, language, new language
    lat, _, _, _ = find(n[0], n[1], n[2])
    struct.pack_into('<I', data, lat, n[3])
elif what in ('shorten', 'lengthen'):  # type, name, language, bytes
    _, leaf, _, size = find(n[0], n[1], n[2])
    struct.pack_into('<I', data, leaf + 4, size - n[3] if what == 'shorten' else size + n[3])
elif what == 'icon-compression':   # biCompression of one RT_ICON image
    _, _, at, _ = find(3, n[0], 1033)
    struct.pack_into('<I', data, at + 16, 1)
elif what == 'version-root':       # the version block's root node claims more bytes than it has
    _, _, at, _ = find(16, 1, 1033)
    struct.pack_into('<H', data, at, struct.unpack_from('<H', data, at)[0] + n[0])
elif what == 'text':               # type, name, text: its last letter made x (manifest: the level)
    rtype, rname, old = int(args[0]), int(args[1]), ' '.join(args[2:])
    _, _, at, size = find(rtype, rname, 1033)
    if rtype == 24:
        old_bytes, new_bytes = old.encode(), b'level="asInvoker"'.ljust(len(old))
    else:
        old_bytes = old.encode('utf-16-le')
        new_bytes = (old[:-1] + 'x').encode('utf-16-le')
    found = data.find(old_bytes, at, at + size)
    if found < 0:
        sys.exit(f'{old!r} not in resource {rtype}/{rname}')
    data[found:found + len(old_bytes)] = new_bytes
elif what == 'manifest-dependency':  # the common controls' side-by-side dependency put back
    _, leaf, at, size = find(24, 1, 1033)
    text = data[at:at + size].decode()
    dependency = ('<dependency><dependentAssembly><assemblyIdentity type="win32" '
                  'name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*" '
                  'publicKeyToken="6595b64144ccf1df" language="*"/></dependentAssembly></dependency>')
    text = text.replace('</description>', '</description>' + dependency, 1).encode()
    # Longer than the manifest was, so written over the start of the largest raw-data resource
    # (whose damage the inspection reports too), the manifest's entry pointed there.
    largest = max((find(10, n_, 1033) for n_, _, _ in
                   next(entries(tt) for t, _, tt in entries(0) if t == 10)), key=lambda e: e[3])
    _, big_leaf, big_at, big_size = largest
    if big_size < len(text):
        sys.exit('no raw-data resource is large enough')
    data[big_at:big_at + len(text)] = text
    struct.pack_into('<II', data, leaf, struct.unpack_from('<I', data, big_leaf)[0], len(text))
else:
    sys.exit(f'unknown damage {what}')
open(target, 'wb').write(data)
EOF
}

for case in "${cases[@]}"; do
  IFS='|' read -r name change text <<<"$case"
  copy=$work/${name// /-}.exe log=$work/${name// /-}.log
  # shellcheck disable=SC2086 # the change is words
  damage "$exe" "$copy" $change >"$work/damage.log" 2>&1 ||
    { cat "$work/damage.log"; fail "$name: cannot damage the copy"; continue; }
  inspect "$copy" >"$log" 2>&1 && { fail "$name: the inspection passed it"; continue; }
  if ! grep -qF -- "$text" "$log" || grep -q Traceback "$log"; then
    cat "$log"; fail "$name: no failure naming \"$text\""
  fi
done

[ $failures -eq 0 ] || exit 1
echo "resource_faults_test: the inspection refuses each of ${#cases[@]} damaged resources and passes the launcher as built"
