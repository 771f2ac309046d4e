#!/usr/bin/env python3
"""Builds the stand-in payload folder: every file of the payload table, in the work-folder layout
(install files by their folder, cleanup files in cleanup/).

The programs that the launcher runs or loads are the stand-ins built by this project (setup.exe,
VPESetup32.exe, VPESetup64.exe, PQCOMUSBCLN.dll). Every other file is filler: a deterministic,
incompressible byte stream (SHAKE-256 of the file's path) of a size like the product's, so the
launcher is built, extracted and timed with a payload of the real weight. Every file's bytes are
distinct, so a file written from the wrong resource shows.

One filler file (the Simplified Chinese manual) takes up the difference that makes the install
payload exactly INSTALL_TOTAL bytes, the product's, whatever size the stand-in setup.exe has.
"""

import argparse
import hashlib
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import payload_def  # noqa: E402

INSTALL_TOTAL = 20_692_824
BALANCE_FILE = 'manual/SC/PQVirtualPortDriver_User\'sManual.pdf'
MIN_BALANCE_SIZE = 500_000

_XP_SET = {'DPInst.exe': 539_544, 'dpinst.xml': 1_829, 'licenseE.txt': 7_654,
           'licenseJ.txt': 9_342, 'pqusbxp.cat': 9_782, 'PQUSB90.INF': 5_734,
           'pqusbxp.sys': 38_912}
_X64_SET = {'DPInst.exe': 664_952, 'dpinst.xml': 1_829, 'licenseE.txt': 7_654,
            'licenseJ.txt': 9_342, 'pqusb64.cat': 9_866, 'PQUSB64.INF': 6_112,
            'pqusb64.sys': 45_568}
_PACKAGE = {'readme_e.txt': 2_419, 'readme_j.txt': 2_932, 'Setup.exe': 118_784}


def filler_sizes():
    """Size of every filler file, by its path in the payload folder."""
    sizes = {
        'data1.cab': 1_177_430, 'data1.hdr': 5_137, 'data2.cab': 7_198_199,
        'ISSetup.dll': 577_536, 'layout.bin': 561, 'setup.ini': 1_598, 'setup.inx': 241_203,
        '0x0409.ini': 22_910, '0x0411.ini': 16_470, '0x0804.ini': 13_398, '0x0404.ini': 13_484,
        'pqusb/Setup.exe': 118_784,
        'manual/EN/ReadMeE.txt': 8_312, 'manual/SC/ReadMeE.txt': 8_312,
        'manual/TC/ReadMeE.txt': 8_312, 'manual/JA/ReadMeJ.txt': 9_856,
        'manual/EN/PQVirtualPortDriver_User\'sManual.pdf': 1_731_501,
        'manual/JA/PQVirtualPortDriver_User\'sManual.pdf': 2_033_903,
        'manual/TC/PQVirtualPortDriver_User\'sManual.pdf': 1_512_448,
    }
    for lang in ('EN', 'JA', 'SC', 'TC'):
        sizes[f'manual/{lang}/ReadMeE_w2k.txt'] = 6_144
    for package in ('PQUSB710', 'PQUSB800', '610a'):
        for name, size in _PACKAGE.items():
            sizes[f'pqusb/{package}/{name}'] = size
        for name, size in _XP_SET.items():
            sizes[f'pqusb/{package}/PQUSBXP/{name}'] = size
    for package in ('PQUSB710', 'PQUSB800'):
        for name, size in _X64_SET.items():
            sizes[f'pqusb/{package}/PQUSB64/{name}'] = size
    for tree in ('pqcomusb', 'pqcomusbxp'):
        sizes[f'{tree}/x64/VtrCe.sys'] = 61_440
        sizes[f'{tree}/x86/VtrCe.sys'] = 52_224
        sizes[f'{tree}/x64/VtrCe2.sys'] = 58_368
        sizes[f'{tree}/x86/VtrCe2.sys'] = 49_152
    return sizes


def filler(key, size):
    return hashlib.shake_256(b'standin-payload:' + key.encode('utf-8')).digest(size)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--folders', required=True)
    p.add_argument('--files', required=True)
    p.add_argument('--out', required=True)
    p.add_argument('--inner-setup', required=True)
    p.add_argument('--cleanup-library', required=True)
    p.add_argument('--emulator32', required=True)
    p.add_argument('--emulator64', required=True)
    a = p.parse_args()

    files = payload_def.read_files_or_report(a.folders, a.files)
    if files is None:
        return 1

    built = {'setup.exe': a.inner_setup, 'cleanup/PQCOMUSBCLN.dll': a.cleanup_library,
             'cleanup/VPESetup32.exe': a.emulator32, 'cleanup/VPESetup64.exe': a.emulator64}
    sizes = filler_sizes()
    content = {}
    for f in files:
        path = f.payload_path()
        if path in built:
            content[path] = read(built[path])
        elif path == BALANCE_FILE:
            continue
        elif path in sizes:
            content[path] = filler(path, sizes[path])
        else:
            print(f'no stand-in content for payload file {path} '
                  f'(resource {f.resource_id})', file=sys.stderr)
            return 1
    for path in built:
        if path not in content:
            print(f'the payload table has no row for {path}', file=sys.stderr)
            return 1

    install = [f.payload_path() for f in files if not f.is_cleanup]
    if BALANCE_FILE not in install:
        print(f'the payload table has no row for {BALANCE_FILE}', file=sys.stderr)
        return 1
    balance = INSTALL_TOTAL - sum(len(content[p]) for p in install if p != BALANCE_FILE)
    if balance < MIN_BALANCE_SIZE:
        print(f'the install payload is too large for {INSTALL_TOTAL} bytes '
              f'({BALANCE_FILE} would get {balance})', file=sys.stderr)
        return 1
    content[BALANCE_FILE] = filler(BALANCE_FILE, balance)

    expected = set()
    for path, data in content.items():
        target = os.path.join(a.out, *path.split('/'))
        expected.add(os.path.normpath(target))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        tmp = target + '.tmp'
        with open(tmp, 'wb') as out:
            out.write(data)
        os.replace(tmp, target)
    # Files that an earlier table had and this one has not would pass for payload.
    for root, _, names in os.walk(a.out):
        for name in names:
            path = os.path.normpath(os.path.join(root, name))
            if path not in expected:
                os.remove(path)

    total = sum(len(b) for b in content.values())
    print(f'stand-in payload: {len(install)} install files, '
          f'{sum(len(content[p]) for p in install)} bytes; {len(content)} files, {total} bytes')
    return 0


if __name__ == '__main__':
    sys.exit(main())
