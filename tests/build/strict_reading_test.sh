#!/usr/bin/env bash
# The product inspection reads the launcher through python3-pefile, which reads on past some
# damage without an error: a directory entry it cannot follow ends its reading of that
# directory, a resource that runs past its section is cut short, a string block or a version
# node is read whatever its lengths and types say. Copies of the built launcher with each such
# damage must be read by pefile without an error and refused by the inspection, naming it.
#
# usage: strict_reading_test.sh SOURCE_DIR EXE ARCH PAYLOAD_DIR WORK_DIR [INSPECTION OPTIONS]
#   INSPECTION OPTIONS: as the product inspection is given them (--version V ...)
set -u
root=$1 exe=$2 arch=$3 payload=$4 work=$5
shift 5
options=("$@")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
rm -rf "$work" && mkdir -p "$work"

# case | the damage (see damage below) | text the failure must name
cases=(
  "resource past the end of the file|past-file 24 1 1033|resource 24/1/1033 runs past the end of the file"
  "resource past its section|past-section 24 1 1033|resource 24/1/1033 runs past the raw data of its section"
  "entry leading back to the root|to-root 24 1|resource type 24: 0 of the 1 entries its header counts can be read"
  "type entry made a data entry|flip-directory 24|resource type 24 is a data entry where a directory belongs"
  "language entry made a directory|flip-directory 24 1 1033|resource 24/1/1033 is a directory where a data entry belongs"
  "string block with bytes after its strings|longer-string-block 1033|in language 0x0409: 2 bytes after its 16 strings"
  "version string stored as binary|binary-version-string CompanyName|version strings stored as binary values: ['CompanyName']"
)

# Damages a copy of the launcher, finding what to change through pefile's own reading, then
# reads the copy with pefile as the inspection does: it must read it without an error.
damage() {  # in, out, what...
  /usr/bin/python3 - "$@" <<'EOF'
import struct, sys
import pefile
source, target, what, *args = sys.argv[1:]
resources = [pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_RESOURCE']]
pe = pefile.PE(source, fast_load=True)
pe.parse_data_directories(directories=resources)
data = bytearray(pe.__data__)
path = [int(a) for a in args if a.isdigit()]
def entry(*ids):  # the directory entry at that path of type, name, language
    node = pe.DIRECTORY_ENTRY_RESOURCE
    for i in ids:
        found = next(e for e in node.entries if e.id == i)
        node = getattr(found, 'directory', None)
    return found
def leaf(*ids):  # (file offset of the data entry, of the resource's bytes, their size)
    d = entry(*ids).data.struct
    return d.get_file_offset(), pe.get_offset_from_rva(d.OffsetToData), d.Size
if what in ('past-file', 'past-section'):
    at_entry, at, size = leaf(*path)
    section = pe.get_section_by_rva(entry(*path).data.struct.OffsetToData)
    raw_end = section.PointerToRawData + section.SizeOfRawData
    # Past the file; or past the section's raw data by a little, into the section after it.
    new_size = len(data) - at + 1 if what == 'past-file' else raw_end - at + 16
    if at + new_size > len(data) and what == 'past-section':
        sys.exit('no section follows the resource section in the file')
    struct.pack_into('<I', data, at_entry + 4, new_size)
elif what == 'to-root':        # a name entry's subdirectory offset made 0, the root's
    struct.pack_into('<I', data, entry(*path).struct.get_file_offset() + 4, 0x80000000)
elif what == 'flip-directory':  # the entry's "points to a directory" bit flipped
    at = entry(*path).struct.get_file_offset() + 4
    struct.pack_into('<I', data, at, struct.unpack_from('<I', data, at)[0] ^ 0x80000000)
elif what == 'longer-string-block':  # the first string block of a language two bytes longer
    block = next(e for e in entry(6).directory.entries
                 if any(l.id == path[0] for l in e.directory.entries))
    at_entry, _, size = leaf(6, block.id, path[0])
    struct.pack_into('<I', data, at_entry + 4, size + 2)
elif what == 'binary-version-string':  # a version string's value typed binary, its length in bytes
    _, at, size = leaf(16, 1, 1033)
    node = data.find((args[0] + '\0').encode('utf-16-le'), at, at + size) - 6
    length, words, _ = struct.unpack_from('<HHH', data, node)
    struct.pack_into('<HH', data, node + 2, 2 * words, 0)
else:
    sys.exit(f'unknown damage {what}')
pe.close()
open(target, 'wb').write(data)
copy = pefile.PE(target, fast_load=True)
copy.parse_data_directories(directories=resources)
print('pefile reads the copy; its warnings:', copy.get_warnings())
EOF
}

for case in "${cases[@]}"; do
  IFS='|' read -r name change text <<<"$case"
  copy=$work/${name// /-}.exe log=$work/${name// /-}.log
  # shellcheck disable=SC2086 # the change is words
  damage "$exe" "$copy" $change >"$work/damage.log" 2>&1 ||
    { cat "$work/damage.log"; fail "$name: cannot damage the copy, or pefile cannot read it"; continue; }
  bash "$root/scripts/inspect-product.sh" "${options[@]}" "$copy" "$arch" "$payload" >"$log" 2>&1 &&
    { fail "$name: the inspection passed it"; continue; }
  if ! grep -qF -- "$text" "$log" || grep -q Traceback "$log"; then
    cat "$log"; fail "$name: no failure naming \"$text\""
  fi
done

# The other tools read the raw-data resources through the same module: the launcher's ids, and
# a ValueError naming the problem for a file that is no PE image, an image with no resource
# directory, and a resource that runs past its section.
/usr/bin/python3 - "$root/tools" "$exe" "$work" >"$work/raw-data.log" 2>&1 <<'EOF' ||
import struct, sys
sys.path.insert(0, sys.argv[1])
import pe_resources
exe, work = sys.argv[2:]
ids = sorted(pe_resources.raw_data_resources(exe))
assert len(ids) == 80 and ids[0] == 104, f'raw-data ids {ids}'
data = bytearray(open(exe, 'rb').read())
pe = pe_resources.read_image(exe)
resources = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pe_resources.RESOURCE_DIRECTORY].get_file_offset()
pe.close()
struct.pack_into('<II', data, resources, 0, 0)
open(f'{work}/no-resources.exe', 'wb').write(data)
for path, text in ((f'{sys.argv[1]}/pe_resources.py', 'is no PE image'),
                   (f'{work}/no-resources.exe', 'has no resource directory'),
                   (f'{work}/resource-past-its-section.exe', 'runs past the raw data of its section')):
    try:
        pe_resources.raw_data_resources(path)
        sys.exit(f'{path}: read without an error')
    except ValueError as e:
        assert text in str(e), f'{path}: {e}'
EOF
  { cat "$work/raw-data.log"; fail "raw_data_resources does not read or refuse as it must"; }

[ $failures -eq 0 ] || exit 1
echo "strict_reading_test: the inspection refuses each of ${#cases[@]} copies pefile reads without an error;" \
  "raw_data_resources reads the launcher and refuses what is no PE image, has no resources or overruns"
