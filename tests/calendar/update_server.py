#!/usr/bin/env python3
"""Loopback HTTP server for the download tests.

update_server.py DIR          serves DIR on 127.0.0.1 at a free port and prints the port.
update_server.py --container SRC DST [SIZE]
                              writes SRC as a compressed container (magic, 0x1A, LE32 size,
                              zlib stream); SIZE overrides the stated size.

Files whose names begin with these words behave badly: error (404 page), redirect (302),
truncated (body shorter than its length), slow (stops sending), huge (2 MiB). "echo" answers
with the request head it received.
"""
import http.server
import os
import struct
import sys
import time
import zlib


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def send_body(self, code, body, length=None, extra=()):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        name = os.path.basename(self.path.split("?")[0])
        if name.startswith("echo"):
            self.send_body(200, (self.requestline + "\r\n" + str(self.headers)).encode("latin-1"))
        elif name.startswith("error"):
            self.send_body(404, b"<html><body>Not Found</body></html>")
        elif name.startswith("redirect"):
            self.send_body(302, b"", extra=[("Location", "/elsewhere.tbl")])
        elif name.startswith("truncated"):
            self.send_body(200, b"[HolidayName]\r\n1,x\r\n", length=1000)
        elif name.startswith("slow"):
            self.send_body(200, b"[HolidayName]\r\n", length=1000)
            time.sleep(5)
        elif name.startswith("huge"):
            self.send_body(200, b"x" * (2 * 1024 * 1024))
        else:
            super().do_GET()


def container(src, dst, size=None):
    data = open(src, "rb").read()
    with open(dst, "wb") as f:
        f.write(b"ZLIBCompress\x1a" + struct.pack("<I", len(data) if size is None else size))
        f.write(zlib.compress(data))


def main():
    if sys.argv[1] == "--container":
        container(sys.argv[2], sys.argv[3], int(sys.argv[4]) if len(sys.argv) > 4 else None)
        return
    directory = sys.argv[1]
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), lambda *a: Handler(*a, directory=directory))
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
