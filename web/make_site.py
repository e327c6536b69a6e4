#!/usr/bin/env python3
"""Makes the deployable site of the browser build: one folder (build-web/site/) holding only what
the page needs (page, script, wasm, data, manifest, icons, service worker), each file beside
its pre-compressed forms (.gz always, .br when the brotli tool is installed).

The build's version is a hash of the content of every file the page loads; it names the service
worker's cache and is written into the page, so a new build replaces the cached one whole.

  make_site.py --build BUILD_DIR --source SOURCE_DIR --out SITE_DIR
"""
import argparse
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

# What the game itself loads, from the build folder.
BUILT = ["zultanks.js", "zultanks.wasm", "zultanks.data"]
# The installed app's icons (made by the icon baker), from the source tree's assets/ui.
ICONS = ["app_icon_192.png", "app_icon.png", "app_icon_maskable.png"]
# Files smaller than this gain nothing from compression.
COMPRESS_MIN = 256


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write_if_changed(path, data):
    if os.path.isfile(path) and read(path) == data:
        return False
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)
    return True


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", required=True)
    ap.add_argument("--source", required=True)
    ap.add_argument("--out", required=True)
    opt = ap.parse_args()
    web = os.path.join(opt.source, "web")

    files = {}
    for name in BUILT:
        files[name] = read(os.path.join(opt.build, name))
    for name in ICONS:
        path = os.path.join(opt.source, "assets", "ui", name)
        if not os.path.isfile(path):
            print("make_site: missing %s (make icons bakes it)" % path, file=sys.stderr)
            return 1
        files[name] = read(path)
    files["manifest.webmanifest"] = read(os.path.join(web, "manifest.webmanifest"))
    page = read(os.path.join(web, "index.html"))

    # The version covers the page's template and every file it loads, in a fixed order.
    h = hashlib.sha256()
    for name in sorted(files) + ["index.html"]:
        body = page if name == "index.html" else files[name]
        h.update(name.encode() + b"\0" + str(len(body)).encode() + b"\0" + body)
    build = h.hexdigest()[:16]

    marker = b'<meta name="zul-build" content="dev">'
    if marker not in page:
        print("make_site: the page has no build marker", file=sys.stderr)
        return 1
    files["index.html"] = page.replace(marker, b'<meta name="zul-build" content="' + build.encode() + b'">')
    cached = ["index.html"] + BUILT + ["manifest.webmanifest"] + ICONS
    sw = read(os.path.join(web, "sw.js")).decode()
    sw = sw.replace("@BUILD@", build).replace("@FILES@", json.dumps(cached))
    files["sw.js"] = sw.encode()

    os.makedirs(opt.out, exist_ok=True)
    brotli = shutil.which("brotli")
    wanted = set()
    for name, body in files.items():
        path = os.path.join(opt.out, name)
        wanted.add(name)
        changed = write_if_changed(path, body)
        if len(body) < COMPRESS_MIN or name.endswith(".png"):
            continue
        wanted.add(name + ".gz")
        if changed or not os.path.isfile(path + ".gz"):
            write_if_changed(path + ".gz", gzip.compress(body, compresslevel=9, mtime=0))
        if brotli:
            wanted.add(name + ".br")
            if changed or not os.path.isfile(path + ".br"):
                subprocess.run([brotli, "-f", "-q", "11", "-o", path + ".br", path], check=True)
    # Nothing else stays in the folder: it is deployed as it is.
    for name in os.listdir(opt.out):
        if name not in wanted:
            p = os.path.join(opt.out, name)
            if os.path.isdir(p):
                shutil.rmtree(p)
            else:
                os.remove(p)
    raw = sum(len(b) for b in files.values())
    gz = sum(os.path.getsize(os.path.join(opt.out, n + ".gz")) if n + ".gz" in wanted else len(b)
             for n, b in files.items())
    print("site %s: build %s, %d files, %.2f MB, %.2f MB gzip" % (opt.out, build, len(files), raw / 1e6, gz / 1e6))
    return 0


if __name__ == "__main__":
    sys.exit(main())
