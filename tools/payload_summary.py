#!/usr/bin/env python3
"""Checks that a payload folder holds every file of the payload table and sums it up.

Prints three lines, "files <n>", "bytes <n>" and "digest <hex>", or names every missing file
on stderr and exits 1. The digest is the payload folder's own fingerprint: the SHA-256 of the
lines "<file's SHA-256>  <path>\\n" (sha256sum's format, paths relative to the folder and
"/"-separated), one per payload file, sorted by path in byte order. Files in the folder that
the table does not name are not part of the product and not counted.
"""

import argparse
import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import payload_def  # noqa: E402


def file_sha256(path):
    h = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            h.update(block)
    return h.hexdigest()


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--folders', required=True)
    p.add_argument('--files', required=True)
    p.add_argument('--payload-dir', required=True)
    p.add_argument('--check-only', action='store_true', help='only check that every file is there')
    a = p.parse_args()

    files = payload_def.read_files_or_report(a.folders, a.files)
    if files is None:
        return 1
    paths = sorted((f.payload_path() for f in files), key=lambda s: s.encode('utf-8'))
    missing = [rel for rel in paths if not os.path.isfile(os.path.join(a.payload_dir, rel))]
    for rel in missing:
        print(f'missing payload file: {rel}', file=sys.stderr)
    if missing:
        return 1
    if a.check_only:
        return 0

    listing = ''.join(f'{file_sha256(os.path.join(a.payload_dir, rel))}  {rel}\n' for rel in paths)
    total = sum(os.path.getsize(os.path.join(a.payload_dir, rel)) for rel in paths)
    print(f'files {len(paths)}')
    print(f'bytes {total}')
    print(f'digest {hashlib.sha256(listing.encode("utf-8")).hexdigest()}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
