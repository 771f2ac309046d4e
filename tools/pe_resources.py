"""A PE image's resources as Debian's python3-pefile reads them, with the bounds pefile reads
past held to: every directory entry its header counts must be readable, and every resource's
bytes must lie in the raw data of the section its address is in. The product check and the
release's tools share this reading, so there is one reader of the launcher's resources.
"""

import pefile

RT_RCDATA = 10
RESOURCE_DIRECTORY = pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_RESOURCE']


def read_image(path, directories=('IMAGE_DIRECTORY_ENTRY_RESOURCE',)):
    """pefile's reading of the headers and of the named data directories; ValueError when the
    file cannot be read or is no PE image."""
    try:
        pe = pefile.PE(path, fast_load=True)
    except (OSError, pefile.PEFormatError) as e:
        raise ValueError(f'{path} is no PE image: {e}') from e
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY[d] for d in directories])
    return pe


def _listed(directory, where):
    """(id or name, entry) of one directory level, every entry its header counts."""
    # pefile stops at the first entry it cannot follow (one that leads back to a directory above
    # it, an unreadable data entry, names that overlap) and keeps the ones before it.
    declared = directory.struct.NumberOfNamedEntries + directory.struct.NumberOfIdEntries
    if len(directory.entries) != declared:
        raise ValueError(f'{where}: {len(directory.entries)} of the {declared} entries its header '
                         f'counts can be read')
    for entry in directory.entries:
        yield (entry.id if entry.name is None else str(entry.name)), entry


def _below(entry, where):
    directory = getattr(entry, 'directory', None)
    if directory is None:
        raise ValueError(f'{where} is a data entry where a directory belongs')
    return directory


def _resource_bytes(pe, where, entry):
    data = getattr(entry, 'data', None)
    if data is None:
        raise ValueError(f'{where} is a directory where a data entry belongs')
    rva, size = data.struct.OffsetToData, data.struct.Size
    # pefile reads an address in no section as a file offset, and cuts a read short at the end
    # of its section's raw data without a word.
    section = pe.get_section_by_rva(rva)
    if section is None:
        raise ValueError(f'RVA {rva:#x} lies in no section')
    at = section.get_offset_from_rva(rva)
    raw_end = section.PointerToRawData + section.SizeOfRawData
    if at >= raw_end:
        raise ValueError(f'RVA {rva:#x} lies past the raw data of its section')
    if at + size > len(pe.__data__):
        raise ValueError(f'{where} runs past the end of the file')
    if at + size > raw_end:
        raise ValueError(f'{where} runs past the raw data of its section')
    return pe.get_data(rva, size) if size else b''  # pefile reads a length of 0 as "to the end"


def resource_entries(pe):
    """[(type, name, language, bytes)] of every resource in directory order; types, names and
    languages are ints or strings. [] when the image has no resource directory; ValueError naming
    the damage when its directory or a resource's place cannot be read as it says."""
    listed = pe.OPTIONAL_HEADER.DATA_DIRECTORY[RESOURCE_DIRECTORY]
    if not listed.VirtualAddress:
        return []
    root = getattr(pe, 'DIRECTORY_ENTRY_RESOURCE', None)
    if root is None:
        raise ValueError(f'the resource directory at RVA {listed.VirtualAddress:#x} cannot be read')
    out = []
    for rtype, t in _listed(root, 'the resource directory'):
        for rname, n in _listed(_below(t, f'resource type {rtype}'), f'resource type {rtype}'):
            where = f'resource {rtype}/{rname}'
            for lang, leaf in _listed(_below(n, where), where):
                out.append((rtype, rname, lang,
                            _resource_bytes(pe, f'resource {rtype}/{rname}/{lang}', leaf)))
    return out


def raw_data(entries):
    """{int resource id: bytes} of every RT_RCDATA resource with an integer id among
    resource_entries()' entries, the first language entry of each."""
    out = {}
    for rtype, rname, _, data in entries:
        if rtype == RT_RCDATA and isinstance(rname, int) and rname not in out:
            out[rname] = data
    return out


def raw_data_resources(path: str) -> dict:
    """{int resource id: bytes} of every RT_RCDATA resource with an integer id (the first
    language entry of each); ValueError naming the problem when the file is no PE image, has no
    resource directory, or its directory or a resource cannot be read as it says."""
    pe = read_image(path)
    try:
        if not pe.OPTIONAL_HEADER.DATA_DIRECTORY[RESOURCE_DIRECTORY].VirtualAddress:
            raise ValueError(f'{path} has no resource directory')
        try:
            return raw_data(resource_entries(pe))
        except ValueError as e:
            raise ValueError(f'{path}: {e}') from e
    finally:
        pe.close()
