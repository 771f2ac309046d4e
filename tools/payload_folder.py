"""What a payload folder must be for the launcher to carry it, and what it holds beside that.

The build (for a payload folder of one's own) and the release command both check a folder here,
through payload_summary.py, before anything is built. The limits are stated once, here.
"""

import os
import stat
from dataclasses import dataclass, field

# A raw-data resource's size is a 32-bit number: a file must be smaller than 4 GiB.
MAX_FILE_BYTES = (1 << 32) - 1
# The 32-bit launcher is mapped whole, at its base 0x400000, into an address space of 2 GiB that
# it shares with its heaps, stacks and every DLL it loads. 256 MiB, twelve times the product's
# 21 MB, keeps the image below 0x10400000, well under where Windows puts its own DLLs.
MAX_TOTAL_BYTES = 256 << 20
MAX_TOTAL_TEXT = '256 MiB'


@dataclass
class FolderCheck:
    problems: list = field(default_factory=list)   # each refuses the folder
    unlisted: list = field(default_factory=list)   # the folder's files the table does not name
    total: int = 0                                 # bytes of the table's files


def _kind(mode):
    if stat.S_ISDIR(mode):
        return 'a folder'
    if stat.S_ISFIFO(mode):
        return 'a FIFO'
    if stat.S_ISSOCK(mode):
        return 'a socket'
    if stat.S_ISCHR(mode) or stat.S_ISBLK(mode):
        return 'a device'
    return 'no regular file'


def _folder_entries(payload_dir):
    """Every entry of the folder that is not a folder, "/"-separated; links are not followed."""
    entries = []
    for top, folders, names in os.walk(payload_dir):
        relative = os.path.relpath(top, payload_dir)
        prefix = '' if relative == '.' else relative.replace(os.sep, '/') + '/'
        # os.walk lists a link to a folder among the folders and does not enter it.
        for name in folders + names:
            if name in folders and not os.path.islink(os.path.join(top, name)):
                continue
            entries.append(prefix + name)
    return entries


def check_folder(payload_dir, paths):
    """Checks the payload folder against the table's files (`paths`, "/"-separated)."""
    result = FolderCheck()
    present = _folder_entries(payload_dir)
    by_case = {}
    for entry in present:
        by_case.setdefault(entry.lower(), []).append(entry)
    table = set(paths)
    table_by_case = {p.lower(): p for p in paths}
    links = set()
    sizes = {}
    for rel in paths:
        parts = rel.split('/')
        problem = None
        for depth in range(1, len(parts) + 1):
            part = '/'.join(parts[:depth])
            try:
                mode = os.lstat(os.path.join(payload_dir, *parts[:depth])).st_mode
            except OSError:
                problem = 'missing'
                break
            if stat.S_ISLNK(mode):
                problem = 'link'
                if part not in links:
                    links.add(part)
                    result.problems.append(f'payload entry is a link: {part} (the payload takes regular '
                                           'files and folders only)')
                break
            if depth < len(parts) and not stat.S_ISDIR(mode):
                problem = 'missing'
                break
            if depth == len(parts) and not stat.S_ISREG(mode):
                problem = 'kind'
                result.problems.append(f'payload entry is no regular file: {rel} is {_kind(mode)}')
        if problem == 'missing':
            others = [e for e in by_case.get(rel.lower(), []) if e != rel]
            hint = f' (the folder has {", ".join(others)}: likely a typo)' if others else ''
            result.problems.append(f'missing payload file: {rel}{hint}')
        if problem is None:
            sizes[rel] = os.lstat(os.path.join(payload_dir, *parts)).st_size

    for rel, size in sizes.items():
        if size > MAX_FILE_BYTES:
            result.problems.append(f'payload file too large: {rel} is {size} bytes; a resource holds at most '
                                   f'{MAX_FILE_BYTES} bytes (less than 4 GiB)')
    result.total = sum(sizes.values())
    if result.total > MAX_TOTAL_BYTES:
        largest = sorted(sizes.items(), key=lambda item: -item[1])[:3]
        named = ', '.join(f'{rel} ({size} bytes)' for rel, size in largest)
        result.problems.append(f'payload too large: its files come to {result.total} bytes; a 32-bit launcher '
                               f'carries at most {MAX_TOTAL_BYTES} bytes ({MAX_TOTAL_TEXT}); the largest: {named}')

    for entry in sorted(present, key=lambda s: s.encode('utf-8')):
        if entry in table or entry in links:
            continue
        row = table_by_case.get(entry.lower())
        if row is not None:
            entry += f' (differs from the table\'s {row} only in case: likely a typo)'
        result.unlisted.append(entry)
    return result
