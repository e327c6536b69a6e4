#!/usr/bin/env python3
"""Synthesises the game's sound effects and writes them as Ogg Vorbis files.

Every sound is built from sines, soft square/saw tones and seeded noise with simple
envelopes and one-pole filters (standard library only), normalised to a fixed peak,
written as a 16-bit WAV to a temporary folder and encoded with oggenc at a fixed
stream serial so that re-running produces the same bytes.

usage: make_sfx.py OUT_DIR
"""
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
PEAK = 0.85          # target peak after normalising (about -1.4 dBFS)
FADE_OUT_SEC = 0.02  # every sound ends on a short linear fade so there is no click


def silence(sec):
    return [0.0] * int(sec * RATE)


def mix_into(dst, src, at_sec=0.0, gain=1.0):
    """Adds src into dst starting at at_sec, growing dst when needed."""
    start = int(at_sec * RATE)
    end = start + len(src)
    if end > len(dst):
        dst.extend([0.0] * (end - len(dst)))
    for i, v in enumerate(src):
        dst[start + i] += v * gain


def env_exp(n, decay_sec, attack_sec=0.002):
    """Fast linear attack, then an exponential decay with the given time constant."""
    att = max(1, int(attack_sec * RATE))
    out = []
    for i in range(n):
        a = min(1.0, i / att)
        out.append(a * math.exp(-(i / RATE) / decay_sec))
    return out


def env_adsr(n, attack, decay, sustain, release):
    """Attack/decay/sustain/release envelope over n samples (release at the end)."""
    out = []
    rel_start = n - int(release * RATE)
    for i in range(n):
        t = i / RATE
        if t < attack:
            a = t / attack
        elif t < attack + decay:
            a = 1.0 - (1.0 - sustain) * (t - attack) / decay
        else:
            a = sustain
        if i >= rel_start:
            a *= max(0.0, (n - i) / max(1, n - rel_start))
        out.append(a)
    return out


def tone(freq_fn, sec, shape="sine", phase=0.0):
    """Oscillator whose frequency may change over time: freq_fn(t) -> Hz."""
    n = int(sec * RATE)
    out = []
    ph = phase
    for i in range(n):
        f = freq_fn(i / RATE)
        ph += f / RATE
        x = ph - math.floor(ph)
        if shape == "sine":
            v = math.sin(2 * math.pi * x)
        elif shape == "tri":
            v = 4 * abs(x - 0.5) - 1
        elif shape == "square":
            # rounded square: a few odd harmonics only, so it is not harsh
            s = 2 * math.pi * x
            v = (math.sin(s) + math.sin(3 * s) / 3 + math.sin(5 * s) / 5) * 0.8
        else:  # soft saw: first five harmonics
            s = 2 * math.pi * x
            v = sum(math.sin(k * s) / k for k in range(1, 6)) * 0.6
        out.append(v)
    return out


def noise(sec, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(int(sec * RATE))]


def lowpass(sig, cutoff_fn):
    """One-pole low-pass whose cut-off may change over time: cutoff_fn(t) -> Hz."""
    out = []
    y = 0.0
    for i, x in enumerate(sig):
        fc = cutoff_fn(i / RATE)
        a = 1.0 - math.exp(-2 * math.pi * fc / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def highpass(sig, cutoff):
    lp = lowpass(sig, lambda t: cutoff)
    return [x - l for x, l in zip(sig, lp)]


def bandpass(sig, lo, hi_fn):
    return highpass(lowpass(sig, hi_fn), lo)


def apply(sig, env):
    return [s * e for s, e in zip(sig, env)]


def note(freq, sec, shape, decay, gain=1.0, attack=0.004):
    sig = tone(lambda t: freq, sec, shape)
    return [v * gain for v in apply(sig, env_exp(len(sig), decay, attack))]


def bell(freq, sec, decay):
    """Inharmonic partials of a small bell or anvil."""
    out = silence(sec)
    for ratio, g, d in ((1.0, 1.0, 1.0), (2.76, 0.5, 0.6), (5.4, 0.25, 0.35), (8.93, 0.12, 0.2)):
        mix_into(out, note(freq * ratio, sec, "sine", decay * d), 0.0, g)
    return out


def finish(sig):
    """Removes DC, normalises to PEAK and fades the last samples out."""
    if not sig:
        return sig
    mean = sum(sig) / len(sig)
    sig = [v - mean for v in sig]
    peak = max(abs(v) for v in sig) or 1.0
    sig = [v * PEAK / peak for v in sig]
    fade = min(len(sig), int(FADE_OUT_SEC * RATE))
    for i in range(fade):
        sig[len(sig) - fade + i] *= 1.0 - (i + 1) / fade
    return sig


# ---- the sounds -------------------------------------------------------------

def s_boom(rng):
    sec = 1.1
    body = tone(lambda t: 30 + 70 * math.exp(-t * 9), sec, "sine")
    body = apply(body, env_exp(len(body), 0.35, 0.003))
    rumble = lowpass(noise(sec, rng), lambda t: 120 + 1800 * math.exp(-t * 7))
    rumble = apply(rumble, env_exp(len(rumble), 0.28, 0.002))
    crack = highpass(noise(0.06, rng), 900)
    crack = apply(crack, env_exp(len(crack), 0.015, 0.0005))
    out = silence(sec)
    mix_into(out, body, 0.0, 1.0)
    mix_into(out, rumble, 0.0, 2.2)
    mix_into(out, crack, 0.0, 0.5)
    return out


def s_cannon(rng):
    sec = 0.6
    thump = tone(lambda t: 55 + 110 * math.exp(-t * 25), sec, "sine")
    thump = apply(thump, env_exp(len(thump), 0.12, 0.001))
    blast = lowpass(noise(sec, rng), lambda t: 300 + 4000 * math.exp(-t * 18))
    blast = apply(blast, env_exp(len(blast), 0.09, 0.0008))
    out = silence(sec)
    mix_into(out, thump, 0.0, 1.0)
    mix_into(out, blast, 0.0, 1.8)
    return out


def s_coin(rng):
    out = silence(0.45)
    mix_into(out, note(987.8, 0.12, "square", 0.05, 0.6), 0.0)
    mix_into(out, note(1318.5, 0.38, "square", 0.12, 0.6), 0.07)
    mix_into(out, note(2637.0, 0.3, "sine", 0.06, 0.15), 0.07)
    return out


def s_crit(rng):
    sec = 0.6
    out = silence(sec)
    hit = lowpass(noise(0.25, rng), lambda t: 600 + 5000 * math.exp(-t * 30))
    mix_into(out, apply(hit, env_exp(len(hit), 0.05, 0.0005)), 0.0, 1.4)
    body = tone(lambda t: 70 + 160 * math.exp(-t * 30), 0.3, "sine")
    mix_into(out, apply(body, env_exp(len(body), 0.08, 0.001)), 0.0, 0.9)
    # bright metallic ring on top marks the critical hit
    ring = bell(1480, 0.55, 0.18)
    mix_into(out, ring, 0.01, 0.45)
    return out


def s_drive(rng):
    sec = 0.9
    base = tone(lambda t: 48 + 6 * math.sin(2 * math.pi * 3 * t), sec, "saw")
    wob = [0.65 + 0.35 * math.sin(2 * math.pi * 14 * i / RATE) for i in range(len(base))]
    eng = lowpass(apply(base, wob), lambda t: 420)
    clank = bandpass(noise(sec, rng), 250, lambda t: 1200)
    treads = [0.4 + 0.6 * max(0.0, math.sin(2 * math.pi * 9 * i / RATE)) ** 6 for i in range(len(clank))]
    out = silence(sec)
    mix_into(out, eng, 0.0, 1.0)
    mix_into(out, apply(clank, treads), 0.0, 0.35)
    return apply(out, env_adsr(len(out), 0.08, 0.1, 0.9, 0.25))


def s_equip(rng):
    out = silence(0.4)
    for at, g in ((0.0, 1.0), (0.09, 0.8)):
        click = bandpass(noise(0.05, rng), 800, lambda t: 5000)
        mix_into(out, apply(click, env_exp(len(click), 0.008, 0.0005)), at, g)
    mix_into(out, note(1760, 0.3, "sine", 0.07, 0.25), 0.09)
    mix_into(out, note(440, 0.12, "tri", 0.04, 0.5), 0.0)
    return out


def s_forge(rng):
    sec = 0.9
    out = silence(sec)
    mix_into(out, bell(620, sec, 0.3), 0.0, 0.8)
    strike = bandpass(noise(0.06, rng), 1000, lambda t: 6000)
    mix_into(out, apply(strike, env_exp(len(strike), 0.01, 0.0005)), 0.0, 0.8)
    # a second, softer strike
    mix_into(out, bell(620, 0.5, 0.2), 0.22, 0.35)
    hiss = bandpass(noise(0.5, rng), 2000, lambda t: 7000)
    mix_into(out, apply(hiss, env_adsr(len(hiss), 0.05, 0.1, 0.5, 0.3)), 0.25, 0.12)
    return out


def s_hit(rng):
    sec = 0.3
    out = silence(sec)
    body = tone(lambda t: 60 + 120 * math.exp(-t * 35), sec, "sine")
    mix_into(out, apply(body, env_exp(len(body), 0.07, 0.001)), 0.0, 1.0)
    thud = lowpass(noise(sec, rng), lambda t: 300 + 2500 * math.exp(-t * 40))
    mix_into(out, apply(thud, env_exp(len(thud), 0.05, 0.0005)), 0.0, 1.5)
    return out


def s_levelup(rng):
    out = silence(1.0)
    notes = (523.25, 659.25, 783.99, 1046.5)
    for k, f in enumerate(notes):
        last = k == len(notes) - 1
        mix_into(out, note(f, 0.6 if last else 0.25, "square", 0.25 if last else 0.09, 0.5), k * 0.09)
        mix_into(out, note(f * 2, 0.4, "sine", 0.1, 0.12), k * 0.09)
    return out


def s_lose(rng):
    out = silence(1.3)
    for k, f in enumerate((392.0, 311.13, 261.63)):
        last = k == 2
        sig = tone(lambda t, f=f: f * (1.0 - (0.03 * t if last else 0.0)), 0.7 if last else 0.32, "tri")
        env = env_adsr(len(sig), 0.02, 0.1, 0.7, 0.35 if last else 0.1)
        mix_into(out, lowpass(apply(sig, env), lambda t: 1800), k * 0.28)
    return out


def s_miss(rng):
    sec = 0.4
    sig = noise(sec, rng)
    # a band of noise that sweeps down: a shell whistling past
    sig = bandpass(sig, 400, lambda t: 4500 * math.exp(-t * 5) + 600)
    env = [math.sin(math.pi * min(1.0, i / (sec * RATE))) ** 2 for i in range(len(sig))]
    return apply(sig, env)


def s_rare(rng):
    out = silence(1.3)
    notes = (783.99, 987.77, 1174.66, 1567.98, 1975.53)
    for k, f in enumerate(notes):
        mix_into(out, bell(f, 0.8, 0.35), k * 0.07, 0.5)
    pad = tone(lambda t: 783.99, 1.1, "tri")
    trem = [0.6 + 0.4 * math.sin(2 * math.pi * 7 * i / RATE) for i in range(len(pad))]
    pad = apply(apply(pad, trem), env_adsr(len(pad), 0.15, 0.2, 0.6, 0.6))
    mix_into(out, lowpass(pad, lambda t: 2500), 0.0, 0.25)
    return out


def s_sell(rng):
    out = silence(0.55)
    mix_into(out, note(1567.98, 0.15, "square", 0.05, 0.45), 0.0)
    mix_into(out, note(2093.0, 0.4, "square", 0.1, 0.45), 0.08)
    for k in range(4):
        tick = bandpass(noise(0.03, rng), 2500, lambda t: 9000)
        mix_into(out, apply(tick, env_exp(len(tick), 0.006, 0.0005)), 0.16 + 0.05 * k + rng.uniform(0, 0.02), 0.35)
    return out


def s_win(rng):
    out = silence(1.5)
    seq = ((523.25, 0.0, 0.14), (659.25, 0.12, 0.14), (783.99, 0.24, 0.14), (1046.5, 0.38, 0.9))
    for f, at, dur in seq:
        sig = tone(lambda t, f=f: f * (1 + 0.004 * math.sin(2 * math.pi * 5 * t)), dur, "saw")
        env = env_adsr(len(sig), 0.015, 0.08, 0.75, min(0.4, dur * 0.6))
        mix_into(out, lowpass(apply(sig, env), lambda t: 2600), at, 0.8)
    for f in (523.25, 659.25, 783.99):
        sig = tone(lambda t, f=f: f, 0.85, "tri")
        mix_into(out, apply(sig, env_adsr(len(sig), 0.03, 0.1, 0.6, 0.45)), 0.38, 0.18)
    return out


SOUNDS = {
    "boom": s_boom, "cannon": s_cannon, "coin": s_coin, "crit": s_crit, "drive": s_drive,
    "equip": s_equip, "forge": s_forge, "hit": s_hit, "levelup": s_levelup, "lose": s_lose,
    "miss": s_miss, "rare": s_rare, "sell": s_sell, "win": s_win,
}


def write_wav(path, sig):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, v)) * 32767))) for v in sig))


def main():
    if len(sys.argv) != 2:
        print("usage: make_sfx.py OUT_DIR", file=sys.stderr)
        return 2
    out_dir = sys.argv[1]
    os.makedirs(out_dir, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="zul_sfx_")
    try:
        for k, (name, fn) in enumerate(SOUNDS.items()):
            rng = random.Random(1000 + k)
            sig = finish(fn(rng))
            wav = os.path.join(tmp, name + ".wav")
            write_wav(wav, sig)
            dst = os.path.join(out_dir, name + ".ogg")
            # fixed serial number and no encoder-date comment: identical output on every run
            subprocess.run(["oggenc", "-Q", "-q", "4", "--serial", str(101 + k), "-o", dst, wav], check=True)
            print(f"sound  {dst}  {len(sig) / RATE:.2f} s")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
