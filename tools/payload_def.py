"""Reader of the payload table (payload_folders.def and payload_files.def).

The .def files are the one table of the payload: the C++ code includes them through macros, and
the build reads them here to know which file goes into which raw-data resource. The reader is
strict: a line that is neither blank, a comment nor one of the three macros is an error, so a
malformed row cannot silently drop out of the resource script.
"""

import re
import sys
from dataclasses import dataclass

_C_STRING = r'L"((?:[^"\\]|\\.)*)"'
_FOLDER_RE = re.compile(r'^PAYLOAD_FOLDER\(\s*(\d+)\s*,\s*' + _C_STRING + r'\s*\)')
_INSTALL_RE = re.compile(
    r'^INSTALL_FILE\(\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*' + _C_STRING + r'\s*\)')
_CLEANUP_RE = re.compile(r'^CLEANUP_FILE\(\s*(\d+)\s*,\s*(\d+)\s*,\s*' + _C_STRING + r'\s*\)')
_ESCAPES = {'\\': '\\', '"': '"', "'": "'"}


class DefError(Exception):
    pass


@dataclass(frozen=True)
class PayloadFile:
    row: int             # 1..77 for the install payload, 0 for the cleanup payload
    resource_id: int
    folder: str          # relative to the work folder, "\" separated; "" is the work folder
    name_string_id: int
    name: str

    @property
    def is_cleanup(self):
        return self.row == 0

    def payload_path(self):
        """Path inside the payload folder, "/" separated."""
        if self.is_cleanup:
            return 'cleanup/' + self.name
        if self.folder:
            return self.folder.replace('\\', '/') + '/' + self.name
        return self.name

    def work_path(self):
        """Path relative to the work folder, "\\" separated, as the launcher writes it."""
        return self.folder + '\\' + self.name if self.folder else self.name


def _unescape(text, where):
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == '\\':
            if i + 1 >= len(text) or text[i + 1] not in _ESCAPES:
                raise DefError(f'{where}: unsupported escape in {text!r}')
            out.append(_ESCAPES[text[i + 1]])
            i += 2
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def _lines(path):
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            stripped = line.strip()
            if not stripped or stripped.startswith('//'):
                continue
            yield f'{path}:{number}', stripped


def read_folders(path):
    """{folder number: relative path} in file order."""
    folders = {}
    for where, line in _lines(path):
        m = _FOLDER_RE.match(line)
        if not m:
            raise DefError(f'{where}: not a PAYLOAD_FOLDER row: {line}')
        number = int(m.group(1))
        if number in folders:
            raise DefError(f'{where}: folder {number} appears twice')
        folders[number] = _unescape(m.group(2), where)
    return folders


def read_files(folders_path, files_path):
    """All payload files: the install rows in table order, then the cleanup rows."""
    folders = read_folders(folders_path)
    install, cleanup = [], []
    for where, line in _lines(files_path):
        m = _INSTALL_RE.match(line)
        if m:
            row, res, folder, sid = (int(m.group(i)) for i in range(1, 5))
            if folder not in folders:
                raise DefError(f'{where}: unknown folder number {folder}')
            install.append(PayloadFile(row, res, folders[folder], sid, _unescape(m.group(5), where)))
            continue
        m = _CLEANUP_RE.match(line)
        if m:
            res, sid = int(m.group(1)), int(m.group(2))
            cleanup.append(PayloadFile(0, res, '', sid, _unescape(m.group(3), where)))
            continue
        raise DefError(f'{where}: not an INSTALL_FILE or CLEANUP_FILE row: {line}')
    files = install + cleanup
    ids = [f.resource_id for f in files]
    duplicates = sorted({i for i in ids if ids.count(i) > 1})
    if duplicates:
        raise DefError(f'{files_path}: resource ids used by more than one row: {duplicates}')
    names = {}
    for f in files:
        if names.setdefault(f.name_string_id, f.name) != f.name:
            raise DefError(f'{files_path}: string {f.name_string_id} names both '
                           f'{names[f.name_string_id]!r} and {f.name!r}')
    return files


def read_files_or_report(folders_path, files_path):
    """read_files for a command-line tool: None, with the table's error printed, when the table
    cannot be read."""
    try:
        return read_files(folders_path, files_path)
    except DefError as e:
        print(f'payload table: {e}', file=sys.stderr)
        return None


def name_strings(files):
    """{string id: file name}, the file-name entries of the string table."""
    return {f.name_string_id: f.name for f in files}
