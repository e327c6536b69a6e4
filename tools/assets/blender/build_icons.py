"""Builds the models that the interface icons are rendered from (coin, gem, bolt, gas can,
key, cannons, sight, grenade, laser, medkit, star) and writes them as glTF or FBX.

  blender -b --factory-startup -P build_icons.py -- OUT_DIR

Each model is centred near its origin with its face toward the viewer of the icon camera
(the file's +z, Blender's -y); the icon baker turns and frames it. Chunky shapes with
strong light/dark pairs of colour so a tinted copy still shows its shape.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402

PALETTE = {
    "Gold": "#ffc83a", "GoldDark": "#d89a1e", "GoldLight": "#ffe487", "Gem": "#3f9cff",
    "GemLight": "#8fd6ff", "GemDark": "#2467c8", "Steel": "#b4bcc8", "SteelDark": "#6c7480",
    "Red": "#d8402e", "RedDark": "#a82e22", "Yellow": "#f2c14e", "Black": "#2a2a2e",
    "Olive": "#6a8f3a", "OliveDark": "#4d6d28", "White": "#f4f4f2", "Glass": "#7fd0ff",
    "Glow": "#ff5a4a",
}


def materials():
    for name, col in PALETTE.items():
        kit.material(name, col, rough=0.5, metal=0.0)


def star_outline(r_out, r_in, n=5):
    pts = []
    for k in range(n * 2):
        r = r_out if k % 2 == 0 else r_in
        a = math.radians(90 + k * 180.0 / n)
        pts.append((r * math.cos(a), r * math.sin(a)))
    return pts


def ring(m, r, thickness, loc, mat, segs=12, plane="xz"):
    """A ring of boxes (a low-poly torus) in the given plane."""
    for k in range(segs):
        a = 2 * math.pi * (k + 0.5) / segs
        chord = 2 * r * math.sin(math.pi / segs) * 1.08
        if plane == "xz":
            c = (loc[0] + r * math.cos(a), loc[1], loc[2] + r * math.sin(a))
            m.box((thickness, thickness, chord), c, mat, rot=(0, -math.degrees(a), 0))
        else:
            c = (loc[0] + r * math.cos(a), loc[1] + r * math.sin(a), loc[2])
            m.box((thickness, chord, thickness), c, mat, rot=(0, 0, math.degrees(a)))


def coin():
    m = kit.Mesh()
    m.cyl(0.5, 0.12, (0, 0, 0), "Gold", segs=16, rot=(90, 0, 0))
    m.cyl(0.52, 0.08, (0, 0, 0), "GoldDark", segs=16, rot=(90, 0, 0))
    m.prism(star_outline(0.28, 0.12), 0.04, (0, -0.07, 0), "GoldLight")
    m.prism(star_outline(0.28, 0.12), 0.04, (0, 0.07, 0), "GoldLight")
    return m


def gem():
    m = kit.Mesh()
    m.cyl(0.5, 0.22, (0, 0, 0.11), "GemLight", segs=8, r2=0.32)
    m.cyl(0.5, 0.6, (0, 0, -0.3), "Gem", segs=8, r2=0.0, rot=(180, 0, 0))
    m.cyl(0.33, 0.02, (0, 0, 0.22), "GemDark", segs=8)
    return m


def bolt():
    m = kit.Mesh()
    m.cyl(0.42, 0.26, (0, 0, 0.45), "Steel", segs=6)
    m.cyl(0.3, 0.04, (0, 0, 0.6), "SteelDark", segs=6)
    m.cyl(0.2, 0.9, (0, 0, -0.13), "Steel", segs=8)
    for k in range(6):
        m.cyl(0.23, 0.05, (0, 0, -0.5 + k * 0.13), "SteelDark", segs=8)
    return m


def gas_can():
    m = kit.Mesh()
    m.box((0.72, 0.32, 0.9), (0, 0, 0), "Red")
    for sign in (-1, 1):
        m.box((0.06, 0.02, 0.95), (0, -0.165, 0), "RedDark", rot=(0, sign * 33, 0))
        m.box((0.06, 0.02, 0.95), (0, 0.165, 0), "RedDark", rot=(0, sign * 33, 0))
    m.box((0.76, 0.34, 0.05), (0, 0, 0.3), "RedDark")
    for x in (-0.22, 0.0, 0.22):
        m.box((0.06, 0.1, 0.16), (x - 0.05, 0, 0.52), "RedDark")
    m.box((0.52, 0.1, 0.06), (-0.05, 0, 0.6), "RedDark")
    m.cyl(0.07, 0.2, (0.28, 0, 0.52), "Steel", segs=8, rot=(0, 30, 0))
    m.cyl(0.085, 0.06, (0.33, 0, 0.61), "Yellow", segs=8, rot=(0, 30, 0))
    return m


def key():
    m = kit.Mesh()
    ring(m, 0.24, 0.1, (-0.45, 0, 0), "Gold", segs=12)
    m.box((0.9, 0.1, 0.1), (0.2, 0, 0), "Gold")
    m.box((0.08, 0.12, 0.2), (-0.19, 0, 0), "GoldDark")
    for x, h in ((0.5, 0.22), (0.6, 0.14), (0.7, 0.2)):
        m.box((0.08, 0.1, h), (x, 0, -h / 2), "GoldDark")
    return m


def cannon(barrels):
    """Gun module: base, rounded mount and one or three barrels along -x."""
    m = kit.Mesh()
    m.box((1.0, 0.9, 0.2), (0.2, 0, -0.35), "SteelDark")
    m.cyl(0.45, 0.5, (0.2, 0, -0.02), "Steel", segs=10, r2=0.38)
    m.box((0.3, 0.5, 0.4), (-0.22, 0, 0.02), "SteelDark")
    ys = (0.0,) if barrels == 1 else (-0.16, 0.0, 0.16)
    r = 0.09 if barrels == 1 else 0.065
    for y in ys:
        m.cyl(r, 1.1, (-0.9, y, 0.05), "Steel", segs=8, rot=(0, 90, 0))
        m.cyl(r * 1.35, 0.14, (-1.42, y, 0.05), "SteelDark", segs=8, rot=(0, 90, 0))
    if barrels == 3:
        m.box((0.12, 0.5, 0.2), (-0.8, 0, 0.05), "SteelDark")
    m.box((0.3, 0.2, 0.12), (0.35, 0.2, 0.26), "SteelDark")
    return m


def sniper():
    m = kit.Mesh()
    m.cyl(0.12, 1.2, (0, 0, 0), "Black", segs=10, rot=(0, 90, 0))
    m.cyl(0.2, 0.3, (0.72, 0, 0), "Black", segs=10, rot=(0, 90, 0), r2=0.12)
    m.cyl(0.17, 0.02, (0.875, 0, 0), "Glass", segs=10, rot=(0, 90, 0))
    m.cyl(0.16, 0.22, (-0.68, 0, 0), "Black", segs=10, rot=(0, 90, 0))
    m.cyl(0.13, 0.02, (-0.8, 0, 0), "Glass", segs=10, rot=(0, 90, 0))
    m.cyl(0.08, 0.12, (0.0, 0, 0.17), "SteelDark", segs=8)
    m.cyl(0.08, 0.12, (0.0, -0.17, 0), "SteelDark", segs=8, rot=(90, 0, 0))
    for x in (-0.3, 0.3):
        m.cyl(0.15, 0.08, (x, 0, 0), "SteelDark", segs=10, rot=(0, 90, 0))
        m.box((0.08, 0.08, 0.16), (x, 0, -0.2), "SteelDark")
    m.box((0.9, 0.14, 0.05), (0, 0, -0.29), "Black")
    return m


def grenade():
    m = kit.Mesh()
    m.ball(0.4, (0, 0, 0), "Olive", subdiv=2, scale=(1.0, 1.0, 1.2))
    for z in (-0.22, 0.0, 0.22):
        r = 0.41 * math.sqrt(max(0.0, 1 - (z / 0.48) ** 2))
        m.cyl(r, 0.04, (0, 0, z), "OliveDark", segs=12)
    m.cyl(0.12, 0.16, (0, 0, 0.52), "SteelDark", segs=8)
    m.box((0.1, 0.08, 0.5), (0.17, 0, 0.35), "Steel", rot=(0, 12, 0))
    ring(m, 0.1, 0.035, (-0.2, 0, 0.58), "Yellow", segs=8)
    return m


def laser():
    m = kit.Mesh()
    m.cyl(0.4, 0.2, (0.2, 0, -0.35), "SteelDark", segs=10)
    m.box((0.7, 0.5, 0.45), (0.2, 0, 0.0), "Steel")
    m.cyl(0.14, 1.0, (-0.6, 0, 0.02), "Steel", segs=10, rot=(0, 90, 0))
    for x in (-0.3, -0.55, -0.8):
        m.cyl(0.18, 0.06, (x, 0, 0.02), "SteelDark", segs=10, rot=(0, 90, 0))
    m.cyl(0.1, 0.08, (-1.12, 0, 0.02), "Glow", segs=10, rot=(0, 90, 0))
    m.box((0.2, 0.3, 0.1), (0.3, 0, 0.28), "SteelDark")
    m.cyl(0.04, 0.3, (0.45, 0.15, 0.4), "SteelDark", segs=6)
    return m


def health():
    m = kit.Mesh()
    m.box((0.9, 0.36, 0.66), (0, 0, 0), "White")
    m.box((0.56, 0.04, 0.16), (0, -0.19, 0), "Red")
    m.box((0.16, 0.04, 0.5), (0, -0.19, 0), "Red")
    m.box((0.92, 0.38, 0.06), (0, 0, 0.2), "Red")
    for x in (-0.2, 0.2):
        m.box((0.06, 0.1, 0.14), (x, 0, 0.39), "SteelDark")
    m.box((0.46, 0.1, 0.06), (0, 0, 0.47), "SteelDark")
    return m


def star():
    m = kit.Mesh()
    m.prism(star_outline(0.55, 0.24), 0.22, (0, 0, 0), "Gold")
    m.prism(star_outline(0.4, 0.17), 0.06, (0, -0.12, 0), "GoldLight")
    m.prism(star_outline(0.4, 0.17), 0.06, (0, 0.12, 0), "GoldLight")
    return m


BUILDERS = {
    "Coin.gltf": coin, "Gem_Blue.gltf": gem, "Base.fbx": bolt, "GasCan.gltf": gas_can,
    "Key.gltf": key, "Cannon_1.fbx": lambda: cannon(1), "Sniper.gltf": sniper,
    "Grenade.gltf": grenade, "Laser_1.fbx": laser, "Health.gltf": health,
    "Cannon_3.fbx": lambda: cannon(3), "Star.gltf": star,
}


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    out_dir = argv[0] if argv else "assets/models/q_icons"
    for fname in sorted(BUILDERS):
        name = os.path.splitext(fname)[0]
        kit.reset()
        materials()
        BUILDERS[fname]().build(name)
        for mat in list(kit.bpy.data.materials):
            if mat.users == 0:
                kit.bpy.data.materials.remove(mat)
        tris = kit.triangles()
        path = os.path.join(out_dir, fname)
        if fname.endswith(".fbx"):
            kit.to_y_up_for_fbx()
            kit.export_fbx(path)
        else:
            kit.export_gltf(path)
        print(f"model  {path}  {tris} triangles", flush=True)


main()
