#!/usr/bin/env python3
"""Writes the release's bill of materials, an SPDX 2.3 document in JSON (sbom.spdx.json).

It describes the launcher as a package (name, version and supplier from its version block, its
digests, the signature when signed), every payload file as a file of that package (its path in the
work folder, digests, size and raw-data resource id), the Debian packages that built it and the
source it was built from.

The same inputs give the same bytes: the creation time is the given SOURCE_DATE_EPOCH, every id is
derived from a name, the document namespace from the document's own content, and nothing depends
on the folders the release was built in.

usage: sbom.py --exe EXE --folders DEF --files DEF --payload-dir DIR --tools TSV --source TEXT
               --created EPOCH [--signature TEXT ...] --out FILE
  --tools       one line per package: relationship, Debian package, version, architecture and
                what it is, tab-separated (relationship BUILD_TOOL_OF or BUILD_DEPENDENCY_OF)
  --signature   a "name: value" line of the launcher package's signature annotation (given when
                signed; "signer: <subject>" first)
"""

import argparse
import hashlib
import json
import os
import re
import sys
import time
import urllib.parse

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import payload_def  # noqa: E402

TOOL = 'scripts/release.sh'
NAMESPACE_BASE = 'https://spdx.org/spdxdocs/'
# The first line of the launcher package's annotation that holds the signature, one "name: value"
# line per fact after it ("signer: ..." among them); --verify reads it back.
SIGNATURE_ANNOTATION = 'Authenticode signature'
# A payload file's comment; --verify reads the resource id and the size back.
FILE_COMMENT = 'RT_RCDATA resource {id} of the launcher, {size} bytes, written as {path} in the work folder'
FILE_COMMENT_RE = re.compile(r'^RT_RCDATA resource (\d+) of the launcher, (\d+) bytes, ')


def spdx_id(kind, name):
    """SPDXRef-<kind>-<name>, with every character SPDX ids do not allow made a '-'."""
    return f'SPDXRef-{kind}-' + re.sub(r'[^A-Za-z0-9.-]', '-', name)


def digests(data):
    return {'SHA1': hashlib.sha1(data).hexdigest(), 'SHA256': hashlib.sha256(data).hexdigest()}


def checksums(digest):
    return [{'algorithm': a, 'checksumValue': digest[a]} for a in ('SHA1', 'SHA256')]


def verification_code(sha1s):
    """SPDX's package verification code: the SHA-1 of the files' SHA-1s, sorted, concatenated."""
    return hashlib.sha1(''.join(sorted(sha1s)).encode('ascii')).hexdigest()


def spdx_time(epoch):
    return time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(epoch))


def purl(package, version, arch):
    return (f'pkg:deb/debian/{package}@{urllib.parse.quote(version, safe=".-_~")}'
            f'?arch={urllib.parse.quote(arch, safe="")}')


def version_block(path):
    """(version "a.b.c.d", {string: value}) of the launcher's version block."""
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_RESOURCE']])
    fixed = getattr(pe, 'VS_FIXEDFILEINFO', None)
    if not fixed:
        raise ValueError(f'{path} has no version block')
    ms, ls = fixed[0].FileVersionMS, fixed[0].FileVersionLS
    strings = {}
    for info in getattr(pe, 'FileInfo', [[]])[0]:
        if info.Key == b'StringFileInfo':
            for table in info.StringTable:
                strings.update({k.decode('utf-8'): v.decode('utf-8') for k, v in table.entries.items()})
    return f'{ms >> 16}.{ms & 0xFFFF}.{ls >> 16}.{ls & 0xFFFF}', strings


def document(launcher, files, tools, source, created, signature):
    """The SPDX document as a dict.

    launcher: {'file_name', 'version', 'strings' (version block), 'digest' ({'SHA1', 'SHA256'})}
    files: [(PayloadFile, digest, size)] in table order
    tools: [(relationship, package, version, arch, what)]
    source: the source line ("commit ..., a clean checkout" or "not a git checkout")
    created: SOURCE_DATE_EPOCH
    signature: the signature annotation's lines, [] when unsigned
    """
    strings = launcher['strings']
    created_text = spdx_time(created)
    launcher_id = spdx_id('Package', launcher['file_name'])
    file_entries, relationships = [], []
    file_ids = set()
    for payload_file, digest, size in files:
        work_path = payload_file.work_path()
        file_id = spdx_id('File', work_path.replace('\\', '/'))
        if file_id in file_ids:
            raise ValueError(f'two payload files give the id {file_id}')
        file_ids.add(file_id)
        file_entries.append({
            'SPDXID': file_id,
            'fileName': './' + work_path.replace('\\', '/'),
            'checksums': checksums(digest),
            'licenseConcluded': 'NOASSERTION',
            'copyrightText': 'NOASSERTION',
            'comment': FILE_COMMENT.format(id=payload_file.resource_id, size=size, path=work_path),
        })
        relationships.append((launcher_id, 'CONTAINS', file_id))
    package = {
        'SPDXID': launcher_id,
        'name': strings.get('FileDescription', launcher['file_name']),
        'versionInfo': launcher['version'],
        'packageFileName': launcher['file_name'],
        'supplier': 'Organization: ' + strings['CompanyName'],
        'downloadLocation': 'NOASSERTION',
        'filesAnalyzed': True,
        'packageVerificationCode': {
            'packageVerificationCodeValue': verification_code(d['SHA1'] for _, d, _ in files)},
        'checksums': checksums(launcher['digest']),
        'sourceInfo': f'built from {source}',
        'licenseConcluded': 'NOASSERTION',
        'licenseDeclared': 'NOASSERTION',
        'copyrightText': strings.get('LegalCopyright', 'NOASSERTION'),
        'summary': strings.get('ProductName', ''),
        'primaryPackagePurpose': 'INSTALL',
    }
    if signature:
        package['annotations'] = [{
            'annotationDate': created_text,
            'annotationType': 'OTHER',
            'annotator': 'Tool: ' + TOOL,
            'comment': '\n'.join([SIGNATURE_ANNOTATION] + signature),
        }]
    packages = [package]
    for relationship, name, version, arch, what in tools:
        tool_id = spdx_id('Package-deb', name)
        entry = {
            'SPDXID': tool_id,
            'name': name,
            'versionInfo': version,
            'supplier': 'Organization: Debian',
            'downloadLocation': 'NOASSERTION',
            'filesAnalyzed': False,
            'comment': what,
            'externalRefs': [{'referenceCategory': 'PACKAGE-MANAGER', 'referenceType': 'purl',
                              'referenceLocator': purl(name, version, arch)}],
        }
        if not version:  # not from a Debian package: named by its file, no version to assert
            del entry['versionInfo'], entry['externalRefs']
            entry['supplier'] = 'NOASSERTION'
        packages.append(entry)
        relationships.append((tool_id, relationship, launcher_id))
    doc = {
        'spdxVersion': 'SPDX-2.3',
        'dataLicense': 'CC0-1.0',
        'SPDXID': 'SPDXRef-DOCUMENT',
        'name': f'{launcher["file_name"]} {launcher["version"]}',
        'documentNamespace': '',
        'creationInfo': {
            'created': created_text,
            'creators': ['Organization: ' + strings['CompanyName'], 'Tool: ' + TOOL],
        },
        'packages': packages,
        'files': file_entries,
        'relationships': [{'spdxElementId': 'SPDXRef-DOCUMENT', 'relationshipType': 'DESCRIBES',
                           'relatedSpdxElement': launcher_id}] +
                         [{'spdxElementId': a, 'relationshipType': r, 'relatedSpdxElement': b}
                          for a, r, b in relationships],
    }
    # The namespace names this document and no other: the digest of everything else in it.
    content = hashlib.sha256(serialize(doc)).hexdigest()
    doc['documentNamespace'] = f'{NAMESPACE_BASE}{launcher["file_name"]}-{launcher["version"]}-{content}'
    return doc


def serialize(doc):
    return (json.dumps(doc, indent=2, ensure_ascii=False) + '\n').encode('utf-8')


def read_tools(path):
    tools = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.strip():
                fields = line.rstrip('\n').split('\t')
                if len(fields) != 5 or fields[0] not in ('BUILD_TOOL_OF', 'BUILD_DEPENDENCY_OF'):
                    raise ValueError(f'{path}: not a tool line: {line!r}')
                tools.append(tuple(fields))
    return tools


def main():
    p = argparse.ArgumentParser(description='Writes the release bill of materials (SPDX 2.3 JSON).')
    p.add_argument('--exe', required=True)
    p.add_argument('--folders', required=True)
    p.add_argument('--files', required=True)
    p.add_argument('--payload-dir', required=True)
    p.add_argument('--tools', required=True)
    p.add_argument('--source', required=True)
    p.add_argument('--created', required=True, type=int)
    p.add_argument('--signature', action='append', default=[])
    p.add_argument('--out', required=True)
    args = p.parse_args()
    table = payload_def.read_files_or_report(args.folders, args.files)
    if table is None:
        return 1
    try:
        version, strings = version_block(args.exe)
        with open(args.exe, 'rb') as f:
            launcher = {'file_name': os.path.basename(args.exe), 'version': version, 'strings': strings,
                        'digest': digests(f.read())}
        files = []
        for payload_file in table:
            with open(os.path.join(args.payload_dir, payload_file.payload_path()), 'rb') as f:
                data = f.read()
            files.append((payload_file, digests(data), len(data)))
        doc = document(launcher, files, read_tools(args.tools), args.source, args.created, args.signature)
    except (OSError, ValueError, KeyError, pefile.PEFormatError) as e:
        print(f'sbom: {e}', file=sys.stderr)
        return 1
    with open(args.out, 'wb') as f:
        f.write(serialize(doc))
    return 0


if __name__ == '__main__':
    sys.exit(main())
