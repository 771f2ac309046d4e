#!/usr/bin/env python3
"""Checks a release's sbom.spdx.json: that it is an SPDX 2.3 document, and that it says what the
release is.

The SPDX tools' own validator comes from the Python package index, which the build machines do not
reach; so the document is checked here against spdx-2.3-document.schema.json beside this file
(written for this project from SPDX 2.3's list of fields: which each object may and must have,
the fixed vocabularies, the forms of ids, dates, agents and digests) with Debian's
python3-jsonschema, and then against the rules a schema cannot state: ids unique, every
relationship between elements of the document, the document describing its package, files only in
a package whose files were analyzed, every file with a SHA-1, the package verification code that
of its files.

What the release must say: every file of the payload table once, under its path in the work
folder, with the payload folder's SHA-256, SHA-1 and size and its resource id; the launcher's
digests; the build tools with the Debian versions installed here, osslsigncode exactly when
signed; the source commit and whether the tree is clean; SOURCE_DATE_EPOCH as creation time; the
signer and time-stamping authority when given.

usage: check_release_sbom.py SBOM --exe EXE --folders DEF --files DEF --payload-dir DIR
         --source-dir ROOT --created EPOCH [--signer SUBJECT] [--tsa URL]
Prints one line per problem and exits 1 when there is any.
"""
import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
import time

import jsonschema

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', '..', '..', 'tools'))
import payload_def  # noqa: E402

DIGEST_LENGTHS = {'SHA1': 40, 'SHA256': 64}


def spdx_rule_problems(doc):
    """The SPDX 2.3 rules beyond the schema."""
    problems = []
    packages, files = doc.get('packages', []), doc.get('files', [])
    ids = ['SPDXRef-DOCUMENT'] + [e['SPDXID'] for e in packages + files]
    problems += [f'the id {i} is used twice' for i in sorted({i for i in ids if ids.count(i) > 1})]
    relationships = [(r['spdxElementId'], r['relationshipType'], r['relatedSpdxElement'])
                     for r in doc.get('relationships', [])]
    for a, kind, b in relationships:
        for end in (a, b):
            if end not in ids and end not in ('NONE', 'NOASSERTION'):
                problems.append(f'{a} {kind} {b}: no element {end} in the document')
    if not any(a == 'SPDXRef-DOCUMENT' and kind == 'DESCRIBES' for a, kind, _ in relationships):
        problems.append('the document DESCRIBES nothing')
    by_id = {e['SPDXID']: e for e in packages + files}
    file_ids = {f['SPDXID'] for f in files}
    for element in packages + files:
        for c in element.get('checksums', []):
            wanted = DIGEST_LENGTHS.get(c['algorithm'])
            if wanted and len(c['checksumValue']) != wanted:
                problems.append(f'{element["SPDXID"]}: a {c["algorithm"]} of {len(c["checksumValue"])} digits')
    for package in packages:
        contained = [b for a, kind, b in relationships if a == package['SPDXID'] and kind == 'CONTAINS' and b in file_ids]
        if package.get('filesAnalyzed', True):
            sha1s = [c['checksumValue'] for f in contained for c in by_id[f]['checksums'] if c['algorithm'] == 'SHA1']
            code = hashlib.sha1(''.join(sorted(sha1s)).encode()).hexdigest()
            given = package.get('packageVerificationCode', {}).get('packageVerificationCodeValue')
            if given != code:
                problems.append(f'{package["SPDXID"]}: verification code {given}, its files give {code}')
        elif contained or 'packageVerificationCode' in package:
            problems.append(f'{package["SPDXID"]}: files not analyzed, yet it has files or a verification code')
    for f in files:
        owners = [a for a, kind, b in relationships if kind == 'CONTAINS' and b == f['SPDXID']]
        if not owners:
            problems.append(f'{f["SPDXID"]}: in no package')
    return problems


def digest_of(element, algorithm):
    return next((c['checksumValue'] for c in element.get('checksums', []) if c['algorithm'] == algorithm), None)


def dpkg(*query):
    done = subprocess.run(['dpkg-query', *query], capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else None


def release_problems(doc, args):
    problems = []
    relationships = [(r['spdxElementId'], r['relationshipType'], r['relatedSpdxElement'])
                     for r in doc.get('relationships', [])]
    packages = {p['SPDXID']: p for p in doc.get('packages', [])}
    described = [b for a, kind, b in relationships if a == 'SPDXRef-DOCUMENT' and kind == 'DESCRIBES']
    if len(described) != 1 or described[0] not in packages:
        return problems + [f'the document describes {described}, not one package']
    launcher = packages[described[0]]
    with open(args.exe, 'rb') as f:
        data = f.read()
    for algorithm, function in (('SHA256', hashlib.sha256), ('SHA1', hashlib.sha1)):
        if digest_of(launcher, algorithm) != function(data).hexdigest():
            problems.append(f'the launcher\'s {algorithm} is {digest_of(launcher, algorithm)}, not the file\'s')
    expected = {'name': 'Vantrel PQ Virtual Port Driver Installer', 'supplier': 'Organization: Vantrel',
                'packageFileName': os.path.basename(args.exe)}
    for key, value in expected.items():
        if launcher.get(key) != value:
            problems.append(f'the launcher\'s {key} is {launcher.get(key)!r}, not {value!r}')
    if doc['creationInfo']['created'] != time.strftime('%Y-%m-%dT%H:%M:%SZ', time.gmtime(args.created)):
        problems.append(f'created {doc["creationInfo"]["created"]}, not at SOURCE_DATE_EPOCH {args.created}')

    # The payload: every table row once, as the payload folder holds it.
    files = {f['SPDXID']: f for f in doc.get('files', [])}
    contained = [files[b] for a, kind, b in relationships if a == launcher['SPDXID'] and kind == 'CONTAINS' and b in files]
    by_name = {f['fileName']: f for f in contained}
    table = payload_def.read_files(args.folders, args.files)
    if len(contained) != len(table):
        problems.append(f'{len(contained)} payload files listed, the table has {len(table)}')
    for row in table:
        name = './' + row.work_path().replace('\\', '/')
        entry = by_name.get(name)
        if entry is None:
            problems.append(f'the payload file {name} is not listed')
            continue
        with open(os.path.join(args.payload_dir, row.payload_path()), 'rb') as f:
            content = f.read()
        if digest_of(entry, 'SHA256') != hashlib.sha256(content).hexdigest():
            problems.append(f'{name}: SHA-256 {digest_of(entry, "SHA256")}, the payload folder\'s file differs')
        if digest_of(entry, 'SHA1') != hashlib.sha1(content).hexdigest():
            problems.append(f'{name}: a SHA-1 the payload folder\'s file does not have')
        comment = (f'RT_RCDATA resource {row.resource_id} of the launcher, {len(content)} bytes, '
                   f'written as {row.work_path()} in the work folder')
        if entry.get('comment') != comment:
            problems.append(f'{name}: the comment is {entry.get("comment")!r}, not {comment!r}')

    # The build tools, with the versions installed here.
    tools = {packages[a]['name']: (kind, packages[a].get('versionInfo')) for a, kind, b in relationships
             if b == launcher['SPDXID'] and kind in ('BUILD_TOOL_OF', 'BUILD_DEPENDENCY_OF')}
    wanted = {'g++-mingw-w64-i686-win32': 'BUILD_TOOL_OF', 'binutils-mingw-w64-i686': 'BUILD_TOOL_OF',
              'cmake': 'BUILD_TOOL_OF', 'mingw-w64-i686-dev': 'BUILD_DEPENDENCY_OF'}
    if args.signer:
        wanted['osslsigncode'] = 'BUILD_TOOL_OF'
    if set(tools) != set(wanted):
        problems.append(f'the build tools are {sorted(tools)}, not {sorted(wanted)}')
    for name, kind in wanted.items():
        if name in tools and tools[name] != (kind, dpkg('-W', '-f', '${Version}', name)):
            problems.append(f'{name}: {tools[name]}, not {kind} at the installed version')

    commit = subprocess.run(['git', '-C', args.source_dir, 'rev-parse', 'HEAD'], capture_output=True, text=True)
    if commit.returncode == 0:
        dirty = subprocess.run(['git', '-C', args.source_dir, 'status', '--porcelain'],
                               capture_output=True, text=True).stdout.strip()
        source = (f'built from commit {commit.stdout.strip()}, '
                  f'{"with uncommitted changes" if dirty else "a clean checkout"}')
    else:
        source = 'built from not a git checkout'
    if launcher.get('sourceInfo') != source:
        problems.append(f'the source is {launcher.get("sourceInfo")!r}, not {source!r}')

    notes = [a['comment'].split('\n') for a in launcher.get('annotations', [])]
    signature = next((n for n in notes if n[0] == 'Authenticode signature'), None)
    if not args.signer:
        if signature:
            problems.append('an unsigned release records a signature')
        return problems
    if not signature or f'signer: {args.signer}' not in signature:
        problems.append(f'the signature annotation {signature} does not name the signer {args.signer}')
    elif args.tsa and not any(line.startswith(f'time-stamping authority: {args.tsa} (') for line in signature):
        problems.append(f'the signature annotation {signature} does not name the time-stamping authority {args.tsa}')
    elif not any(re.match(r'^signing time: \d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$', line) for line in signature):
        problems.append(f'the signature annotation {signature} gives no signing time')
    return problems


def main():
    p = argparse.ArgumentParser()
    p.add_argument('sbom')
    p.add_argument('--exe', required=True)
    p.add_argument('--folders', required=True)
    p.add_argument('--files', required=True)
    p.add_argument('--payload-dir', required=True)
    p.add_argument('--source-dir', required=True)
    p.add_argument('--created', required=True, type=int)
    p.add_argument('--signer')
    p.add_argument('--tsa')
    args = p.parse_args()
    with open(args.sbom, encoding='utf-8') as f:
        doc = json.load(f)
    with open(os.path.join(HERE, 'spdx-2.3-document.schema.json'), encoding='utf-8') as f:
        schema = json.load(f)
    validator = jsonschema.Draft202012Validator(schema)
    problems = [f'schema: {"/".join(map(str, e.absolute_path)) or "(document)"}: {e.message}'
                for e in sorted(validator.iter_errors(doc), key=lambda e: list(map(str, e.absolute_path)))]
    # Each step reads what the one before it guarantees.
    if not problems:
        problems = spdx_rule_problems(doc)
    if not problems:
        problems = release_problems(doc, args)
    for problem in problems:
        print(f'{args.sbom}: {problem}')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
