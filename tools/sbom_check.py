#!/usr/bin/env python3
"""Reads a release's bill of materials (sbom.spdx.json, written by tools/sbom.py) back, for
`scripts/release.sh --verify`.

usage: sbom_check.py signer SBOM        prints the signer the SBOM records, or "unsigned"
       sbom_check.py resources SBOM EXE  every payload file the SBOM lists against the launcher's
                                         raw-data resource of that id (SHA-256 and size), and no
                                         resource the SBOM does not list
       sbom_check.py launcher SBOM EXE   the launcher's SHA-256 against the described package's
Exits 1 with one line naming the first difference; 0, printing what it compared, otherwise.
"""

import hashlib
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pe_resources  # noqa: E402
import sbom  # noqa: E402


class Difference(Exception):
    pass


def load(path):
    try:
        with open(path, encoding='utf-8') as f:
            doc = json.load(f)
    except (OSError, ValueError) as e:
        raise Difference(f'cannot read the SBOM {path}: {e}') from None
    if not isinstance(doc, dict) or doc.get('spdxVersion') != 'SPDX-2.3':
        raise Difference(f'{path} is no SPDX 2.3 document')
    return doc


def described_package(doc):
    described = [r.get('relatedSpdxElement') for r in doc.get('relationships', [])
                 if r.get('spdxElementId') == 'SPDXRef-DOCUMENT' and r.get('relationshipType') == 'DESCRIBES']
    packages = [p for p in doc.get('packages', []) if p.get('SPDXID') in described]
    if len(packages) != 1:
        raise Difference('the SBOM describes no single package (the launcher)')
    return packages[0]


def checksum(element, algorithm):
    values = [c.get('checksumValue') for c in element.get('checksums', []) if c.get('algorithm') == algorithm]
    return values[0] if values else None


def recorded_signer(doc):
    """The signer the launcher package's signature annotation names, or None when unsigned."""
    for annotation in described_package(doc).get('annotations', []):
        lines = annotation.get('comment', '').split('\n')
        if lines[0] == sbom.SIGNATURE_ANNOTATION:
            for line in lines[1:]:
                if line.startswith('signer: '):
                    return line[len('signer: '):]
            raise Difference('the SBOM records a signature without its signer')
    return None


def payload_files(doc):
    """[(fileName, resource id, size, SHA-256)] of the files the launcher package contains."""
    package = described_package(doc)['SPDXID']
    contained = {r.get('relatedSpdxElement') for r in doc.get('relationships', [])
                 if r.get('spdxElementId') == package and r.get('relationshipType') == 'CONTAINS'}
    listed = []
    for f in doc.get('files', []):
        if f.get('SPDXID') not in contained:
            continue
        m = sbom.FILE_COMMENT_RE.match(f.get('comment', ''))
        if not m:
            raise Difference(f'the SBOM gives no resource id for {f.get("fileName")}')
        listed.append((f.get('fileName'), int(m.group(1)), int(m.group(2)), checksum(f, 'SHA256')))
    return listed


def compare_resources(listed, resources):
    """The first difference between the SBOM's payload files and {id: bytes}, or None."""
    for name, resource_id, size, digest in listed:
        if resource_id not in resources:
            return f'payload file {name}: the launcher has no raw-data resource {resource_id}'
        data = resources[resource_id]
        actual = hashlib.sha256(data).hexdigest()
        if actual != digest:
            return (f'payload file {name}: the launcher\'s resource {resource_id} has SHA-256 {actual}, '
                    f'the SBOM says {digest}')
        if len(data) != size:
            return f'payload file {name}: the launcher\'s resource {resource_id} has {len(data)} bytes, the SBOM says {size}'
    unlisted = sorted(set(resources) - {resource_id for _, resource_id, _, _ in listed})
    if unlisted:
        return f'the launcher carries raw-data resource {unlisted[0]}, which the SBOM does not list'
    return None


def main():
    if len(sys.argv) < 2 or sys.argv[1] in ('-h', '--help'):
        print(__doc__.strip())
        return 0 if len(sys.argv) == 2 else 2
    command, arguments = sys.argv[1], sys.argv[2:]
    try:
        if command == 'signer' and len(arguments) == 1:
            print(recorded_signer(load(arguments[0])) or 'unsigned')
        elif command == 'resources' and len(arguments) == 2:
            listed = payload_files(load(arguments[0]))
            try:
                resources = pe_resources.raw_data_resources(arguments[1])
            except ValueError as e:
                raise Difference(str(e)) from None
            difference = compare_resources(listed, resources)
            if difference:
                raise Difference(difference)
            print(f'{len(listed)} payload files match the launcher\'s raw-data resources')
        elif command == 'launcher' and len(arguments) == 2:
            recorded = checksum(described_package(load(arguments[0])), 'SHA256')
            with open(arguments[1], 'rb') as f:
                actual = hashlib.sha256(f.read()).hexdigest()
            if actual != recorded:
                raise Difference(f'the launcher\'s SHA-256 is {actual}, the SBOM says {recorded}')
            print(f'the launcher\'s SHA-256 is the SBOM\'s: {actual}')
        else:
            print(__doc__.strip(), file=sys.stderr)
            return 2
    except Difference as e:
        print(e)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
