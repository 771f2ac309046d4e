#!/usr/bin/env python3
"""Reads a built launcher's PE headers and resource directory and checks them against what the
product must carry: the machine and subsystem, the 80 raw-data resources with the payload
table's ids and the payload folder's bytes, the string tables in English and Japanese, icon group
115 with its ten images in order, the version block and the manifest; the version block, the title
and the manifest against the version numbers the build was given; that the loader takes nothing
from the program's folder (imports only from KnownDLLs, no delay imports, no side-by-side
dependency in the manifest) and the image is terminal-server aware; for the 32-bit product, the
import table against the functions Windows 2000 exports; that the image carries no link timestamp;
and whether it carries an Authenticode signature exactly when the build signed it.

This is the one check of the resources, for the 32-bit product and the x86-64 build alike, so it
reads them exactly: every resource listed once, every structure (string block, icon group and
image, version node, PNG chunk) ending where its own lengths say; damage is reported, never a
crash. Headers, sections, imports, delay imports, the resource directory and the certificate
table's place are read through Debian's python3-pefile (tools/pe_resources.py); the few places
where pefile reads on past damage say so where they are held to their lengths here.

Prints one line per failed check and exits with 1 if there was any; prints a summary and exits
with 0 otherwise.
"""

import argparse
import os
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import payload_def  # noqa: E402

try:
    import pefile
    import pe_resources
except ImportError:
    print('FAIL: python3-pefile is missing (scripts/ensure-deps.sh installs it; run with /usr/bin/python3)')
    sys.exit(1)

RT_ICON, RT_STRING, RT_RCDATA, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 6, 10, 14, 16, 24
EN, JA = 0x0409, 0x0411

TITLE_PREFIX = 'Vantrel PQ Virtual Port Driver Ver.'
COMMON_STRINGS = {
    111: 'PQ Virtual Port Driver Installer',
    123: '{5B1E02C4-7D9A-4E63-9F28-C0A4D1B76E35}',
}
MESSAGES = {
    EN: {
        101: 'This installer is already running.',
        102: 'This operating system is not supported.\r\nInstallation canceled.',
        104: 'Please log on administrator account.',
        1001: 'Installation failed.',
        1168: ('Failed to run installer.\r\nYou may not log on administrator account.\r\n'
               'You must run this installer in Administrator rights.'),
    },
    JA: {
        101: '本インストーラはすでに起動しています。',
        102: 'サポート対象外のOSの為、インストールできません。\r\nインストールを中止します。',
        104: '管理者権限で実行してください。',
        1001: 'インストールに失敗しました。',
        1168: ('インストーラ起動に失敗しました。\r\n管理者権限で実行していない可能性があります。\r\n'
               '管理者権限で実行していることを確認してください。'),
    },
}
# (size, bits per pixel, stored as PNG), in the group's order
ICON_IMAGES = [(48, 4, False), (32, 4, False), (16, 4, False),
               (48, 8, False), (32, 8, False), (16, 8, False),
               (256, 32, True),
               (48, 32, False), (32, 32, False), (16, 32, False)]
VERSION_STRINGS = {
    'CompanyName': 'Vantrel',
    'FileDescription': 'Vantrel PQ Virtual Port Driver Installer',
    'LegalCopyright': 'Copyright (C) Vantrel',
    'OriginalFilename': 'PQVirtualPortDriverSetup.exe',
    'ProductName': 'Vantrel PQ Virtual Port Driver',
}
MACHINES = {'x86': (0x14C, 0x10B, 'X86'), 'x64': (0x8664, 0x20B, 'amd64')}
IMPORT_DIRECTORY = pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_IMPORT']
DELAY_IMPORT_DIRECTORY = pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT']
SECURITY_DIRECTORY = pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_SECURITY']
ASM_V1 = '{urn:schemas-microsoft-com:asm.v1}'
ASM_V3 = '{urn:schemas-microsoft-com:asm.v3}'
COMPAT = '{urn:schemas-microsoft-com:compatibility.v1}'


class Failures:
    def __init__(self):
        self.items = []

    def check(self, ok, message):
        if not ok:
            self.items.append(message)
        return ok


def resource_table(entries):
    """({type: {name: {language: bytes}}}, [(type, name, language) listed more than once]) from
    pe_resources.resource_entries(); pefile keeps every entry it reads, repeated ones too."""
    out, repeated = {}, []
    for rtype, rname, lang, data in entries:
        langs = out.setdefault(rtype, {}).setdefault(rname, {})
        if lang in langs:
            repeated.append((rtype, rname, lang))
        langs[lang] = data
    return out, repeated


def lookup_table_length(pe, descriptor):
    """How many functions an import descriptor's lookup table lists, read from the table itself."""
    wide = pe.OPTIONAL_HEADER.Magic == 0x20B
    rva, count = descriptor.OriginalFirstThunk or descriptor.FirstThunk, 0
    while rva:
        value = pe.get_qword_at_rva(rva) if wide else pe.get_dword_at_rva(rva)
        if not value:
            return count
        count += 1
        rva += 8 if wide else 4
    return count


def import_table(f, pe):
    """[(DLL name, [function name or ordinal number])], one per import descriptor."""
    listed = pe.OPTIONAL_HEADER.DATA_DIRECTORY[IMPORT_DIRECTORY]
    if not listed.VirtualAddress:
        return []
    # pefile leaves out a DLL none of whose functions it can read, and a function whose name it
    # cannot read, without a word; the loader still loads the one and stops at the other. So the
    # DLLs come from pefile's reading of the names alone, and each one's function count from its
    # lookup table.
    descriptors = pe.parse_import_directory(listed.VirtualAddress, listed.Size, dllnames_only=True)
    read = {e.struct.get_file_offset(): e for e in getattr(pe, 'DIRECTORY_ENTRY_IMPORT', [])}
    out = []
    for descriptor in descriptors:
        dll = descriptor.dll.decode('ascii', 'replace')
        entry = read.get(descriptor.struct.get_file_offset())
        functions = [i.ordinal if i.import_by_ordinal else i.name.decode('ascii', 'replace')
                     for i in (entry.imports if entry else [])]
        listed_functions = lookup_table_length(pe, descriptor.struct)
        f.check(len(functions) == listed_functions,
                f'imports {listed_functions} functions from {dll}, {len(functions)} of them readable')
        out.append((dll, functions))
    return out


def decode_string_blocks(f, lang, blocks):
    """{string id: text} from {block id: bytes} of one language; a block must hold exactly its
    16 counted strings."""
    # Read here, not through pefile's string tables: pefile reads a block cut short, bytes after
    # its 16 strings and lengths that overrun it without a word.
    strings = {}
    for block, data in blocks.items():
        where = f'string block {block!r} in language {lang:#06x}'
        if not f.check(isinstance(block, int) and 1 <= block <= 4096, f'{where}: not a block number'):
            continue
        at = 0
        for index in range(16):
            length = struct.unpack_from('<H', data, at)[0] if at + 2 <= len(data) else None
            if not f.check(length is not None and at + 2 + 2 * length <= len(data),
                           f'{where}: its {len(data)} bytes end inside string {index}'):
                break
            if length:
                strings[(block - 1) * 16 + index] = \
                    data[at + 2:at + 2 + 2 * length].decode('utf-16-le')
            at += 2 + 2 * length
        else:
            f.check(at == len(data), f'{where}: {len(data) - at} bytes after its 16 strings')
    return strings


class VersionError(ValueError):
    pass


def parse_version_node(data, at, limit):
    """(key, value bytes, children, value type, end) of one VS_VERSIONINFO-style node that must
    end by `limit`."""
    # Read here, not through pefile's version information: pefile reads on past a node that
    # overruns its parent (with a warning and fewer tables) and does not keep a value's type.
    if at + 6 > limit:
        raise VersionError(f'a node at byte {at} runs past its parent, which ends at {limit}')
    length, value_length, value_type = struct.unpack_from('<HHH', data, at)
    end = at + length
    if length < 6 or end > limit:
        raise VersionError(f'the node at byte {at} is {length} bytes long: it runs past its parent, '
                           f'which ends at {limit}')
    p = at + 6
    key_end = p
    while True:
        if key_end + 2 > end:
            raise VersionError(f'the key of the node at byte {at} has no end inside the node')
        if data[key_end:key_end + 2] == b'\0\0':
            break
        key_end += 2
    key = data[p:key_end].decode('utf-16-le')
    p = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if value_type == 1 else value_length
    if p + value_bytes > end:
        raise VersionError(f'the value of {key!r} ({value_bytes} bytes) runs past its node')
    value = data[p:p + value_bytes]
    p = (p + value_bytes + 3) & ~3
    children = []
    while p < end:
        child = parse_version_node(data, p, end)
        children.append(child)
        p = (child[4] + 3) & ~3
    return key, value, children, value_type, end


def check_pe(f, pe, arch):
    machine, magic, _ = MACHINES[arch]
    got_machine, got_magic = pe.FILE_HEADER.Machine, pe.OPTIONAL_HEADER.Magic
    subsystem = pe.OPTIONAL_HEADER.Subsystem
    f.check(got_machine == machine, f'machine {got_machine:#x}, expected {machine:#x}')
    f.check(got_magic == magic, f'optional header magic {got_magic:#x}, expected {magic:#x}')
    f.check(subsystem == 2, f'subsystem {subsystem}, expected 2 (Windows GUI)')
    f.check(not pe.FILE_HEADER.Characteristics & 0x2000, 'the image is a DLL')


def check_rcdata(f, res, raw_data, files, payload_dir):
    """The RCDATA ids and languages against the payload table, and each resource's bytes (as
    pe_resources reads them for every tool) against its payload file."""
    rcdata = res.get(RT_RCDATA, {})
    expected = {p.resource_id: p for p in files}
    f.check(set(rcdata) == set(expected),
            f'RCDATA ids differ from the payload table: extra {sorted(set(rcdata) - set(expected), key=str)}, '
            f'missing {sorted(set(expected) - set(rcdata))}')
    total = 0
    for rid, entry in sorted(expected.items()):
        langs = rcdata.get(rid, {})
        if not f.check(set(langs) == {EN}, f'RCDATA {rid} languages {sorted(langs)}, expected [1033]'):
            continue
        data = raw_data[rid]
        total += len(data)
        if payload_dir:
            path = os.path.join(payload_dir, *entry.payload_path().split('/'))
            try:
                with open(path, 'rb') as fh:
                    want = fh.read()
            except OSError as e:
                f.check(False, f'RCDATA {rid}: cannot read the payload file it was built from: {e}')
                continue
            f.check(data == want, f'RCDATA {rid} ({len(data)} bytes) differs from {path} '
                                  f'({len(want)} bytes)')
    return total


def check_strings(f, res, files, versions):
    strings = res.get(RT_STRING, {})
    names = payload_def.name_strings(files)
    for lang in (EN, JA):
        blocks = {b: langs[lang] for b, langs in strings.items() if lang in langs}
        got = decode_string_blocks(f, lang, blocks)
        want = dict(COMMON_STRINGS)
        want[60] = TITLE_PREFIX + versions.product_text + versions.letter
        want.update(names)
        want.update(MESSAGES[lang])
        for sid in sorted(set(got) | set(want)):
            f.check(got.get(sid) == want.get(sid),
                    f'string {sid} in language {lang:#06x}: {got.get(sid)!r}, expected {want.get(sid)!r}')
    for block, langs in strings.items():
        f.check(set(langs) == {EN, JA},
                f'string block {block} in languages {sorted(langs)}, expected [1033, 1041]')


def check_icon(f, res):
    groups = res.get(RT_GROUP_ICON, {})
    f.check(set(groups) == {115}, f'icon groups {sorted(groups, key=str)}, expected [115]')
    group = groups.get(115, {})
    if not f.check(set(group) == {EN}, f'icon group 115 languages {sorted(group)}, expected [1033]'):
        return
    data = group[EN]
    if not f.check(len(data) >= 6, f'icon group 115 is {len(data)} bytes: no header'):
        return
    reserved, kind, count = struct.unpack_from('<HHH', data, 0)
    f.check((reserved, kind) == (0, 1), 'icon group 115 header is not an icon directory')
    if not f.check(count == len(ICON_IMAGES), f'icon group 115 holds {count} images, expected 10'):
        return
    if not f.check(len(data) == 6 + 14 * count,
                   f'icon group 115 is {len(data)} bytes, its {count} entries make {6 + 14 * count}'):
        return
    icons = res.get(RT_ICON, {})
    f.check(set(icons) == set(range(1, 11)), f'icon images {sorted(icons, key=str)}, expected 1..10')
    for i, (size, bpp, as_png) in enumerate(ICON_IMAGES):
        w, h, colors, _, planes, bits, nbytes, nid = struct.unpack_from('<BBBBHHIH', data, 6 + 14 * i)
        where = f'icon group entry {i + 1}'
        dim = 0 if size == 256 else size
        f.check((w, h, bits, planes) == (dim, dim, bpp, 1),
                f'{where}: {w}x{h} {bits} bpp {planes} planes, expected {dim}x{dim} {bpp} bpp 1 plane')
        f.check(colors == (16 if bpp == 4 else 0), f'{where}: colour count {colors}')
        f.check(nid == i + 1, f'{where}: image id {nid}, expected {i + 1}')
        langs = icons.get(nid, {})
        f.check(set(langs) <= {EN}, f'{where}: RT_ICON {nid} in languages {sorted(langs)}, expected [1033]')
        image = langs.get(EN)
        if not f.check(image is not None, f'{where}: RT_ICON {nid} missing in language 1033'):
            continue
        f.check(len(image) == nbytes, f'{where}: {len(image)} bytes, the group says {nbytes}')
        if as_png:
            check_png(f, where, image, size)
        elif f.check(len(image) >= 40, f'{where}: {len(image)} bytes hold no DIB header'):
            hsize, bw, bh, bplanes, bbits, compression = struct.unpack_from('<IiiHHI', image, 0)
            f.check((hsize, bw, bh, bplanes, bbits) == (40, size, 2 * size, 1, bpp),
                    f'{where}: DIB header {hsize} {bw}x{bh} {bplanes} planes {bbits} bpp')
            # Icon images are uncompressed; the loader reads colour rows and mask as they stand.
            f.check(compression == 0, f'{where}: DIB compression {compression}, expected 0 (BI_RGB)')
            palette = 4 * (1 << bpp) if bpp <= 8 else 0
            stride = (size * bpp + 31) // 32 * 4
            mask = (size + 31) // 32 * 4
            f.check(len(image) == 40 + palette + (stride + mask) * size,
                    f'{where}: {len(image)} bytes do not make a {size} px {bpp} bpp icon image')


def check_png(f, where, image, size):
    if not f.check(image[:8] == b'\x89PNG\r\n\x1a\n', f'{where}: not stored as PNG'):
        return
    at, chunks, idat = 8, [], b''
    while at < len(image):
        length = struct.unpack_from('>I', image, at)[0] if at + 8 <= len(image) else None
        if not f.check(length is not None and at + 12 + length <= len(image),
                       f'{where}: the PNG chunk at byte {at} runs past the image\'s {len(image)} bytes'):
            break
        kind = image[at + 4:at + 8]
        body = image[at + 8:at + 8 + length]
        crc = struct.unpack_from('>I', image, at + 8 + length)[0]
        f.check(zlib.crc32(kind + body) & 0xFFFFFFFF == crc, f'{where}: bad CRC in {kind!r}')
        chunks.append(kind)
        if kind == b'IHDR':
            w, h, depth, ctype = struct.unpack_from('>IIBB', body, 0)
            f.check((w, h, depth, ctype) == (size, size, 8, 6),
                    f'{where}: PNG {w}x{h} depth {depth} colour type {ctype}, expected RGBA {size}')
        if kind == b'IDAT':
            idat += body
        at += 12 + length
    f.check(chunks[:1] == [b'IHDR'] and chunks[-1:] == [b'IEND'], f'{where}: PNG chunks {chunks}')
    try:
        raw = zlib.decompress(idat)
        f.check(len(raw) == size * (1 + 4 * size), f'{where}: PNG holds {len(raw)} bytes of pixels')
    except zlib.error as e:
        f.check(False, f'{where}: PNG data does not inflate: {e}')


class Versions:
    """The versions the build was given, and the texts the product states them in."""

    def __init__(self, file_version, manifest_version, letter):
        self.numbers = tuple(int(n) for n in file_version.split('.'))
        if len(self.numbers) != 4:
            raise ValueError(f'file version {file_version!r} is not four numbers')
        self.file_version = file_version
        self.file_text = ', '.join(str(n) for n in self.numbers)
        # "8.70" for 8.7.0.x: major, a dot, then minor and patch digits.
        self.product_text = f'{self.numbers[0]}.{self.numbers[1]}{self.numbers[2]}'
        self.manifest_version = manifest_version
        self.letter = letter


def check_version(f, res, versions):
    blocks = res.get(RT_VERSION, {})
    f.check(set(blocks) == {1}, f'version resources {sorted(blocks, key=str)}, expected [1]')
    langs = blocks.get(1, {})
    if not f.check(set(langs) == {EN}, f'version 1 languages {sorted(langs)}, expected [1033]'):
        return
    data = langs[EN]
    try:
        key, value, children, _, end = parse_version_node(data, 0, len(data))
    except VersionError as e:
        f.check(False, f'version block: {e}')
        return
    f.check(end == len(data), f'version block: the root node ends at byte {end} of {len(data)}')
    f.check(key == 'VS_VERSION_INFO', f'version root key {key!r}')
    if f.check(len(value) == 52, f'fixed file info of {len(value)} bytes'):
        (sig, _, fvms, fvls, pvms, pvls, mask, flags, fos, ftype, subtype, _, _) = \
            struct.unpack('<13I', value)
        f.check(sig == 0xFEEF04BD, 'fixed file info signature')
        major, minor, patch, build = versions.numbers
        want = ((major << 16) | minor, (patch << 16) | build)
        f.check((fvms, fvls) == want and (pvms, pvls) == want,
                f'file/product version {fvms:#x}.{fvls:#x} {pvms:#x}.{pvls:#x}, '
                f'expected {versions.file_version}')
        f.check((mask, flags, fos, ftype, subtype) == (0x17, 0, 4, 1, 0),
                f'mask {mask:#x} flags {flags:#x} OS {fos} type {ftype} subtype {subtype}')
    by_key = {c[0]: c for c in children}
    keys = sorted(c[0] for c in children)
    f.check(keys == ['StringFileInfo', 'VarFileInfo'], f'version children {keys}')
    sfi = by_key.get('StringFileInfo')
    if sfi and f.check([c[0] for c in sfi[2]] == ['040904b0'],
                       f'string tables {[c[0] for c in sfi[2]]}, expected [040904b0]'):
        got = {c[0]: c[1].decode('utf-16-le').rstrip('\0') for c in sfi[2][0][2]}
        binary = sorted(c[0] for c in sfi[2][0][2] if c[3] != 1)
        f.check(not binary, f'version strings stored as binary values: {binary}')
        want = dict(VERSION_STRINGS, FileVersion=versions.file_text,
                    ProductVersion=versions.product_text)
        f.check(got == want, f'version strings {got}, expected {want}')
    vfi = by_key.get('VarFileInfo')
    if vfi:
        trans = {c[0]: c[1] for c in vfi[2]}
        f.check(trans.get('Translation') == struct.pack('<HH', 0x0409, 0x04B0),
                f'Translation {trans.get("Translation")!r}, expected 0x0409 0x04B0')


def check_manifest(f, res, arch, versions):
    manifests = res.get(RT_MANIFEST, {})
    f.check(set(manifests) == {1}, f'manifests {sorted(manifests, key=str)}, expected [1]')
    langs = manifests.get(1, {})
    if not f.check(set(langs) == {EN}, f'manifest 1 languages {sorted(langs)}, expected [1033]'):
        return
    try:
        root = ET.fromstring(langs[EN])
    except ET.ParseError as e:
        f.check(False, f'manifest is not well-formed XML: {e}')
        return
    f.check(root.tag == ASM_V1 + 'assembly', f'manifest root {root.tag}')
    ident = root.find(ASM_V1 + 'assemblyIdentity')
    want_arch = MACHINES[arch][2]
    if f.check(ident is not None, 'manifest has no assemblyIdentity'):
        want_version = versions.manifest_version
        f.check(ident.get('type') == 'win32' and ident.get('version') == want_version and
                ident.get('processorArchitecture') == want_arch and 'Vantrel' in (ident.get('name') or ''),
                f'assemblyIdentity {ident.attrib}, expected win32 Vantrel {want_version} {want_arch}')
    desc = root.find(ASM_V1 + 'description')
    f.check(desc is not None and desc.text == 'PQ Virtual Port Driver Installer',
            'manifest description')
    # Side-by-side lookup resolves a dependency through a "<program>.exe.local" folder beside the
    # program, which the user controls: the manifest names none, in any namespace.
    deps = [d.attrib for d in root.iter() if d is not ident and d.tag.endswith('assemblyIdentity')]
    f.check(not deps, f'manifest dependencies {deps}, expected none')
    for element in ('dependency', 'dependentAssembly', 'file'):
        found = sum(1 for e in root.iter() if e.tag.rsplit('}', 1)[-1] == element)
        f.check(found == 0, f'{found} {element} elements in the manifest, expected none')
    levels = [e.attrib for e in root.iter(ASM_V3 + 'requestedExecutionLevel')]
    f.check(levels == [{'level': 'requireAdministrator', 'uiAccess': 'false'}],
            f'requestedExecutionLevel {levels}')
    oses = [e.get('Id') for e in root.iter(COMPAT + 'supportedOS')]
    f.check(oses == ['{35138b9a-5d96-4fbd-8e2d-a2440225f93a}'], f'supportedOS {oses}')


def read_export_lists(folder):
    """{lower-case DLL name: set of function names} from one list file per DLL."""
    lists = {}
    for name in os.listdir(folder):
        if name.endswith('.dll.txt'):
            with open(os.path.join(folder, name), encoding='ascii') as fh:
                lists[name[:-4].lower()] = {line.strip() for line in fh
                                            if line.strip() and not line.startswith('#')}
    return lists


def check_imports(f, imports, exports_dir):
    """Every imported function must be on the list of its DLL: the loader refuses an image that
    imports a function the system lacks before any of its code runs."""
    lists = read_export_lists(exports_dir)
    f.check(imports, 'no import directory')
    for dll, functions in imports:
        known = lists.get(dll.lower())
        if not f.check(known is not None, f'imports from {dll}, which has no export list in {exports_dir}'):
            continue
        for function in functions:
            if isinstance(function, int):
                f.check(False, f'imports ordinal {function} from {dll}: cannot tell which function')
            else:
                f.check(function in known, f'imports {dll}!{function}, which is not known as a '
                                           f'Windows 2000 export: look it up at run time')
    return sum(len(functions) for _, functions in imports)


# The only DLLs the product may import: Windows loads them from its KnownDLLs (docs/security.md
# names the old systems where one is not listed), never from the program's folder.
LOADER_DLLS = {'kernel32.dll', 'user32.dll', 'advapi32.dll', 'gdi32.dll', 'msvcrt.dll'}
IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE = 0x8000


def check_loader_surface(f, pe, imports):
    """What the loader reads before any of the product's code runs: the import table names only
    LOADER_DLLS, there is no delay-import table, and the image is terminal-server aware (else
    GetWindowsDirectoryW is a per-user folder on a terminal server)."""
    for dll, _ in imports:
        f.check(dll.lower() in LOADER_DLLS,
                f'imports {dll}, which is no KnownDLL: the loader may take it from the program\'s folder')
    delay = pe.OPTIONAL_HEADER.DATA_DIRECTORY[DELAY_IMPORT_DIRECTORY]
    delayed = [e.dll.decode('ascii', 'replace') for e in getattr(pe, 'DIRECTORY_ENTRY_DELAY_IMPORT', [])]
    f.check(delay.VirtualAddress == 0 and delay.Size == 0 and not delayed,
            f'the image has a delay-import table {delayed}')
    f.check(pe.OPTIONAL_HEADER.DllCharacteristics & IMAGE_DLLCHARACTERISTICS_TERMINAL_SERVER_AWARE,
            'the image is not marked terminal-server aware')


def check_signature(f, pe, signed):
    """Whether the image carries a certificate table; its content is verified by osslsigncode."""
    # The certificate table's "RVA" is a file offset: it is not mapped.
    table = pe.OPTIONAL_HEADER.DATA_DIRECTORY[SECURITY_DIRECTORY]
    present = table.Size != 0
    if signed:
        f.check(present, 'the build was signed, but the image has no certificate table')
        f.check(table.VirtualAddress + table.Size == len(pe.__data__),
                'the certificate table does not end the file')
    else:
        f.check(not present, 'the build was not signed, but the image has a certificate table')


def main():
    p = argparse.ArgumentParser()
    p.add_argument('exe')
    p.add_argument('--arch', choices=sorted(MACHINES), required=True)
    p.add_argument('--folders', required=True)
    p.add_argument('--files', required=True)
    p.add_argument('--payload-dir', help='compare each RCDATA resource with this folder')
    p.add_argument('--version', required=True, help='file and product version, four numbers')
    p.add_argument('--manifest-version', required=True, help="the manifest's assembly version")
    p.add_argument('--version-letter', default='', help="the release letter after the title's version")
    p.add_argument('--oldest-system-exports',
                   help='folder of per-DLL export lists that every imported function must be on')
    p.add_argument('--signed', action='store_true', help='the build signed the image')
    p.add_argument('--only-imports', action='store_true',
                   help='check the import and delay-import tables and the terminal-server flag, '
                        'nothing else (for small test programs)')
    a = p.parse_args()

    try:
        pe = pe_resources.read_image(a.exe, ('IMAGE_DIRECTORY_ENTRY_IMPORT',
                                             'IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT',
                                             'IMAGE_DIRECTORY_ENTRY_RESOURCE'))
    except ValueError as e:
        print(f'FAIL: pefile cannot read the image: {e}')
        return 1
    f = Failures()
    imports = import_table(f, pe)
    imported = check_imports(f, imports, a.oldest_system_exports) if a.oldest_system_exports else None
    check_loader_surface(f, pe, imports)
    if a.only_imports:
        for item in f.items:
            print(f'FAIL: {item}')
        if not f.items:
            print(f'{a.exe}: {imported} imported functions, all on the lists')
        return 1 if f.items else 0
    versions = Versions(a.version, a.manifest_version, a.version_letter)
    files = payload_def.read_files(a.folders, a.files)
    check_pe(f, pe, a.arch)
    timestamp = pe.FILE_HEADER.TimeDateStamp
    f.check(timestamp == 0, f'link timestamp {timestamp:#x}, expected none (0)')
    check_signature(f, pe, a.signed)
    res, total = {}, 0
    # A damaged directory or resource is a failure to report, not a reason to stop without a word.
    try:
        entries = pe_resources.resource_entries(pe)
        res, repeated = resource_table(entries)
        f.check(not repeated, f'resources listed more than once (type, name, language): {repeated}')
        f.check(set(res) == {RT_ICON, RT_STRING, RT_RCDATA, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST},
                f'resource types {sorted(res, key=str)}, expected icon, string, RCDATA, icon group, '
                f'version and manifest')
        total = check_rcdata(f, res, pe_resources.raw_data(entries), files, a.payload_dir)
        check_strings(f, res, files, versions)
        check_icon(f, res)
        check_version(f, res, versions)
        check_manifest(f, res, a.arch, versions)
    except (ValueError, struct.error, UnicodeDecodeError, pefile.PEFormatError) as e:
        f.check(False, f'the resources cannot be read: {e}')
    for item in f.items:
        print(f'FAIL: {item}')
    if f.items:
        return 1
    imports = f'{imported} imports known to Windows 2000, ' if imported is not None else ''
    print(f'{a.exe}: {len(res.get(RT_RCDATA, {}))} RCDATA resources ({total} bytes), string tables '
          f'1033/1041, icon group 115, version {a.version}, manifest {a.manifest_version} '
          f'{MACHINES[a.arch][2]}, {imports}{"signed" if a.signed else "unsigned"}: all as expected')
    return 0


if __name__ == '__main__':
    sys.exit(main())
