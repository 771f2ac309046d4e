#!/usr/bin/env python3
"""Writes the generated parts of the launcher's resource script from the payload table.

  payload_data.rc     one RCDATA line per payload file (language 1033), absolute paths into the
                      payload folder
  payload_names.rci   the file-name entries of the string table ("id, text" lines), included in
                      the English and the Japanese STRINGTABLE alike so both carry the same names
  payload_files.cmake the payload files relative to the payload folder, for the build's
                      dependencies and existence checks

Files are rewritten only when their text changes, so a re-run of CMake does not force the
21 MB resource compile.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import payload_def  # noqa: E402


def rc_string(text):
    # Resource-compiler string literal; file names and paths never need more than these.
    if any(ord(c) < 0x20 for c in text):
        raise payload_def.DefError(f'control character in {text!r}')
    return '"' + text.replace('\\', '\\\\').replace('"', '""') + '"'


def write_if_changed(path, text):
    try:
        with open(path, encoding='utf-8', newline='') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    tmp = path + '.tmp'
    with open(tmp, 'w', encoding='utf-8', newline='') as f:
        f.write(text)
    os.replace(tmp, path)


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--folders', required=True)
    p.add_argument('--files', required=True)
    p.add_argument('--payload-dir', required=True)
    p.add_argument('--out-dir', required=True)
    a = p.parse_args()

    files = payload_def.read_files_or_report(a.folders, a.files)
    if files is None:
        return 1

    payload_dir = os.path.abspath(a.payload_dir).replace(os.sep, '/')
    data = ['// Generated from payload_files.def and payload_folders.def. Do not edit.',
            'LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US']
    for f in files:
        data.append(f'{f.resource_id} RCDATA {rc_string(payload_dir + "/" + f.payload_path())}')
    names = ['// Generated from payload_files.def. Do not edit.']
    for sid, name in sorted(payload_def.name_strings(files).items()):
        names.append(f'  {sid}, {rc_string(name)}')
    rel = ';'.join(f.payload_path() for f in files)
    cmake = ('# Generated from payload_files.def and payload_folders.def. Do not edit.\n'
             f'set(LAUNCHER_PAYLOAD_RELATIVE_FILES [==[{rel}]==])\n')

    os.makedirs(a.out_dir, exist_ok=True)
    write_if_changed(os.path.join(a.out_dir, 'payload_data.rc'), '\n'.join(data) + '\n')
    write_if_changed(os.path.join(a.out_dir, 'payload_names.rci'), '\n'.join(names) + '\n')
    write_if_changed(os.path.join(a.out_dir, 'payload_files.cmake'), cmake)
    return 0


if __name__ == '__main__':
    sys.exit(main())
