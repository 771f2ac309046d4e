#!/usr/bin/env python3
"""A time-stamping authority on the loopback address for the signing tests: answers each RFC 3161
request (an HTTP POST) with `openssl ts -reply` under the given configuration, on a free port it
writes to PORT_FILE once it listens. It stops by itself after LIFETIME seconds, so a test that dies
leaves nothing running; each request is logged to LOG_FILE, so a test can tell that it was asked.

usage: loopback_tsa.py OPENSSL_TS_CONFIG PORT_FILE LOG_FILE LIFETIME
"""
import http.server
import os
import subprocess
import sys
import tempfile
import time


def main():
    if len(sys.argv) != 5 or sys.argv[1] in ('-h', '--help'):
        print(__doc__.strip())
        return 0 if len(sys.argv) == 2 else 2
    config, port_file, log_file, lifetime = sys.argv[1], sys.argv[2], sys.argv[3], float(sys.argv[4])

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers.get('Content-Length', 0)))
            with tempfile.TemporaryDirectory() as work:
                request, reply = os.path.join(work, 'request.tsq'), os.path.join(work, 'reply.tsr')
                with open(request, 'wb') as f:
                    f.write(query)
                made = subprocess.run(['openssl', 'ts', '-reply', '-config', config, '-queryfile', request,
                                       '-out', reply], capture_output=True, text=True)
                with open(log_file, 'a') as log:
                    log.write(f'request of {len(query)} bytes: openssl ts -reply ended with {made.returncode}'
                              f' {made.stderr.strip()}\n')
                if made.returncode != 0:
                    self.send_error(500)
                    return
                with open(reply, 'rb') as f:
                    body = f.read()
            self.send_response(200)
            self.send_header('Content-Type', 'application/timestamp-reply')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(('127.0.0.1', 0), Handler)
    server.timeout = 0.5
    with open(port_file + '.partial', 'w') as f:
        f.write(str(server.server_address[1]))
    os.rename(port_file + '.partial', port_file)
    deadline = time.monotonic() + lifetime
    while time.monotonic() < deadline:
        server.handle_request()
    return 0


if __name__ == '__main__':
    sys.exit(main())
