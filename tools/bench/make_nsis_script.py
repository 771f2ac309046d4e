"""Writes the benchmark's NSIS script: an installer doing the launcher's silent job with the
same payload. It creates the same work folder under the temp folder with the same 21 folders
and 77 files, runs setup.exe from it with the launcher's options and waits, deletes the folder
and ends with the setup's exit code.

usage: make_nsis_script.py --folders F --files F --payload-dir D --product-code C
                           --compression off|default --out-file EXE --script OUT.nsi
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import payload_def  # noqa: E402


def nsis_quote(text):
    # NSIS takes $$ for a dollar sign and $\" for a quote inside a double-quoted string.
    return '"' + text.replace('$', '$$').replace('"', '$\\"') + '"'


def script(files, folders, payload_dir, product_code, compression, out_file):
    work = '$TEMP\\' + product_code
    lines = [
        'Unicode true',
        'Target amd64-unicode',
        'Name "Installer benchmark"',
        f'OutFile {nsis_quote(out_file)}',
        'RequestExecutionLevel admin',
        'SilentInstall silent',
    ]
    if compression == 'off':
        lines.append('SetCompress off')
    lines += ['', 'Section']
    for relative in folders:
        lines.append(f'  CreateDirectory "{work}\\{relative}"' if relative else f'  CreateDirectory "{work}"')
    current = None
    for f in files:
        if f.is_cleanup:
            continue
        if f.folder != current:
            current = f.folder
            lines.append(f'  SetOutPath "{work}\\{f.folder}"' if f.folder else f'  SetOutPath "{work}"')
        lines.append('  File ' + nsis_quote(os.path.join(payload_dir, f.payload_path())))
    lines += [
        f'  SetOutPath "{work}"',
        f"  ExecWait '\"{work}\\setup.exe\" /clone_wait /hide_progress -l0x0409 -s1' $0",
        '  SetOutPath $TEMP',
        f'  RMDir /r "{work}"',
        '  SetErrorLevel $0',
        'SectionEnd',
        '',
    ]
    return '\n'.join(lines)


def main():
    p = argparse.ArgumentParser()
    p.add_argument('--folders', required=True)
    p.add_argument('--files', required=True)
    p.add_argument('--payload-dir', required=True)
    p.add_argument('--product-code', required=True)
    p.add_argument('--compression', choices=['off', 'default'], required=True)
    p.add_argument('--out-file', required=True)
    p.add_argument('--script', required=True)
    a = p.parse_args()
    files = payload_def.read_files_or_report(a.folders, a.files)
    if files is None:
        return 1
    folders = list(payload_def.read_folders(a.folders).values())
    with open(a.script, 'w', encoding='utf-8') as out:
        out.write(script(files, folders, os.path.abspath(a.payload_dir), a.product_code, a.compression, a.out_file))


if __name__ == '__main__':
    sys.exit(main())
