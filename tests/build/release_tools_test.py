#!/usr/bin/env python3
"""Unit tests of the release tools' plain functions: reading osslsigncode's and openssl's output
(tools/authenticode.py), the SBOM's ids and namespace (tools/sbom.py), and comparing the SBOM's
payload files with the launcher's resources (tools/sbom_check.py).

usage: release_tools_test.py   (/usr/bin/python3, which has python3-pefile)
"""
import hashlib
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'tools'))
import authenticode  # noqa: E402
import payload_def  # noqa: E402
import sbom  # noqa: E402
import sbom_check  # noqa: E402

# osslsigncode 2.9's verify output of a timestamped signature, the lines the reader uses kept.
VERIFY_OUTPUT = """Signature Index: 0  (Primary Signature)

Message digest algorithm  : SHA256

Signer's certificate:
\t------------------
\tSigner #0:
\t\tSubject: /CN=Throwaway launcher test signer
\t\tIssuer : /CN=Throwaway launcher test signer
\t\tSerial : 2E5E14A981B74E763E5DA8CB0605F146B272A328

Authenticated attributes:
\tSigning time: Jan  2 16:10:29 2027 GMT
\tMicrosoft Individual Code Signing purpose

Countersignatures:
\tTimestamp time: Jan  2 16:10:30 2027 GMT
\tSigning time: Jan  2 16:10:29 2027 GMT
\tIssuer: /CN=Throwaway launcher test TSA
\tSerial: 7EF3F1C531D42A38457ADCFBF991087D2A59AE08

Timestamp Server Signature verification: {timestamp}
Signing certificate chain verified using:
\t------------------
\tSigner #0:
\t\tSubject: /CN=Throwaway launcher test signer
\t\tSerial : 2E5E14A981B74E763E5DA8CB0605F146B272A328

Signature verification: {signature}
"""


class SignatureOutput(unittest.TestCase):
    def test_a_timestamped_signature(self):
        facts = authenticode.parse_verify_output(VERIFY_OUTPUT.format(timestamp='ok', signature='ok'))
        self.assertEqual(facts, {'signer_serial': '2E5E14A981B74E763E5DA8CB0605F146B272A328',
                                 'signing_time': 1798906229, 'timestamp': 1798906230,
                                 'tsa_issuer': '/CN=Throwaway launcher test TSA',
                                 'timestamp_verified': True, 'verified': True})

    def test_failures_are_not_taken_for_success(self):
        facts = authenticode.parse_verify_output(VERIFY_OUTPUT.format(timestamp='failed', signature='failed'))
        self.assertFalse(facts['timestamp_verified'])
        self.assertFalse(facts['verified'])

    def test_no_timestamp(self):
        text = VERIFY_OUTPUT.format(timestamp='ok', signature='ok')
        text = text[:text.index('Countersignatures:')] + text[text.index('Signing certificate chain'):]
        facts = authenticode.parse_verify_output(text)
        self.assertIsNone(facts['timestamp'])
        self.assertIsNone(facts['tsa_issuer'])
        self.assertFalse(facts['timestamp_verified'])
        self.assertEqual(facts['signing_time'], 1798906229)

    def test_the_token_in_asn1parse_output(self):
        lines = ['  1545:d=7  hl=2 l=  10 prim: OBJECT            :1.3.6.1.4.1.311.3.3.1',
                 '  1557:d=7  hl=4 l=2466 cons: SET               ',
                 '  1561:d=8  hl=4 l=2462 cons: SEQUENCE          ',
                 '  1565:d=9  hl=2 l=   9 prim: OBJECT            :pkcs7-signedData']
        self.assertEqual(authenticode.token_offset('\n'.join(lines)), 1561)
        self.assertIsNone(authenticode.token_offset('\n'.join(lines[1:])))
        other = lines[0].replace('1.3.6.1.4.1.311.3.3.1', '1.3.6.1.4.1.311.3.3.10')
        self.assertIsNone(authenticode.token_offset('\n'.join([other] + lines[1:])))


def payload_file(resource_id, folder, name):
    return payload_def.PayloadFile(1, resource_id, folder, 200 + resource_id, name)


def digests(data):
    return {'SHA1': hashlib.sha1(data).hexdigest(), 'SHA256': hashlib.sha256(data).hexdigest()}


LAUNCHER = {'file_name': 'PQVirtualPortDriverSetup.exe', 'version': '8.7.0.0',
            'strings': {'CompanyName': 'Vantrel', 'FileDescription': 'Installer'}, 'digest': digests(b'exe')}


def document(files, created=1700000000):
    return sbom.document(LAUNCHER, [(f, digests(data), len(data)) for f, data in files],
                         [('BUILD_TOOL_OF', 'cmake', '3.25.1-1', 'amd64', 'the build system')],
                         'commit abc, a clean checkout', created, [])


class Document(unittest.TestCase):
    files = [(payload_file(104, '', 'setup.exe'), b'setup'),
             (payload_file(110, 'pqusb\\PQUSB710', 'DPInst.exe'), b'dpinst')]

    def test_ids_and_paths(self):
        doc = document(self.files)
        self.assertEqual([f['SPDXID'] for f in doc['files']],
                         ['SPDXRef-File-setup.exe', 'SPDXRef-File-pqusb-PQUSB710-DPInst.exe'])
        self.assertEqual(doc['files'][1]['fileName'], './pqusb/PQUSB710/DPInst.exe')
        self.assertEqual(doc['files'][1]['comment'], 'RT_RCDATA resource 110 of the launcher, 6 bytes, '
                                                     'written as pqusb\\PQUSB710\\DPInst.exe in the work folder')

    def test_two_paths_that_give_one_id_are_refused(self):
        with self.assertRaisesRegex(ValueError, 'SPDXRef-File-a-b'):
            document([(payload_file(1, '', 'a b'), b'1'), (payload_file(2, '', 'a_b'), b'2')])

    def test_the_namespace_follows_the_content_and_nothing_else(self):
        first, again = document(self.files), document(self.files)
        self.assertEqual(sbom.serialize(first), sbom.serialize(again))
        changed = document([self.files[0], (self.files[1][0], b'dpinst!')])
        later = document(self.files, created=1700000001)
        self.assertEqual(len({d['documentNamespace'] for d in (first, changed, later)}), 3)
        self.assertTrue(first['documentNamespace'].startswith(sbom.NAMESPACE_BASE + 'PQVirtualPortDriverSetup.exe-8.7.0.0-'))


class Resources(unittest.TestCase):
    listed = [('./setup.exe', 104, 5, hashlib.sha256(b'setup').hexdigest()),
              ('./a.txt', 105, 0, hashlib.sha256(b'').hexdigest())]

    def test_cases(self):
        # resources | the difference named (None: none)
        cases = [
            ({104: b'setup', 105: b''}, None),
            ({104: b'setuq', 105: b''}, "payload file ./setup.exe: the launcher's resource 104 has SHA-256 "),
            ({105: b''}, 'payload file ./setup.exe: the launcher has no raw-data resource 104'),
            ({104: b'setup', 105: b'', 99: b'x'}, 'the launcher carries raw-data resource 99, which the SBOM does not list'),
        ]
        for resources, named in cases:
            difference = sbom_check.compare_resources(self.listed, resources)
            if named is None:
                self.assertIsNone(difference)
            else:
                self.assertIsNotNone(difference, resources)
                self.assertTrue(difference.startswith(named), difference)

    def test_a_size_that_differs(self):
        listed = [('./setup.exe', 104, 6, hashlib.sha256(b'setup').hexdigest())]
        self.assertEqual(sbom_check.compare_resources(listed, {104: b'setup'}),
                         "payload file ./setup.exe: the launcher's resource 104 has 5 bytes, the SBOM says 6")


if __name__ == '__main__':
    if len(sys.argv) > 1 and sys.argv[1] in ('-h', '--help'):
        print(__doc__.strip())
        sys.exit(0)
    unittest.main(verbosity=1)
