"""Builds the models that the interface icons are rendered from (coin, gem, bolt, gas can, key,
the eight gear slots, the raid fort, star, map and income) and writes them as glTF.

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
    "Glow": "#ff5a4a", "SteelLight": "#cfd9e8", "Brass": "#e8b44e", "BrassDark": "#b3801f",
    "GemShine": "#e8f9ff", "OliveLight": "#93bb52", "Rubber": "#3e434c", "RubberDark": "#25282e",
    "Stone": "#d3c29f", "StoneDark": "#9e8c6a", "Paper": "#f5e8c2", "PaperDark": "#dcc893",
    "MapGreen": "#6cc24a", "MapBlue": "#4aa8ea", "Green": "#45d46f", "GreenDark": "#1f8f45",
    "Cyan": "#43e6d6", "CyanLight": "#c4fff8", "Slate": "#3a4254", "Radar": "#9ad6ff",
    "RadarDark": "#3d8fd8",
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
    """A brilliant-cut gem: wide light crown with a bright table, deep blue pavilion."""
    m = kit.Mesh()
    m.cyl(0.55, 0.26, (0, 0, 0.13), "GemLight", segs=8, r2=0.34)
    m.cyl(0.36, 0.03, (0, 0, 0.27), "GemShine", segs=8)
    m.cyl(0.55, 0.62, (0, 0, -0.31), "Gem", segs=8, r2=0.0, rot=(180, 0, 0))
    return m


def bolt():
    """A hex-headed bolt lying along x with a brass nut on its thread: light steel, dark grooves."""
    m = kit.Mesh()
    m.cyl(0.4, 0.3, (-0.62, 0, 0), "Steel", segs=6, rot=(0, 90, 0))
    m.cyl(0.3, 0.04, (-0.79, 0, 0), "Steel", segs=6, rot=(0, 90, 0))
    m.cyl(0.2, 1.05, (0.0, 0, 0), "Steel", segs=10, rot=(0, 90, 0))
    for k in range(7):
        m.cyl(0.225, 0.045, (-0.28 + k * 0.12, 0, 0), "SteelDark", segs=10, rot=(0, 90, 0))
    m.cyl(0.34, 0.24, (0.25, 0, 0), "Brass", segs=6, rot=(0, 90, 0))
    m.cyl(0.24, 0.26, (0.25, 0, 0), "BrassDark", segs=6, rot=(0, 90, 0))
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
    """A chunky gold key: a thick round bow with a hole, a heavy shaft and three big teeth."""
    m = kit.Mesh()
    ring(m, 0.3, 0.2, (-0.5, 0, 0), "Gold", segs=12)
    ring(m, 0.3, 0.06, (-0.5, -0.1, 0), "GoldLight", segs=12)
    m.box((1.0, 0.2, 0.2), (0.28, 0, 0), "Gold")
    m.box((0.12, 0.24, 0.32), (-0.16, 0, 0), "GoldDark")
    for x, h in ((0.52, 0.34), (0.66, 0.22), (0.8, 0.34)):
        m.box((0.12, 0.2, h), (x, 0, -h / 2 - 0.05), "GoldDark")
    return m


def cannon():
    """Gun slot: an olive turret block with a thick light barrel and a dark muzzle brake, along -x."""
    m = kit.Mesh()
    m.wedge((0.9, 0.8, 0.7), (0.3, 0, -0.1), "Olive", top_scale=(0.7, 0.8), top_shift=(0.05, 0.0))
    m.box((1.0, 0.86, 0.12), (0.3, 0, -0.48), "OliveDark")
    m.box((0.24, 0.56, 0.5), (-0.18, 0, -0.06), "OliveDark")
    m.cyl(0.17, 0.8, (-0.66, 0, -0.04), "SteelLight", segs=10, rot=(0, 90, 0))
    m.cyl(0.25, 0.26, (-1.06, 0, -0.04), "SteelDark", segs=10, rot=(0, 90, 0))
    m.box((0.32, 0.34, 0.16), (0.42, 0, 0.33), "OliveLight")
    return m


def plating():
    """Armour slot: a heater-shield plate, dark steel border round a light face, bright rivets."""
    m = kit.Mesh()

    def shield(k):
        pts = [(-0.5, 0.55), (-0.5, -0.05), (-0.38, -0.35), (-0.2, -0.55), (0.0, -0.68),
               (0.2, -0.55), (0.38, -0.35), (0.5, -0.05), (0.5, 0.55)]
        return [(x * k, z * k + (1 - k) * 0.05) for x, z in pts]
    m.prism(list(reversed(shield(1.0))), 0.16, (0, 0, 0), "SteelDark")
    m.prism(list(reversed(shield(0.8))), 0.06, (0, -0.09, 0), "SteelLight")
    m.box((0.1, 0.06, 0.9), (0, -0.13, 0.0), "Steel")
    m.box((0.64, 0.06, 0.1), (0, -0.13, 0.2), "Steel")
    for x, z in ((-0.42, 0.47), (0.42, 0.47), (-0.42, -0.02), (0.42, -0.02), (0.0, -0.58), (-0.25, -0.42), (0.25, -0.42)):
        m.cyl(0.05, 0.06, (x, -0.1, z), "Yellow", segs=8, rot=(90, 0, 0))
    return m


def stadium(r, half, n=6):
    """A rounded-end bar outline (x, z pairs, counter-clockwise): two half circles of radius r
    whose centres sit half apart either side of the middle."""
    pts = []
    for k in range(n + 1):
        a = math.radians(-90 + 180 * k / n)
        pts.append((half + r * math.cos(a), r * math.sin(a)))
    for k in range(n + 1):
        a = math.radians(90 + 180 * k / n)
        pts.append((-half + r * math.cos(a), r * math.sin(a)))
    return pts


def tracks():
    """Tracks slot: a tank track loop seen from the side, dark tread with teeth round light road
    wheels with yellow hubs."""
    m = kit.Mesh()
    m.prism(stadium(0.42, 0.36), 0.34, (0, 0, 0), "Rubber")
    m.prism(stadium(0.31, 0.36), 0.08, (0, -0.17, 0), "RubberDark")
    for k in range(5):
        x = -0.36 + k * 0.18
        m.box((0.1, 0.36, 0.09), (x, 0, 0.445), "RubberDark")
        m.box((0.1, 0.36, 0.09), (x, 0, -0.445), "RubberDark")
    for x, z, r in ((-0.36, 0.0, 0.25), (0.0, 0.0, 0.25), (0.36, 0.0, 0.25)):
        m.cyl(r, 0.1, (x, -0.2, z), "SteelLight", segs=10, rot=(90, 0, 0))
        m.cyl(r * 0.42, 0.12, (x, -0.22, z), "Yellow", segs=8, rot=(90, 0, 0))
    return m


def engine():
    """Engine slot: a V engine from the front, two red cylinder banks with fins on a light block,
    a black pulley and an air intake on top."""
    m = kit.Mesh()
    m.box((0.8, 0.62, 0.5), (0, 0, -0.2), "SteelLight")
    m.wedge((0.7, 0.56, 0.2), (0, 0, -0.55), "SteelDark", top_scale=(1.15, 1.0))
    for sign in (-1, 1):
        a = math.radians(35)
        m.box((0.36, 0.6, 0.5), (sign * 0.34, 0, 0.2), "Red", rot=(0, sign * 35, 0))
        for k in range(3):
            d = -0.12 + k * 0.12
            m.box((0.46, 0.64, 0.04), (sign * (0.34 + d * math.sin(a)), 0, 0.2 + d * math.cos(a)), "RedDark",
                  rot=(0, sign * 35, 0))
        m.box((0.3, 0.52, 0.1), (sign * (0.34 + 0.27 * math.sin(a)), 0, 0.2 + 0.27 * math.cos(a)), "SteelDark",
              rot=(0, sign * 35, 0))
    m.cyl(0.12, 0.3, (0, 0, 0.2), "SteelDark", segs=8)
    m.cyl(0.2, 0.06, (0, 0, 0.36), "Steel", segs=10)
    m.cyl(0.22, 0.08, (0, -0.36, -0.25), "Black", segs=12, rot=(90, 0, 0))
    m.cyl(0.08, 0.1, (0, -0.4, -0.25), "Yellow", segs=8, rot=(90, 0, 0))
    return m


def sight():
    """Sight slot: a bold red reticle, a thick ring with four bars pointing in and a centre dot."""
    m = kit.Mesh()
    ring(m, 0.48, 0.15, (0, 0, 0), "Red", segs=16)
    for (x, z, w, h) in ((-0.34, 0, 0.3, 0.1), (0.34, 0, 0.3, 0.1), (0, -0.34, 0.1, 0.3), (0, 0.34, 0.1, 0.3)):
        m.box((w, 0.12, h), (x, 0, z), "RedDark")
    m.cyl(0.08, 0.14, (0, 0, 0), "Red", segs=10, rot=(90, 0, 0))
    return m


def shells():
    """Ammunition slot: three tank shells standing side by side, brass cases and red-banded
    steel tips."""
    m = kit.Mesh()
    for x, z, y in ((-0.36, 0.0, 0.0), (0.0, 0.08, -0.12), (0.36, 0.0, 0.0)):
        m.cyl(0.15, 0.62, (x, y, z - 0.2), "Brass", segs=10)
        m.cyl(0.17, 0.06, (x, y, z - 0.5), "BrassDark", segs=10)
        m.cyl(0.15, 0.06, (x, y, z + 0.13), "Red", segs=10)
        m.cyl(0.15, 0.34, (x, y, z + 0.33), "SteelLight", segs=10, r2=0.03)
    return m


def radar():
    """Radar slot: a light blue dish on a post, its face turned up and toward the viewer, with a
    feed horn on its axis."""
    m = kit.Mesh()
    rot = (35, -35, 0)
    axis = (-0.47, -0.57, 0.67)
    c = (-0.05, 0.0, 0.15)

    def along(d):
        return tuple(c[i] + axis[i] * d for i in range(3))
    m.cyl(0.18, 0.16, c, "RadarDark", segs=12, rot=rot, r2=0.58)
    m.cyl(0.46, 0.04, along(0.085), "Radar", segs=12, rot=rot)
    m.cyl(0.035, 0.5, along(0.3), "SteelDark", segs=6, rot=rot)
    m.ball(0.07, along(0.56), "Red", subdiv=1)
    m.cyl(0.07, 0.6, (0.05, 0.0, -0.3), "SteelDark", segs=8)
    m.wedge((0.7, 0.5, 0.16), (0.05, 0.0, -0.62), "Steel", top_scale=(0.7, 0.7))
    return m


def chip():
    """Gadget slot: a microchip, a dark slate body with a glowing cyan core and silver pins on
    every side."""
    m = kit.Mesh()
    m.box((0.78, 0.16, 0.78), (0, 0, 0), "Slate")
    m.box((0.42, 0.04, 0.42), (0, -0.09, 0), "Cyan")
    m.box((0.2, 0.05, 0.2), (0, -0.11, 0), "CyanLight")
    for k in range(4):
        t = -0.27 + k * 0.18
        m.box((0.09, 0.1, 0.2), (t, 0, 0.47), "SteelLight")
        m.box((0.09, 0.1, 0.2), (t, 0, -0.47), "SteelLight")
        m.box((0.2, 0.1, 0.09), (0.47, 0, t), "SteelLight")
        m.box((0.2, 0.1, 0.09), (-0.47, 0, t), "SteelLight")
    m.cyl(0.05, 0.03, (-0.27, -0.09, 0.27), "SteelLight", segs=8, rot=(90, 0, 0))
    return m


def fort():
    """Raid: a stone fort tower with battlements, a dark gate and a red flag on top."""
    m = kit.Mesh()
    m.box((0.74, 0.62, 0.86), (0, 0, -0.17), "Stone")
    m.box((0.86, 0.7, 0.12), (0, 0, 0.3), "StoneDark")
    for x in (-0.31, 0.0, 0.31):
        m.box((0.2, 0.7, 0.2), (x, 0, 0.46), "Stone")
    m.box((0.3, 0.04, 0.3), (0, -0.32, -0.45), "Black")
    m.cyl(0.15, 0.04, (0, -0.32, -0.3), "Black", segs=10, rot=(90, 0, 0))
    for x in (-0.22, 0.22):
        m.box((0.07, 0.04, 0.18), (x, -0.32, 0.05), "Black")
    m.box((0.86, 0.7, 0.08), (0, 0, -0.6), "StoneDark")
    m.cyl(0.03, 0.5, (0, 0, 0.78), "SteelDark", segs=6)
    m.prism([(0.0, 1.02), (0.0, 0.74), (0.48, 0.88)], 0.06, (0, 0, 0), "Red")
    return m


def map_sheet():
    """Map: a sheet folded in three panels, green land, a blue river, a red dashed route and a red
    pin."""
    m = kit.Mesh()
    for k, mat in enumerate(("Paper", "PaperDark", "Paper")):
        m.box((0.44, 0.04, 0.9), (-0.44 + k * 0.44, -0.03 * (k % 2), 0), mat)
    m.box((0.36, 0.02, 0.3), (-0.44, -0.03, 0.2), "MapGreen")
    m.box((0.3, 0.02, 0.26), (0.42, -0.03, -0.24), "MapGreen")
    for k in range(5):
        m.box((0.16, 0.02, 0.1), (-0.52 + k * 0.2, -0.06, -0.3 + k * 0.1 - (k % 2) * 0.05), "MapBlue", rot=(0, -25, 0))
    for k in range(4):
        m.box((0.1, 0.02, 0.05), (-0.45 + k * 0.2, -0.07, -0.05 + k * 0.1), "Red", rot=(0, -25, 0))
    m.cyl(0.08, 0.26, (0.34, -0.12, 0.38), "RedDark", segs=8, r2=0.0, rot=(180, 0, 0))
    m.ball(0.14, (0.34, -0.12, 0.52), "Red", subdiv=1)
    return m


def income():
    """Income: a stack of gold coins with a green arrow rising beside it."""
    m = kit.Mesh()
    for k in range(4):
        m.cyl(0.36, 0.13, (-0.22, 0, -0.55 + k * 0.15), "Gold" if k % 2 == 0 else "GoldDark", segs=14)
    m.cyl(0.24, 0.05, (-0.22, 0, -0.02), "GoldLight", segs=14)
    arrow = [(0.2, -0.55), (0.44, -0.55), (0.44, 0.2), (0.62, 0.2), (0.32, 0.62), (0.02, 0.2), (0.2, 0.2)]
    m.prism(arrow, 0.18, (0.08, 0, 0), "Green")
    inner = [(0.26, -0.49), (0.38, -0.49), (0.38, 0.26), (0.48, 0.26), (0.32, 0.5), (0.16, 0.26), (0.26, 0.26)]
    m.prism(inner, 0.04, (0.08, -0.1, 0), "GreenDark")
    return m


def star():
    m = kit.Mesh()
    m.prism(star_outline(0.55, 0.24), 0.22, (0, 0, 0), "Gold")
    m.prism(star_outline(0.4, 0.17), 0.06, (0, -0.12, 0), "GoldLight")
    m.prism(star_outline(0.4, 0.17), 0.06, (0, 0.12, 0), "GoldLight")
    return m


BUILDERS = {
    "Coin.gltf": coin, "Gem_Blue.gltf": gem, "Bolt.gltf": bolt, "GasCan.gltf": gas_can,
    "Key.gltf": key, "Cannon.gltf": cannon, "Plating.gltf": plating, "Tracks.gltf": tracks,
    "Engine.gltf": engine, "Sight.gltf": sight, "Shells.gltf": shells, "Radar.gltf": radar,
    "Chip.gltf": chip, "Fort.gltf": fort, "Star.gltf": star, "Map.gltf": map_sheet,
    "Income.gltf": income,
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
