#!/usr/bin/env python3
"""Serves the deployable site (build-web/site/) on this machine only, as a web server would:
each file's pre-compressed form (.br, else .gz) when the browser accepts it, with its
Content-Encoding, and the right types for wasm, data and the manifest. Only that folder is
served, and only files in it (no listings, nothing outside it).

  serve.py [--dir build-web/site] [--port 8017]
"""
import argparse
import functools
import http.server
import os
import sys

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".webmanifest": "application/manifest+json",
    ".png": "image/png",
}


class SiteHandler(http.server.BaseHTTPRequestHandler):
    def __init__(self, *args, directory, cache="no-cache", **kwargs):
        self.directory = os.path.realpath(directory)
        self.cache = cache
        super().__init__(*args, **kwargs)

    def log_message(self, *args):
        pass

    def _file(self):
        path = self.path.split("?", 1)[0].split("#", 1)[0]
        name = path.lstrip("/") or "index.html"
        # One plain file name of the folder: nothing with a folder part, no hidden files, and
        # never a compressed copy asked for by its own name.
        if "/" in name or "\\" in name or name.startswith(".") or name.endswith((".gz", ".br")):
            return None
        full = os.path.join(self.directory, name)
        return full if os.path.isfile(full) else None

    def do_HEAD(self):
        self._answer(head=True)

    def do_GET(self):
        self._answer(head=False)

    def _answer(self, head):
        full = self._file()
        if not full:
            self.send_error(404)
            return
        accept = self.headers.get("Accept-Encoding", "")
        accepted = {part.split(";")[0].strip() for part in accept.split(",")}
        body_path, encoding = full, None
        for enc, ext in (("br", ".br"), ("gzip", ".gz")):
            if enc in accepted and os.path.isfile(full + ext):
                body_path, encoding = full + ext, enc
                break
        with open(body_path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(full)[1], "application/octet-stream"))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", self.cache)
        self.end_headers()
        if not head:
            self.wfile.write(body)


def make_server(directory, port=0, cache="no-cache"):
    handler = functools.partial(SiteHandler, directory=directory, cache=cache)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default="build-web/site")
    ap.add_argument("--port", type=int, default=8017)
    opt = ap.parse_args()
    if not os.path.isfile(os.path.join(opt.dir, "index.html")):
        print("no site in %s (run make web)" % opt.dir, file=sys.stderr)
        return 1
    server = make_server(opt.dir, opt.port)
    print("serving %s on http://127.0.0.1:%d/" % (opt.dir, server.server_address[1]), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
