#!/usr/bin/env python3
"""Says where two builds of a PE image first differ, so a reproducibility failure points at its
cause: the byte offset, the part of the image it lies in (headers, a section, the signature, or
past the end of the shorter file), and how many bytes differ.

usage: first_difference.py FIRST SECOND   (exit 0 and prints the place, 1 when they are equal)
"""

import struct
import sys


def parts(data):
    """(start, end, name) of the headers, the sections' raw data and the signature."""
    try:
        pe = struct.unpack_from('<I', data, 0x3c)[0]
        if data[pe:pe + 4] != b'PE\0\0':
            return []
        count, optional_size = struct.unpack_from('<H', data, pe + 6)[0], struct.unpack_from('<H', data, pe + 20)[0]
        optional = pe + 24
        magic = struct.unpack_from('<H', data, optional)[0]
        # Data directory 4, the certificate table, holds a file offset rather than an address.
        security = optional + (128 if magic == 0x10b else 144)
        found = []
        table = optional + optional_size
        first_raw = len(data)
        for i in range(count):
            raw = table + 40 * i
            name = data[raw:raw + 8].rstrip(b'\0').decode('ascii', 'replace')
            size, pointer = struct.unpack_from('<II', data, raw + 16)
            if size:
                found.append((pointer, pointer + size, f'section {name}'))
                first_raw = min(first_raw, pointer)
        found.append((0, first_raw, 'the headers'))
        cert_offset, cert_size = struct.unpack_from('<II', data, security)
        if cert_size:
            found.append((cert_offset, cert_offset + cert_size, 'the signature'))
        return found
    except struct.error:
        return []


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    with open(sys.argv[1], 'rb') as f:
        first = f.read()
    with open(sys.argv[2], 'rb') as f:
        second = f.read()
    common = min(len(first), len(second))
    offset, differing = None, 0
    step = 1 << 20
    for start in range(0, common, step):
        end = min(start + step, common)
        a, b = first[start:end], second[start:end]
        if a == b:
            continue
        both = (int.from_bytes(a, 'little') ^ int.from_bytes(b, 'little')).to_bytes(len(a), 'little')
        differing += len(both) - both.count(0)
        if offset is None:
            offset = start + next(i for i, x in enumerate(both) if x)
    if offset is None:
        if len(first) == len(second):
            print('the files are the same')
            return 1
        print(f'the same up to byte offset {common} (0x{common:x}), where the shorter one ends '
              f'({len(first)} and {len(second)} bytes)')
        return 0
    where = [name for start, end, name in parts(first) if start <= offset < end]
    place = ', in ' + where[0] if where else ''
    sizes = '' if len(first) == len(second) else f'; sizes {len(first)} and {len(second)} bytes'
    print(f'first at byte offset {offset} (0x{offset:x}){place}; '
          f'{differing} of the first {common} bytes differ{sizes}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
