"""Reads the raw-data (RT_RCDATA) resources of a PE file through pefile."""

import pefile

RT_RCDATA = 10


def raw_data_resources(path: str) -> dict:
    """{int id: bytes} of every RT_RCDATA resource with an integer id (its first language entry).
    Raises ValueError naming the problem when the file is no PE image or its resources cannot be
    read."""
    try:
        pe = pefile.PE(path, fast_load=True)
        pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_RESOURCE']])
    except (pefile.PEFormatError, OSError) as e:
        raise ValueError(f'{path}: not a readable PE image: {e}') from None
    root = getattr(pe, 'DIRECTORY_ENTRY_RESOURCE', None)
    if root is None:
        raise ValueError(f'{path}: no resource directory')
    data = pe.__data__
    resources = {}
    for type_entry in root.entries:
        if type_entry.id != RT_RCDATA or not hasattr(type_entry, 'directory'):
            continue
        for name_entry in type_entry.directory.entries:
            if name_entry.name is not None or not hasattr(name_entry, 'directory'):
                continue
            languages = name_entry.directory.entries
            if not languages or not hasattr(languages[0], 'data'):
                raise ValueError(f'{path}: raw-data resource {name_entry.id} has no data entry')
            entry = languages[0].data.struct
            try:
                offset = pe.get_offset_from_rva(entry.OffsetToData)
            except pefile.PEFormatError:
                offset = None
            if offset is None or offset + entry.Size > len(data):
                raise ValueError(f'{path}: raw-data resource {name_entry.id} lies outside the file')
            resources[name_entry.id] = bytes(data[offset:offset + entry.Size])
    return resources
