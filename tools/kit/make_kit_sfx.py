#!/usr/bin/env python3
"""Synthesises the kit's four interface sounds (click, error, open, confirm) as Ogg Vorbis.

Each sound is a few short tones with exponential envelopes, written as a mono 16-bit WAV to
a temporary folder and encoded with oggenc at a fixed stream serial, so a re-run gives the
same bytes.

usage: make_kit_sfx.py [OUT_DIR]   (default: addons/vemo_core/sfx next to this repository)
"""
import math
import os
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
PEAK = 0.8


def tone(freq_start, freq_end, sec, decay, shape="sine", attack=0.003):
    """A tone gliding from freq_start to freq_end with a fast attack and exponential decay."""
    n = int(sec * RATE)
    out = [0.0] * n
    phase = 0.0
    for i in range(n):
        t = i / RATE
        f = freq_start + (freq_end - freq_start) * (i / max(1, n - 1))
        phase += 2.0 * math.pi * f / RATE
        if shape == "sine":
            v = math.sin(phase)
        elif shape == "soft_square":
            v = math.tanh(3.0 * math.sin(phase))
        else:  # "tri"
            v = 2.0 / math.pi * math.asin(math.sin(phase))
        env = min(1.0, t / attack) * math.exp(-t / decay)
        # last 10 ms fade so no sound ends on a click
        tail = min(1.0, (n - i) / (0.01 * RATE))
        out[i] = v * env * tail
    return out


def place(dst, src, at_sec, gain=1.0):
    start = int(at_sec * RATE)
    if start + len(src) > len(dst):
        dst.extend([0.0] * (start + len(src) - len(dst)))
    for i, v in enumerate(src):
        dst[start + i] += v * gain


def normalise(s):
    peak = max(1e-9, max(abs(v) for v in s))
    return [v * PEAK / peak for v in s]


def make_click():
    s = []
    place(s, tone(1800, 1200, 0.05, 0.012), 0.0)
    place(s, tone(3600, 2400, 0.03, 0.006), 0.0, 0.3)
    return s


def make_error():
    s = []
    place(s, tone(220, 200, 0.14, 0.08, "soft_square"), 0.0, 0.6)
    place(s, tone(180, 160, 0.20, 0.10, "soft_square"), 0.12, 0.6)
    return s


def make_open():
    s = []
    place(s, tone(500, 900, 0.16, 0.09, "tri"), 0.0)
    place(s, tone(1000, 1800, 0.12, 0.05), 0.02, 0.25)
    return s


def make_confirm():
    s = []
    place(s, tone(660, 660, 0.16, 0.08), 0.0)
    place(s, tone(990, 990, 0.28, 0.12), 0.08)
    place(s, tone(1320, 1320, 0.22, 0.08), 0.08, 0.3)
    return s


SOUNDS = {"click": make_click, "error": make_error, "open": make_open, "confirm": make_confirm}


def write_wav(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, v)) * 32767)) for v in samples))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "addons", "vemo_core", "sfx")
    os.makedirs(out_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for serial, (name, make) in enumerate(SOUNDS.items(), start=7100):
            wav = os.path.join(tmp, name + ".wav")
            write_wav(wav, normalise(make()))
            out = os.path.join(out_dir, name + ".ogg")
            subprocess.run(["oggenc", "-Q", "-q", "4", "-s", str(serial), "-o", out, wav], check=True)
            print(f"wrote {out}")


if __name__ == "__main__":
    main()
