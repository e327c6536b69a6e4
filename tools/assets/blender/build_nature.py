"""Builds the nature props (trees, bushes, rocks, cacti, flowers, grass, stumps, logs) and
writes each as FBX.

  blender -b --factory-startup -P build_nature.py -- OUT_DIR

Style: chunky low-poly shapes, flat shading, bright saturated colours; every prop is one
mesh object named after its file, standing on its origin (nothing below z = 0). Rocks are
light grey-beige so that the biomes' tints (which multiply the base colour) read well.
Shapes are seeded, so every run gives the same files.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bmesh  # noqa: E402
from mathutils import Matrix  # noqa: E402

import kit  # noqa: E402

PALETTE = {
    "Bark": "#8a5a3a", "BarkDark": "#6a4530", "Leaf": "#6fb43c", "LeafDark": "#4f9a30",
    "LeafLight": "#97c94a", "Pine": "#3f8a4a", "PineDark": "#2f7040", "Larch": "#e59a3a",
    "AutumnOrange": "#e8823a", "AutumnRed": "#d0553a", "AutumnYellow": "#ecbd3e",
    "Snow": "#f2f7fc", "Rock": "#b4aea4", "RockDark": "#948e85", "Moss": "#6fa03c",
    "DeadWood": "#8a7866", "Birch": "#ece6da", "BirchMark": "#3c3632", "Cactus": "#5aa448",
    "CactusDark": "#47893a", "Spine": "#e8e0b0", "PalmTrunk": "#b8905e", "PalmLeaf": "#5cb043",
    "Coconut": "#6a4a2a", "Berry": "#d8304a", "Grass": "#7cc04a", "GrassDark": "#5ea63a",
    "FlowerPink": "#ff6f9a", "FlowerYellow": "#ffd23f", "FlowerWhite": "#f8f4ee",
    "FlowerPurple": "#b07aff", "Stem": "#4f9a30", "WoodCut": "#ddb47e",
}


def materials():
    for name, col in PALETTE.items():
        kit.material(name, col, rough=0.85)


def polar(r, a):
    return r * math.cos(a), r * math.sin(a)


def branch(m, base, length, yaw_deg, pitch_deg, r, mat, r2=None):
    """Cylinder from base, leaning pitch_deg from vertical toward yaw_deg; returns its tip."""
    yaw, pitch = math.radians(yaw_deg), math.radians(pitch_deg)
    d = (math.sin(pitch) * math.cos(yaw), math.sin(pitch) * math.sin(yaw), math.cos(pitch))
    mid = tuple(b + di * length / 2 for b, di in zip(base, d))
    # a cylinder along z turned by pitch about y, then by yaw about z
    verts = m.cyl(r, length, (0, 0, 0), mat, segs=5, r2=r * 0.6 if r2 is None else r2)
    rotm = Matrix.Translation(mid) @ Matrix.Rotation(yaw, 4, "Z") @ Matrix.Rotation(pitch, 4, "Y")
    bmesh.ops.transform(m.bm, matrix=rotm, verts=list(verts))
    return tuple(b + di * length for b, di in zip(base, d))


def trunk(m, h, r, mat="Bark", segs=6):
    m.cyl(r, h, (0, 0, h / 2), mat, segs=segs, r2=r * 0.65)


# ---- trees ------------------------------------------------------------------

def common_tree(kind, leaves=("Leaf", "LeafDark", "LeafLight")):
    rng = random.Random(kind * 31)
    m = kit.Mesh()
    h = (2.0, 2.4, 1.7)[kind - 1]
    trunk(m, h + 0.4, 0.2)
    if kind == 1:
        m.ball(1.2, (0, 0, h + 0.9), leaves[0], scale=(1, 1, 0.9), jitter=0.12, seed=1)
        m.ball(0.75, (0.7, 0.3, h + 0.4), leaves[1], jitter=0.12, seed=2)
        m.ball(0.7, (-0.6, -0.4, h + 0.5), leaves[2], jitter=0.12, seed=3)
    elif kind == 2:
        for k, (z, r) in enumerate(((h + 0.3, 1.05), (h + 1.2, 0.9), (h + 1.95, 0.6))):
            m.ball(r, (rng.uniform(-0.15, 0.15), rng.uniform(-0.15, 0.15), z), leaves[k % 3],
                   jitter=0.1, seed=10 + k)
    else:
        for k in range(5):
            a = k * 2 * math.pi / 5 + 0.3
            x, y = polar(0.75, a)
            m.ball(0.7, (x, y, h + 0.5 + rng.uniform(-0.2, 0.3)), leaves[k % 3], jitter=0.12, seed=20 + k)
        m.ball(0.9, (0, 0, h + 1.1), leaves[0], jitter=0.1, seed=30)
    return m


def pine(kind, mats=("Pine", "PineDark"), snow=False):
    m = kit.Mesh()
    tiers = (3, 4, 5)[kind - 1]
    trunk(m, 1.0, 0.18, segs=6)
    z = 0.6
    for t in range(tiers):
        r = 1.3 - t * (0.9 / tiers)
        hgt = 1.4 - t * 0.1
        m.cyl(r, hgt, (0, 0, z + hgt / 2), mats[t % 2], segs=7, r2=0.0, rot=(0, 0, t * 20))
        if snow:
            m.cyl(r * 0.78, hgt * 0.62, (0, 0, z + hgt * 0.7), "Snow", segs=7, r2=0.0, rot=(0, 0, t * 20))
        z += hgt * 0.62
    return m


def palm(kind):
    m = kit.Mesh()
    segs = 6
    x = 0.0
    z = 0.0
    lean = 0.12 if kind == 1 else -0.1
    for k in range(segs):
        h = 0.7
        r = 0.2 - k * 0.015
        m.cyl(r, h, (x, 0, z + h / 2), "PalmTrunk" if k % 2 == 0 else "BarkDark", segs=6, r2=r * 0.85)
        z += h * 0.97
        x += lean * (k + 1) * 0.35
    fronds = 7 if kind == 1 else 6
    for f in range(fronds):
        a = f * 2 * math.pi / fronds + (0.2 if kind == 2 else 0.0)
        dx, dy = math.cos(a), math.sin(a)
        # each frond: two flat plates, the outer one drooping lower
        m.box((1.1, 0.34, 0.05), (x + dx * 0.55, dy * 0.55, z + 0.05), "PalmLeaf", rot=(0, -12, math.degrees(a)))
        m.box((0.9, 0.26, 0.05), (x + dx * 1.4, dy * 1.4, z - 0.22), "LeafDark", rot=(0, 28, math.degrees(a)))
    for c in range(3):
        cx, cy = polar(0.16, c * 2.1)
        m.ball(0.11, (x + cx, cy, z - 0.12), "Coconut", subdiv=1)
    return m


def dead_tree(kind, mat="DeadWood", snow=False):
    rng = random.Random(100 + kind)
    m = kit.Mesh()
    h = (2.6, 2.2, 2.0)[kind - 1]
    trunk(m, h, 0.2, mat)
    tips = []
    n = (4, 5, 3)[kind - 1]
    for b in range(n):
        z = h * (0.45 + 0.5 * b / n)
        yaw = b * 137 + rng.uniform(-20, 20)
        tip = branch(m, (0, 0, z), rng.uniform(0.8, 1.3), yaw, rng.uniform(35, 60), 0.08, mat)
        tips.append(tip)
        if kind != 3:
            branch(m, tip, 0.5, yaw + 40, 25, 0.045, mat)
    branch(m, (0, 0, h - 0.05), 0.8, 20, 10, 0.1, mat)
    if snow:
        for tip in tips:
            m.ball(0.14, (tip[0] * 0.8, tip[1] * 0.8, tip[2] * 0.97 + 0.04), "Snow", subdiv=1, scale=(1.4, 1.4, 0.5))
        m.ball(0.2, (0, 0, h * 0.98), "Snow", subdiv=1, scale=(1.2, 1.2, 0.5))
    return m


def willow_dead(kind):
    rng = random.Random(200 + kind)
    m = kit.Mesh()
    h = 1.6 if kind == 1 else 1.3
    m.cyl(0.32, h, (0, 0, h / 2), "BarkDark", segs=7, r2=0.22)
    n = 6 if kind == 1 else 5
    for b in range(n):
        yaw = b * 360 / n + rng.uniform(-15, 15)
        tip = branch(m, (0, 0, h), rng.uniform(0.9, 1.3), yaw, rng.uniform(35, 55), 0.09, "DeadWood")
        # branches droop back down like a weeping willow
        branch(m, tip, rng.uniform(0.7, 1.1), yaw + rng.uniform(-20, 20), 150, 0.05, "DeadWood", r2=0.02)
    for k in range(3):
        a = k * 2.1
        x, y = polar(0.32, a)
        branch(m, (x * 0.6, y * 0.6, 0.15), 0.45, math.degrees(a), 105, 0.09, "BarkDark")
    return m


def birch_dead():
    rng = random.Random(300)
    m = kit.Mesh()
    h = 3.0
    trunk(m, h, 0.15, "Birch", segs=6)
    for k in range(7):
        z = 0.3 + k * 0.38
        a = rng.uniform(0, 2 * math.pi)
        x, y = polar(0.13, a)
        m.box((0.12, 0.05, 0.05), (x, y, z), "BirchMark", rot=(0, 0, math.degrees(a) + 90))
    for b in range(4):
        branch(m, (0, 0, h * (0.55 + b * 0.12)), rng.uniform(0.6, 0.9), b * 100, 45, 0.06, "Birch")
    return m


# ---- bushes, plants ----------------------------------------------------------

def bush(kind, berries=False, snow=False):
    rng = random.Random(400 + kind)
    m = kit.Mesh()
    mats = ("Leaf", "LeafDark", "LeafLight")
    n = 4 if kind == 1 else 3
    pts = []
    for k in range(n):
        a = k * 2 * math.pi / n + kind
        x, y = polar(0.4 if k else 0.0, a)
        r = rng.uniform(0.45, 0.6) if k else 0.65
        z = r * 0.8
        m.ball(r, (x, y, z), mats[k % 3], jitter=0.15, seed=410 + k + kind * 10, scale=(1, 1, 0.85))
        pts.append((x, y, z, r))
    if berries:
        for k in range(9):
            x, y, z, r = pts[k % len(pts)]
            a = rng.uniform(0, 2 * math.pi)
            e = rng.uniform(0.1, 0.9)
            bx, by = polar(r * math.cos(e) * 0.95, a)
            m.ball(0.08, (x + bx, y + by, z + r * math.sin(e) * 0.8), "Berry", subdiv=1)
    if snow:
        for x, y, z, r in pts:
            m.ball(r * 0.9, (x, y, z + r * 0.42), "Snow", subdiv=2, scale=(1, 1, 0.55))
    m.floor()
    return m


def cactus(kind):
    m = kit.Mesh()
    if kind == 4:
        # prickly pear: flat paddles stacked on each other
        pads = ((0, 0, 0.45, 0, 0.5), (0.3, 0, 1.0, 25, 0.42), (-0.3, 0.05, 1.0, -30, 0.4),
                (0.45, 0, 1.5, 40, 0.32), (-0.1, 0, 1.55, -5, 0.34))
        for x, y, z, tilt, r in pads:
            m.cyl(r, 0.14, (x, y, z), "Cactus" if z < 1.2 else "CactusDark", segs=8, rot=(90, tilt, 0),
                  scale=(0.8, 1.3, 1.0))
        m.floor()
        return m
    h = (2.2, 1.8, 2.6)[kind - 1]
    m.cyl(0.28, h, (0, 0, h / 2), "Cactus", segs=8)
    m.cyl(0.28, 0.2, (0, 0, h + 0.05), "Cactus", segs=8, r2=0.12)
    arms = {1: ((1, 0.9, 0.7), (-1, 1.2, 0.55)), 2: ((1, 0.7, 0.6),), 3: ((1, 0.8, 0.8), (-1, 1.3, 0.6), (1, 1.7, 0.45))}[kind]
    for side, z, up in arms:
        m.cyl(0.16, 0.45, (side * 0.42, 0, z), "CactusDark", segs=6, rot=(0, 90, 0))
        m.cyl(0.16, up, (side * 0.62, 0, z + up / 2), "CactusDark", segs=6)
        m.cyl(0.16, 0.12, (side * 0.62, 0, z + up + 0.04), "CactusDark", segs=6, r2=0.07)
    for k in range(6):
        a = k * math.pi / 3
        x, y = polar(0.29, a)
        m.box((0.03, 0.03, 0.08), (x, y, 0.5 + 0.25 * k), "Spine")
    return m


def cactus_flowers():
    m = kit.Mesh()
    for k, (x, y, r) in enumerate(((0, 0, 0.32), (0.42, 0.15, 0.22), (-0.35, 0.2, 0.2))):
        m.ball(r, (x, y, r * 0.9), "Cactus" if k == 0 else "CactusDark", subdiv=1, scale=(1, 1, 1.15))
        m.ball(r * 0.35, (x, y, r * 2.0), ("FlowerPink", "FlowerYellow", "FlowerPink")[k], subdiv=1,
               scale=(1, 1, 0.6))
    m.floor()
    return m


def flowers():
    rng = random.Random(500)
    m = kit.Mesh()
    cols = ("FlowerPink", "FlowerYellow", "FlowerWhite", "FlowerPurple")
    for k in range(9):
        a = k * 2.4
        x, y = polar(0.12 + 0.05 * k, a)
        h = rng.uniform(0.25, 0.45)
        m.box((0.025, 0.025, h), (x, y, h / 2), "Stem")
        m.ball(0.07, (x, y, h), cols[k % 4], subdiv=1, scale=(1, 1, 0.6))
        m.box((0.1, 0.04, 0.02), (x + 0.04, y, h * 0.5), "Stem", rot=(0, -30, math.degrees(a)))
    return m


def grass(kind):
    rng = random.Random(600 + kind)
    m = kit.Mesh()
    n = 10 if kind == 1 else 14
    for k in range(n):
        a = k * 2.39996
        x, y = polar(0.05 + 0.02 * k, a)
        h = rng.uniform(0.3, 0.55) if kind == 1 else rng.uniform(0.2, 0.45)
        lean = rng.uniform(-18, 18)
        m.cyl(0.05, h, (x, y, h / 2), "Grass" if k % 2 else "GrassDark", segs=3, r2=0.0,
              rot=(lean, rng.uniform(-15, 15), math.degrees(a)))
    m.floor()
    return m


# ---- stumps, logs, rocks ------------------------------------------------------

def stump(cap=None):
    m = kit.Mesh()
    m.cyl(0.38, 0.5, (0, 0, 0.25), "Bark", segs=8, r2=0.32)
    m.cyl(0.31, 0.04, (0, 0, 0.51), "WoodCut", segs=8)
    for k in range(4):
        a = k * math.pi / 2 + 0.4
        x, y = polar(0.35, a)
        m.box((0.32, 0.14, 0.16), (x, y, 0.06), "BarkDark", rot=(0, 0, math.degrees(a)))
    if cap == "moss":
        m.ball(0.3, (0.05, 0, 0.53), "Moss", subdiv=1, scale=(1.1, 1.0, 0.3), jitter=0.1, seed=3)
        m.ball(0.15, (0.3, 0.15, 0.2), "Moss", subdiv=1, scale=(0.6, 1.0, 1.0))
    elif cap == "snow":
        m.ball(0.33, (0, 0, 0.53), "Snow", subdiv=1, scale=(1.0, 1.0, 0.35), jitter=0.08, seed=4)
    m.floor()
    return m


def log(moss=False):
    m = kit.Mesh()
    m.cyl(0.22, 1.5, (0, 0, 0.22), "Bark", segs=8, rot=(0, 90, 0))
    for x in (-0.76, 0.76):
        m.cyl(0.18, 0.03, (x, 0, 0.22), "WoodCut", segs=8, rot=(0, 90, 0))
    m.box((0.3, 0.07, 0.07), (0.2, 0.14, 0.45), "BarkDark", rot=(0, 0, 30))
    if moss:
        m.ball(0.3, (-0.2, 0, 0.4), "Moss", subdiv=1, scale=(1.6, 0.8, 0.35), jitter=0.1, seed=5)
        m.ball(0.2, (0.45, 0.05, 0.4), "Moss", subdiv=1, scale=(1.2, 0.8, 0.35))
    m.floor()
    return m


ROCK_SHAPES = {
    # kind: list of (radius, x, y, z, sx, sy, sz, seed)
    1: ((0.8, 0, 0, 0.5, 1.0, 0.9, 0.8, 1),),
    2: ((0.9, 0, 0, 0.25, 1.3, 1.0, 0.45, 2), (0.5, 0.6, 0.3, 0.3, 1.0, 1.0, 0.8, 3)),
    3: ((0.6, 0, 0, 0.8, 0.9, 0.85, 1.6, 4), (0.45, 0.5, -0.2, 0.3, 1.0, 1.0, 0.8, 5)),
    4: ((1.0, 0, 0, 0.55, 1.3, 1.0, 0.75, 6), (0.7, -0.3, 0.2, 1.1, 1.0, 0.9, 0.6, 7)),
    5: ((0.7, -0.4, 0, 0.45, 1.0, 1.0, 0.9, 8), (0.55, 0.5, 0.1, 0.35, 1.0, 1.0, 0.85, 9),
        (0.35, 0.1, -0.45, 0.2, 1.0, 1.0, 0.8, 10)),
    6: ((0.75, 0, 0, 1.1, 0.85, 0.8, 1.9, 11), (0.5, 0.5, 0.2, 0.3, 1.0, 1.0, 0.8, 12)),
}


def rock(kind, cap=None):
    m = kit.Mesh()
    if kind == 7:
        # a flat-topped mesa built from stacked, slightly turned slabs
        rng = random.Random(700)
        z = 0.0
        for k, (w, h) in enumerate(((2.2, 0.5), (1.9, 0.45), (1.75, 0.5), (1.5, 0.35))):
            m.box((w, w * 0.8, h), (rng.uniform(-0.08, 0.08), rng.uniform(-0.08, 0.08), z + h / 2),
                  "Rock" if k % 2 == 0 else "RockDark", rot=(0, 0, rng.uniform(-12, 12)))
            z += h
        m.floor()
        return m
    top = 0.0
    for k, (r, x, y, z, sx, sy, sz, seed) in enumerate(ROCK_SHAPES[kind]):
        m.ball(r, (x, y, z), "Rock" if k == 0 else "RockDark", subdiv=2, scale=(sx, sy, sz), jitter=0.18,
               seed=seed * 13 + kind)
        top = max(top, z + r * sz * 0.8)
    r0, x0, y0, z0, sx0, sy0, sz0, _ = ROCK_SHAPES[kind][0]
    if cap == "moss":
        m.ball(r0 * 0.9, (x0, y0, z0 + r0 * sz0 * 0.72), "Moss", subdiv=1, scale=(sx0, sy0, 0.45), seed=kind)
    elif cap == "snow":
        m.ball(r0 * 0.92, (x0, y0, z0 + r0 * sz0 * 0.7), "Snow", subdiv=2, scale=(sx0, sy0, 0.45))
    m.floor()
    return m


BUILDERS = {
    "CommonTree_1": lambda: common_tree(1), "CommonTree_2": lambda: common_tree(2),
    "CommonTree_3": lambda: common_tree(3),
    "CommonTree_Autumn_1": lambda: common_tree(1, ("AutumnOrange", "AutumnRed", "AutumnYellow")),
    "CommonTree_Autumn_2": lambda: common_tree(3, ("AutumnYellow", "AutumnOrange", "AutumnRed")),
    "CommonTree_Dead_1": lambda: dead_tree(1), "CommonTree_Dead_2": lambda: dead_tree(2),
    "CommonTree_Dead_3": lambda: dead_tree(3), "CommonTree_Dead_Snow_1": lambda: dead_tree(1, snow=True),
    "PineTree_1": lambda: pine(1), "PineTree_2": lambda: pine(2), "PineTree_3": lambda: pine(3),
    "PineTree_Autumn_1": lambda: pine(2, ("Larch", "AutumnOrange")),
    "PineTree_Snow_1": lambda: pine(1, snow=True), "PineTree_Snow_2": lambda: pine(2, snow=True),
    "PineTree_Snow_3": lambda: pine(3, snow=True),
    "PalmTree_1": lambda: palm(1), "PalmTree_2": lambda: palm(2),
    "Willow_Dead_1": lambda: willow_dead(1), "Willow_Dead_2": lambda: willow_dead(2),
    "BirchTree_Dead_1": birch_dead,
    "Bush_1": lambda: bush(1), "Bush_2": lambda: bush(2), "BushBerries_1": lambda: bush(1, berries=True),
    "Bush_Snow_1": lambda: bush(2, snow=True),
    "Cactus_1": lambda: cactus(1), "Cactus_2": lambda: cactus(2), "Cactus_3": lambda: cactus(3),
    "Cactus_4": lambda: cactus(4), "CactusFlowers_2": cactus_flowers,
    "Flowers": flowers, "Grass": lambda: grass(1), "Grass_2": lambda: grass(2),
    "TreeStump": stump, "TreeStump_Moss": lambda: stump("moss"), "TreeStump_Snow": lambda: stump("snow"),
    "WoodLog": log, "WoodLog_Moss": lambda: log(True),
    "Rock_Moss_1": lambda: rock(1, "moss"), "Rock_Moss_2": lambda: rock(2, "moss"),
    "Rock_Moss_3": lambda: rock(3, "moss"),
    "Rock_Snow_1": lambda: rock(1, "snow"), "Rock_Snow_2": lambda: rock(5, "snow"),
    "Rock_Snow_3": lambda: rock(6, "snow"),
}
for _k in range(1, 8):
    BUILDERS[f"Rock_{_k}"] = (lambda k: (lambda: rock(k)))(_k)


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    out_dir = argv[0] if argv else "assets/models/q_nature"
    only = set(argv[1:])
    for name in sorted(BUILDERS):
        if only and name not in only:
            continue
        kit.reset()
        materials()
        mesh = BUILDERS[name]()
        mesh.floor()  # nothing may reach below the ground the prop is placed on
        mesh.build(name)
        # unused palette entries are not written to the file
        for mat in list(kit.bpy.data.materials):
            if mat.users == 0:
                kit.bpy.data.materials.remove(mat)
        tris = kit.triangles()
        kit.to_y_up_for_fbx()
        path = os.path.join(out_dir, name + ".fbx")
        kit.export_fbx(path)
        print(f"model  {path}  {tris} triangles", flush=True)


main()
