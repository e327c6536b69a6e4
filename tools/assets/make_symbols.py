#!/usr/bin/env python3
"""Draws the interface symbols and the studio badge as SVG and renders them to PNG.

Symbols are white shapes on a transparent 128 x 128 canvas with a soft dark edge (a
blurred, widened copy of the shape's alpha drawn underneath), so they read on light and
dark buttons alike. The badge is a 512 x 512 round emblem. Shapes are plain paths (no
text and no fonts), so the output does not depend on the machine's installed fonts.

usage: make_symbols.py UI_DIR BADGE_PATH
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile

SIZE = 128


def poly(points):
    return "M" + " L".join(f"{x:.2f},{y:.2f}" for x, y in points) + " Z"


def star_points(cx, cy, r_out, r_in, n=5, rot=-90.0):
    pts = []
    for k in range(n * 2):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(rot + k * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def gear_path(cx, cy, r_out, r_root, teeth):
    """Outline of a gear: flat-topped teeth around a root circle."""
    pts = []
    step = 2 * math.pi / teeth
    for k in range(teeth):
        a0 = k * step
        for frac, r in ((0.0, r_root), (0.12, r_out), (0.38, r_out), (0.5, r_root), (1.0, r_root)):
            if frac == 1.0:
                continue
            a = a0 + frac * step
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return poly(pts)


def cut(name, shape, holes):
    """A white shape with holes punched through it by a mask."""
    return (f'<mask id="{name}" maskUnits="userSpaceOnUse" x="0" y="0" width="{SIZE}" height="{SIZE}">'
            f'<rect width="{SIZE}" height="{SIZE}" fill="white"/>{holes}</mask>'
            f'<g mask="url(#{name})">{shape}</g>')


W = 'fill="#ffffff"'
STROKE = 'fill="none" stroke="#ffffff" stroke-linecap="round" stroke-linejoin="round"'

SYMBOLS = {
    "pause": f'<rect x="34" y="26" width="22" height="76" rx="7" {W}/>'
             f'<rect x="72" y="26" width="22" height="76" rx="7" {W}/>',
    "gear": cut("g", f'<path d="{gear_path(64, 64, 50, 38, 8)}" {W}/>',
                '<circle cx="64" cy="64" r="15" fill="black"/>'),
    "home": cut("h", f'<path d="M64,18 L112,60 L100,60 L100,108 L28,108 L28,60 L16,60 Z" {W} '
                     f'stroke="#ffffff" stroke-width="6" stroke-linejoin="round"/>',
                '<rect x="54" y="78" width="20" height="30" rx="3" fill="black"/>'),
    "locked": f'<path d="M42,58 L42,44 A22,22 0 0 1 86,44 L86,58" {STROKE} stroke-width="13"/>'
              + cut("l", f'<rect x="26" y="56" width="76" height="56" rx="10" {W}/>',
                    '<circle cx="64" cy="78" r="8" fill="black"/>'
                    '<rect x="60" y="80" width="8" height="18" rx="3" fill="black"/>'),
    "trophy": f'<path d="M38,20 L90,20 L90,50 A26,26 0 0 1 38,50 Z" {W}/>'
              f'<path d="M40,30 L24,30 A14,16 0 0 0 46,66" {STROKE} stroke-width="8"/>'
              f'<path d="M88,30 L104,30 A14,16 0 0 1 82,66" {STROKE} stroke-width="8"/>'
              f'<rect x="57" y="70" width="14" height="18" {W}/>'
              f'<rect x="38" y="88" width="52" height="10" rx="3" {W}/>'
              f'<rect x="30" y="98" width="68" height="12" rx="4" {W}/>',
    "target": f'<circle cx="64" cy="64" r="40" {STROKE} stroke-width="10"/>'
              f'<circle cx="64" cy="64" r="20" {STROKE} stroke-width="10"/>'
              f'<circle cx="64" cy="64" r="6" {W}/>'
              f'<path d="M64,10 L64,26 M64,102 L64,118 M10,64 L26,64 M102,64 L118,64" {STROKE} stroke-width="9"/>',
    "wrench": '<g transform="rotate(45 64 64)">'
              + cut("w", f'<rect x="55" y="46" width="18" height="70" rx="9" {W}/>'
                         f'<circle cx="64" cy="34" r="24" {W}/>',
                    '<rect x="55" y="4" width="18" height="32" rx="3" fill="black"/>')
              + '</g>',
    "medal1": f'<path d="M38,12 L58,12 L72,52 L52,52 Z" {W}/>'
              f'<path d="M90,12 L70,12 L56,52 L76,52 Z" {W} opacity="0.85"/>'
              + cut("m", f'<circle cx="64" cy="80" r="34" {W}/>',
                    '<path d="M58,66 L68,62 L68,98 L60,98 L60,72 L56,73 Z" fill="black"/>'
                    '<circle cx="64" cy="80" r="27" fill="none" stroke="black" stroke-width="3"/>'),
    "fastForward": f'<path d="M16,30 L62,64 L16,98 Z" {W} stroke="#ffffff" stroke-width="8" stroke-linejoin="round"/>'
                   f'<path d="M64,30 L110,64 L64,98 Z" {W} stroke="#ffffff" stroke-width="8" stroke-linejoin="round"/>',
    "shoppingCart": f'<path d="M10,24 L26,24 L40,80 L98,80" {STROKE} stroke-width="9"/>'
                    f'<path d="M30,36 L112,36 L102,68 L38,68 Z" {W} stroke="#ffffff" stroke-width="6" stroke-linejoin="round"/>'
                    f'<circle cx="46" cy="100" r="10" {W}/><circle cx="92" cy="100" r="10" {W}/>',
    "information": cut("i", f'<circle cx="64" cy="64" r="52" {W}/>',
                       '<circle cx="64" cy="36" r="9" fill="black"/>'
                       '<rect x="56" y="52" width="16" height="46" rx="6" fill="black"/>'),
    "star": f'<path d="{poly(star_points(64, 68, 54, 23))}" {W} stroke="#ffffff" stroke-width="8" stroke-linejoin="round"/>',
    "right": f'<path d="M20,64 L96,64" {STROKE} stroke-width="18"/>'
             f'<path d="M66,28 L104,64 L66,100" {STROKE} stroke-width="18"/>',
    "return": f'<path d="M44,40 L80,40 A28,28 0 0 1 80,96 L40,96" {STROKE} stroke-width="16"/>'
              f'<path d="M50,14 L20,40 L50,66 Z" {W} stroke="#ffffff" stroke-width="8" stroke-linejoin="round"/>',
    "exclamation": f'<path d="M52,18 L76,18 L70,82 L58,82 Z" {W} stroke="#ffffff" stroke-width="6" stroke-linejoin="round"/>'
                   f'<circle cx="64" cy="102" r="11" {W}/>',
}

# The soft dark edge: the shape's alpha, widened and blurred, flooded dark, under the shape.
EDGE_FILTER = ('<filter id="edge" x="-20%" y="-20%" width="140%" height="140%" color-interpolation-filters="sRGB">'
               '<feMorphology in="SourceAlpha" operator="dilate" radius="2.5" result="wide"/>'
               '<feGaussianBlur in="wide" stdDeviation="2.6" result="soft"/>'
               '<feFlood flood-color="#101420" flood-opacity="0.75"/>'
               '<feComposite in2="soft" operator="in" result="shadow"/>'
               '<feMerge><feMergeNode in="shadow"/><feMergeNode in="SourceGraphic"/></feMerge>'
               '</filter>')


def symbol_svg(body):
    # the shape is drawn at 84 % around the centre so the dark edge fits inside the canvas
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{SIZE}" height="{SIZE}" viewBox="0 0 {SIZE} {SIZE}">'
            f'<defs>{EDGE_FILTER}</defs>'
            f'<g filter="url(#edge)"><g transform="translate(64 64) scale(0.84) translate(-64 -64)">{body}</g></g>'
            '</svg>')


def badge_svg():
    """The studio badge: a round emblem with a stylised K over a crossed-gear ring."""
    c = 256
    teeth = gear_path(c, c, 246, 226, 24)
    k_stem = poly([(178, 140), (226, 140), (226, 372), (178, 372)])
    k_arm_up = poly([(226, 262), (316, 140), (374, 140), (260, 286)])
    k_arm_dn = poly([(246, 250), (282, 222), (378, 372), (320, 372)])
    stars = "".join(f'<path d="{poly(star_points(x, y, 14, 6))}" fill="#ffd23f"/>'
                    for x, y in ((146, 412), (256, 432), (366, 412)))
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512">'
        '<defs>'
        '<radialGradient id="bg" cx="0.45" cy="0.38" r="0.7">'
        '<stop offset="0" stop-color="#3c5a8c"/><stop offset="1" stop-color="#17223a"/></radialGradient>'
        '<linearGradient id="kf" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#ffe08a"/><stop offset="1" stop-color="#ff9a2e"/></linearGradient>'
        '<filter id="sh" x="-20%" y="-20%" width="140%" height="140%">'
        '<feGaussianBlur in="SourceAlpha" stdDeviation="5"/><feOffset dy="6" result="b"/>'
        '<feFlood flood-color="#000000" flood-opacity="0.45"/><feComposite in2="b" operator="in"/>'
        '<feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter>'
        '</defs>'
        f'<path d="{teeth}" fill="#ff9a2e"/>'
        f'<circle cx="{c}" cy="{c}" r="214" fill="#fff4dc"/>'
        f'<circle cx="{c}" cy="{c}" r="200" fill="url(#bg)"/>'
        f'<circle cx="{c}" cy="{c}" r="176" fill="none" stroke="#ffd23f" stroke-width="5" opacity="0.8"/>'
        f'<g filter="url(#sh)" fill="url(#kf)" stroke="#7a3a10" stroke-width="6" stroke-linejoin="round">'
        f'<path d="{k_stem}"/><path d="{k_arm_up}"/><path d="{k_arm_dn}"/></g>'
        f'{stars}'
        '</svg>')


def render(svg_text, svg_path, png_path, size):
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(svg_text)
    subprocess.run(["rsvg-convert", "-w", str(size), "-h", str(size), "-f", "png", "-o", png_path, svg_path],
                   check=True)


def main():
    if len(sys.argv) != 3:
        print("usage: make_symbols.py UI_DIR BADGE_PATH", file=sys.stderr)
        return 2
    ui_dir, badge = sys.argv[1], sys.argv[2]
    os.makedirs(ui_dir, exist_ok=True)
    os.makedirs(os.path.dirname(badge) or ".", exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="zul_svg_")
    try:
        for name, body in SYMBOLS.items():
            dst = os.path.join(ui_dir, f"ic_{name}.png")
            render(symbol_svg(body), os.path.join(tmp, name + ".svg"), dst, SIZE)
            print(f"symbol {dst}  {SIZE}x{SIZE}")
        render(badge_svg(), os.path.join(tmp, "badge.svg"), badge, 512)
        print(f"badge  {badge}  512x512")
    finally:
        shutil.rmtree(tmp, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
