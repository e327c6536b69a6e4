#!/usr/bin/env python3
"""Checks every generated file listed in manifest.txt.

Models go to the assimp-based checker (its path is the first argument); sounds are decoded
with oggdec and must be 0.1 to 3 s long with a peak between -12 dBFS and just under full
scale (no clipping); images must be PNGs of the right size with an alpha channel that holds
both clear and solid pixels. Prints one line per file and a final count; exits non-zero on
any failure.

usage: check_outputs.py CHECK_MODELS_BINARY [ROOT]
"""
import os
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

SOUND_MIN_SEC, SOUND_MAX_SEC = 0.1, 3.0
PEAK_MIN, PEAK_MAX = 0.25, 0.99


def read_png_rgba(path):
    """Decodes an 8-bit, non-interlaced RGBA PNG: (width, height, rows of bytes)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, w, h = 8, b"", 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype != 6 or interlace != 0:
                raise ValueError(f"not 8-bit RGBA (depth {depth}, colour type {ctype})")
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(idat)
    stride = w * 4
    rows, prev = [], bytearray(stride)
    for y in range(h):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 255
            elif ftype == 2:
                line[i] = (line[i] + b) & 255
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, rows


def check_image(path, size, white_symbol):
    w, h, rows = read_png_rgba(path)
    if (w, h) != (size, size):
        return f"size {w}x{h}, expected {size}x{size}"
    alphas = [row[i] for row in rows for i in range(3, len(row), 4)]
    clear = sum(1 for a in alphas if a == 0)
    solid = sum(1 for a in alphas if a == 255)
    if clear == 0:
        return "no transparent pixels"
    if solid == 0:
        return "no opaque pixels"
    if white_symbol:
        whites = sum(1 for row in rows for i in range(0, len(row), 4)
                     if row[i + 3] == 255 and min(row[i], row[i + 1], row[i + 2]) > 240)
        darks = sum(1 for row in rows for i in range(0, len(row), 4)
                    if 0 < row[i + 3] < 255 and max(row[i], row[i + 1], row[i + 2]) < 80)
        if whites < 300:
            return "too little white shape"
        if darks == 0:
            return "no soft dark edge"
    return None


def check_sound(path):
    """Returns (problem or None, a short description of the sound)."""
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "s.wav")
        res = subprocess.run(["oggdec", "-Q", "-o", wav, path], capture_output=True)
        if res.returncode != 0:
            return "does not decode", ""
        with wave.open(wav, "rb") as w:
            n, rate, width, ch = w.getnframes(), w.getframerate(), w.getsampwidth(), w.getnchannels()
            frames = w.readframes(n)
    if width != 2:
        return "unexpected sample width", ""
    samples = struct.unpack(f"<{len(frames) // 2}h", frames)
    sec = n / rate
    peak = max(abs(s) for s in samples) / 32768.0 if samples else 0.0
    detail = f"{sec:.2f} s, peak {peak:.2f}"
    if not SOUND_MIN_SEC <= sec <= SOUND_MAX_SEC:
        return f"length {sec:.2f} s out of range", detail
    if not PEAK_MIN <= peak <= PEAK_MAX:
        return f"peak {peak:.3f} out of range", detail
    return None, detail


def main():
    if len(sys.argv) < 2:
        print("usage: check_outputs.py CHECK_MODELS_BINARY [ROOT]", file=sys.stderr)
        return 2
    checker = sys.argv[1]
    root = sys.argv[2] if len(sys.argv) > 2 else os.getcwd()
    manifest = os.path.join(os.path.dirname(os.path.abspath(__file__)), "manifest.txt")
    entries = []
    with open(manifest, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                kind, rel = line.split()
                entries.append((kind, rel))
    good, bad = 0, 0
    for kind, rel in entries:
        path = os.path.join(root, rel)
        detail = ""
        if not os.path.isfile(path):
            problem = "missing"
        elif kind in ("tank", "prop", "icon"):
            res = subprocess.run([checker, kind, path], capture_output=True, text=True)
            problem = None if res.returncode == 0 else res.stdout.strip().replace(path + ": ", "")
            detail = res.stdout.split(path, 1)[-1].strip() if res.returncode == 0 else ""
        elif kind == "sound":
            problem, detail = check_sound(path)
        elif kind == "symbol":
            problem = check_image(path, 128, True)
        elif kind == "badge":
            problem = check_image(path, 512, False)
        else:
            problem = f"unknown kind {kind}"
        if problem:
            bad += 1
            print(f"FAIL {kind:6} {rel}: {problem}")
        else:
            good += 1
            print(f"ok   {kind:6} {rel}  {detail}".rstrip())
    print(f"checked {good + bad} files: {good} good, {bad} failed")
    return 0 if bad == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
