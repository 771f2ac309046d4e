#!/usr/bin/env python3
"""Checks that a payload folder can be built into the launcher and sums it up.

The folder must hold every file of the payload table, each a regular file (no link, none along
its path) of less than 4 GiB, together within the limit of a 32-bit launcher (payload_folder.py
states both limits). Every problem is named on stderr, and the tool exits 1.

Otherwise it prints "files <n>", "bytes <n>" and "digest <hex>", then one line "unlisted <path>"
for each file of the folder that the table does not name (left out of the product; one that
differs from a table row only in case says so: likely a typo). With --check-only it prints only
those files, as "left out, not in the payload table: <path>". The digest is the payload folder's
own fingerprint: the SHA-256 of the lines "<file's SHA-256>  <path>\\n" (sha256sum's format, paths
relative to the folder and "/"-separated), one per payload file, sorted by path in byte order.
Files the table does not name are not part of the product and not counted.
"""

import argparse
import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import payload_def  # noqa: E402
import payload_folder  # noqa: E402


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
    p.add_argument('--check-only', action='store_true', help='only check the folder and name what it leaves out')
    a = p.parse_args()

    files = payload_def.read_files_or_report(a.folders, a.files)
    if files is None:
        return 1
    paths = sorted((f.payload_path() for f in files), key=lambda s: s.encode('utf-8'))
    checked = payload_folder.check_folder(a.payload_dir, paths)
    for problem in checked.problems:
        print(problem, file=sys.stderr)
    if checked.problems:
        return 1
    if a.check_only:
        for entry in checked.unlisted:
            print(f'left out, not in the payload table: {entry}')
        return 0

    listing = ''.join(f'{file_sha256(os.path.join(a.payload_dir, rel))}  {rel}\n' for rel in paths)
    print(f'files {len(paths)}')
    print(f'bytes {checked.total}')
    print(f'digest {hashlib.sha256(listing.encode("utf-8")).hexdigest()}')
    for entry in checked.unlisted:
        print(f'unlisted {entry}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
