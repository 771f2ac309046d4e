"""Prints the product executable's size, its payload bytes and the difference: the bytes that
are the launcher's own (code, tables, strings, icon, manifest, headers).

usage: product_size.py --folders F --files F --payload-dir D EXE
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import payload_def  # noqa: E402


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--folders', required=True)
    p.add_argument('--files', required=True)
    p.add_argument('--payload-dir', required=True)
    p.add_argument('exe')
    a = p.parse_args()
    files = payload_def.read_files_or_report(a.folders, a.files)
    if files is None:
        return 1
    payload = sum(os.path.getsize(os.path.join(a.payload_dir, f.payload_path())) for f in files)
    size = os.path.getsize(a.exe)
    own = size - payload
    print(f'product executable (x86): {size:,} bytes; payload {payload:,} bytes in {len(files)} files; '
          f'own bytes {own:,} ({own / 1024:.1f} KiB)')


if __name__ == '__main__':
    sys.exit(main())
