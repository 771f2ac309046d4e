#!/usr/bin/env python3
"""Reads and verifies a file's Authenticode signature with osslsigncode and openssl, and prints
what the release records of it.

The certificates the signature carries are the trust anchor (trust in them is the reader's
business, as in the product check); the same holds for an RFC 3161 timestamp, whose authority's
certificates come from the timestamp token. A timestamp that does not verify fails like a
signature that does not.

usage: authenticode.py EXE
Prints "unsigned", or the lines "signer <subject>", "signing-time <epoch|none>", and with a
timestamp "timestamp <epoch>" and "tsa <subject>". Exits 1, naming the problem, when the
signature or its timestamp does not verify or cannot be read.
"""

import calendar
import os
import re
import subprocess
import sys
import tempfile
import time

# The unauthenticated attribute in which an Authenticode signature carries an RFC 3161 token.
RFC3161_ATTRIBUTE = '1.3.6.1.4.1.311.3.3.1'


class SignatureError(Exception):
    pass


def openssl_time(text):
    """Epoch of an OpenSSL date such as "Jan  2 16:10:29 2027 GMT"."""
    return calendar.timegm(time.strptime(' '.join(text.split()), '%b %d %H:%M:%S %Y GMT'))


def parse_verify_output(text):
    """What `osslsigncode verify` says of the primary signature: {'signer_serial',
    'signing_time' (epoch or None), 'timestamp' (epoch or None), 'tsa_issuer',
    'timestamp_verified', 'verified'}."""
    def first(pattern, where=text):
        m = re.search(pattern, where, re.M)
        return m.group(1).strip() if m else None
    signer = re.search(r"^Signer's certificate:\s*\n(?:.*\n)*?\s*Serial\s*:\s*(\S+)", text, re.M)
    attributes = first(r'^Authenticated attributes:\n((?:[ \t].*\n)*)')
    countersignatures = first(r'^Countersignatures:\n((?:[ \t].*\n)*)')
    signing_time = first(r'^\s*Signing time:\s*(.+)$', attributes) if attributes else None
    timestamp = first(r'^\s*Timestamp time:\s*(.+)$', countersignatures) if countersignatures else None
    return {
        'signer_serial': signer.group(1) if signer else None,
        'signing_time': openssl_time(signing_time) if signing_time else None,
        'timestamp': openssl_time(timestamp) if timestamp else None,
        'tsa_issuer': first(r'^\s*Issuer:\s*(.+)$', countersignatures) if countersignatures else None,
        'timestamp_verified': re.search(r'^Timestamp Server Signature verification: ok$', text, re.M) is not None,
        'verified': re.search(r'^Signature verification: ok$', text, re.M) is not None,
    }


def token_offset(asn1parse_output):
    """Offset of the RFC 3161 token (the SEQUENCE inside the attribute's SET) in
    `openssl asn1parse` output, or None when there is none."""
    lines = asn1parse_output.splitlines()
    for i, line in enumerate(lines):
        if line.rstrip().endswith(':' + RFC3161_ATTRIBUTE) and i + 2 < len(lines):
            m = re.match(r'\s*(\d+):', lines[i + 2])
            if m and 'SEQUENCE' in lines[i + 2]:
                return int(m.group(1))
    return None


def run(command, what):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise SignatureError(f'{what}: {(done.stdout + done.stderr).strip()}')
    return done.stdout


def certificates(pem_file):
    """[(serial in hex, subject in RFC 2253)] of the certificates in a PEM file."""
    with open(pem_file) as f:
        blocks = re.findall(r'-----BEGIN CERTIFICATE-----.*?-----END CERTIFICATE-----', f.read(), re.S)
    found = []
    for block in blocks:
        out = subprocess.run(['openssl', 'x509', '-noout', '-serial', '-subject', '-nameopt', 'RFC2253'],
                             input=block, capture_output=True, text=True).stdout
        serial = re.search(r'^serial=(\S+)', out, re.M)
        subject = re.search(r'^subject=(.*)$', out, re.M)
        if serial and subject:
            found.append((serial.group(1).upper(), subject.group(1).strip()))
    return found


def read_signature(exe):
    """None for an unsigned file, else {'signer', 'signing_time', 'timestamp', 'tsa'}; raises
    SignatureError when the signature or its timestamp does not verify."""
    with tempfile.TemporaryDirectory() as work:
        signature = os.path.join(work, 'signature.pem')
        extracted = subprocess.run(['osslsigncode', 'extract-signature', '-pem', '-in', exe, '-out', signature],
                                   capture_output=True, text=True)
        if extracted.returncode != 0:
            if not os.path.exists(exe):
                raise SignatureError(f'{exe} does not exist')
            return None
        chain = os.path.join(work, 'chain.pem')
        run(['openssl', 'pkcs7', '-in', signature, '-print_certs', '-out', chain], 'cannot read the signature')
        verify = ['osslsigncode', 'verify', '-CAfile', chain]
        offset = token_offset(run(['openssl', 'asn1parse', '-inform', 'PEM', '-in', signature],
                                  'cannot read the signature'))
        if offset is not None:
            token, tsa_chain = os.path.join(work, 'token.der'), os.path.join(work, 'tsa.pem')
            run(['openssl', 'asn1parse', '-inform', 'PEM', '-in', signature, '-strparse', str(offset),
                 '-noout', '-out', token], 'cannot read the timestamp')
            run(['openssl', 'pkcs7', '-inform', 'DER', '-in', token, '-print_certs', '-out', tsa_chain],
                'cannot read the timestamp')
            verify += ['-TSA-CAfile', tsa_chain]
        done = subprocess.run(verify + ['-in', exe], capture_output=True, text=True)
        facts = parse_verify_output(done.stdout)
        if done.returncode != 0 or not facts['verified']:
            raise SignatureError('the Authenticode signature does not verify: ' +
                                 (done.stdout + done.stderr).strip().splitlines()[-1])
        if offset is not None and not (facts['timestamp'] and facts['timestamp_verified']):
            raise SignatureError('the signature carries a timestamp that does not verify')
        subjects = dict(certificates(chain))
        signer = subjects.get((facts['signer_serial'] or '').upper())
        if not signer:
            raise SignatureError("cannot tell the signer's certificate")
        tsa = None
        if offset is not None:
            tsa_subjects = [s for _, s in certificates(tsa_chain)]
            tsa = tsa_subjects[0] if tsa_subjects else facts['tsa_issuer']
        return {'signer': signer, 'signing_time': facts['signing_time'], 'timestamp': facts['timestamp'],
                'tsa': tsa}


def main():
    if len(sys.argv) != 2 or sys.argv[1] in ('-h', '--help'):
        print(__doc__.strip())
        return 0 if len(sys.argv) == 2 else 2
    try:
        facts = read_signature(sys.argv[1])
    except SignatureError as e:
        print(f'authenticode: {e}', file=sys.stderr)
        return 1
    if facts is None:
        print('unsigned')
        return 0
    print(f'signer {facts["signer"]}')
    print(f'signing-time {facts["signing_time"] if facts["signing_time"] is not None else "none"}')
    if facts['timestamp'] is not None:
        print(f'timestamp {facts["timestamp"]}')
        print(f'tsa {facts["tsa"]}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
