"""Builds the man-made props (crates, boxes, sandbag trenches, gas tank, barrels, cone,
barrier, container, tyres, debris, broken car, water tank, pipes, a small structure) and
writes each as glTF (.gltf with its .bin).

  blender -b --factory-startup -P build_props.py -- OUT_DIR

Same style as the nature props: chunky, flat-shaded, saturated colours, one mesh object
per prop named after its file, standing on its origin.
"""
import math
import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402

PALETTE = {
    "Wood": "#c8904e", "WoodDark": "#8e5e30", "Cardboard": "#caa06a", "CardboardDark": "#a97f4c",
    "Tape": "#eadcae", "Sack": "#cdb98e", "SackDark": "#b09a70", "Steel": "#8e959e",
    "SteelDark": "#5e646c", "Red": "#d8402e", "Yellow": "#f2c14e", "Orange": "#ff7a2e",
    "White": "#f2f2f0", "Black": "#2a2a2c", "Concrete": "#bdb8ae", "ContainerBlue": "#3f7fbf",
    "ContainerDark": "#2f6196", "Rubber": "#2c2c30", "Rust": "#a0603a", "RustDark": "#7a4428",
    "Glass": "#9fd4ee", "CarGreen": "#6f9a6a", "TankBlue": "#6aa6c8", "Roof": "#c8503a",
}


def materials():
    for name, col in PALETTE.items():
        kit.material(name, col, rough=0.7, metal=0.0)


def crate():
    m = kit.Mesh()
    s = 0.8
    m.box((s, s, s), (0, 0, s / 2), "Wood")
    t = 0.08
    for x in (-1, 1):
        for y in (-1, 1):
            m.box((t, t, s + 0.02), (x * (s / 2 - t / 2 + 0.01), y * (s / 2 - t / 2 + 0.01), s / 2), "WoodDark")
    for z in (t / 2 - 0.01, s - t / 2 + 0.01):
        m.box((s + 0.02, t, t), (0, s / 2, z), "WoodDark")
        m.box((s + 0.02, t, t), (0, -s / 2, z), "WoodDark")
        m.box((t, s + 0.02, t), (s / 2, 0, z), "WoodDark")
        m.box((t, s + 0.02, t), (-s / 2, 0, z), "WoodDark")
    # diagonal braces on two faces
    m.box((1.0, 0.03, 0.08), (0, -s / 2 - 0.01, s / 2), "WoodDark", rot=(0, 45, 0))
    m.box((0.03, 1.0, 0.08), (s / 2 + 0.01, 0, s / 2), "WoodDark", rot=(45, 0, 0))
    return m


def cardboard_boxes():
    m = kit.Mesh()
    for (x, y, z, w, d, h, rot) in ((0, 0, 0, 0.7, 0.55, 0.45, 0), (0.55, 0.1, 0, 0.5, 0.5, 0.4, 12),
                                    (0.1, 0.0, 0.45, 0.5, 0.45, 0.35, -10)):
        m.box((w, d, h), (x, y, z + h / 2), "Cardboard", rot=(0, 0, rot))
        m.box((0.12, d + 0.01, 0.01), (x, y, z + h + 0.003), "Tape", rot=(0, 0, rot))
        m.box((w * 0.98, 0.01, h * 0.2), (x, y, z + h * 0.85), "CardboardDark", rot=(0, 0, rot))
    return m


def sandbags(length, rows):
    """A parapet of sandbags laid like bricks, bowed slightly toward the front."""
    rng = random.Random(int(length * 10) + rows)
    m = kit.Mesh()
    bag_w, bag_d, bag_h = 0.46, 0.3, 0.17
    for r in range(rows):
        n = max(1, int(length / bag_w) - r)
        x0 = -(n - 1) * bag_w / 2
        for k in range(n):
            x = x0 + k * bag_w
            y = -0.35 * (1.0 - (2 * x / length) ** 2) if length > 0 else 0.0
            yaw = math.degrees(math.atan2(-1.4 * x / length, 1.0)) * 0.5 + rng.uniform(-5, 5)
            m.wedge((bag_w * 0.96, bag_d, bag_h), (x, y, bag_h / 2 + r * bag_h * 0.95),
                    "Sack" if (k + r) % 2 else "SackDark", top_scale=(0.86, 0.72), rot=(0, 0, yaw))
    return m


def gas_tank():
    m = kit.Mesh()
    m.cyl(0.42, 1.3, (0, 0, 0.62), "White", segs=12, rot=(0, 90, 0))
    for x in (-0.65, 0.65):
        m.ball(0.42, (x, 0, 0.62), "White", subdiv=2, scale=(0.45, 1.0, 1.0))
    m.box((1.36, 0.02, 0.16), (0, -0.42, 0.62), "Red")
    for x in (-0.4, 0.4):
        m.box((0.12, 0.7, 0.28), (x, 0, 0.14), "SteelDark")
    m.cyl(0.06, 0.16, (0.0, 0, 1.1), "Steel", segs=8)
    m.cyl(0.1, 0.04, (0.0, 0, 1.18), "Red", segs=8)
    return m


def barrel():
    m = kit.Mesh()
    h = 0.9
    m.cyl(0.32, h, (0, 0, h / 2), "Red", segs=12)
    for z in (0.08, 0.3, 0.6, 0.82):
        m.cyl(0.335, 0.04, (0, 0, z), "SteelDark", segs=12)
    m.cyl(0.333, 0.16, (0, 0, 0.45), "Yellow", segs=12)
    # hazard mark: a black triangle on the yellow band
    m.prism(((-0.08, -0.06), (0.08, -0.06), (0.0, 0.08)), 0.02, (0, -0.34, 0.45), "Black")
    m.cyl(0.05, 0.03, (0.15, 0.0, h + 0.01), "SteelDark", segs=6)
    return m


def traffic_cone():
    m = kit.Mesh()
    m.box((0.42, 0.42, 0.05), (0, 0, 0.025), "Orange")
    m.cyl(0.17, 0.46, (0, 0, 0.28), "Orange", segs=10, r2=0.04)
    m.cyl(0.14, 0.08, (0, 0, 0.19), "White", segs=10, r2=0.12)
    m.cyl(0.098, 0.07, (0, 0, 0.34), "White", segs=10, r2=0.08)
    return m


def barrier():
    m = kit.Mesh()
    # a concrete road barrier with a red and white stripe board on top
    m.wedge((1.6, 0.55, 0.45), (0, 0, 0.225), "Concrete", top_scale=(1.0, 0.45))
    m.box((1.6, 0.22, 0.12), (0, 0, 0.51), "Concrete")
    for k in range(5):
        m.box((0.32, 0.24, 0.2), (-0.64 + k * 0.32, 0, 0.67), "Red" if k % 2 == 0 else "White")
    return m


def container():
    m = kit.Mesh()
    L, W, H = 2.6, 1.25, 1.3
    m.box((L, W, H), (0, 0, H / 2), "ContainerBlue")
    for k in range(9):
        x = -L / 2 + 0.15 + k * (L - 0.3) / 8
        m.box((0.06, W + 0.04, H - 0.1), (x, 0, H / 2), "ContainerDark")
    m.box((L + 0.04, W + 0.04, 0.08), (0, 0, H - 0.04), "ContainerDark")
    m.box((L + 0.04, W + 0.04, 0.08), (0, 0, 0.04), "ContainerDark")
    # doors at one end with their locking bars
    m.box((0.04, W - 0.1, H - 0.2), (L / 2 + 0.02, 0, H / 2), "ContainerDark")
    for y in (-0.3, -0.1, 0.1, 0.3):
        m.box((0.04, 0.04, H - 0.25), (L / 2 + 0.05, y, H / 2), "Steel")
    return m


def tyre(m, loc, rot, r=0.36, w=0.24):
    m.cyl(r, w, loc, "Rubber", segs=12, rot=rot)
    m.cyl(r * 0.5, w + 0.01, loc, "SteelDark", segs=12, rot=rot)


def debris_tires():
    m = kit.Mesh()
    tyre(m, (0, 0, 0.12), (0, 0, 0))
    tyre(m, (0.05, 0.03, 0.37), (0, 0, 0))
    tyre(m, (0.62, 0.1, 0.34), (0, -72, 0))
    return m


def debris_pile():
    rng = random.Random(900)
    m = kit.Mesh()
    m.ball(0.7, (0, 0, 0.0), "RustDark", subdiv=2, scale=(1.2, 1.0, 0.6), jitter=0.15, seed=4)
    mats = ("Rust", "Steel", "WoodDark", "SteelDark", "Red")
    for k in range(9):
        a = k * 2.4
        x, y = 0.45 * math.cos(a) * rng.uniform(0.3, 1.0), 0.35 * math.sin(a) * rng.uniform(0.3, 1.0)
        size = (rng.uniform(0.15, 0.5), rng.uniform(0.1, 0.3), rng.uniform(0.05, 0.2))
        m.box(size, (x, y, 0.3 + rng.uniform(0, 0.25)), mats[k % 5],
              rot=(rng.uniform(-30, 30), rng.uniform(-30, 30), rng.uniform(0, 180)))
    m.cyl(0.06, 0.9, (0.1, -0.1, 0.5), "Steel", segs=6, rot=(0, 70, 30))
    m.floor()
    return m


def broken_car():
    m = kit.Mesh()
    m.box((2.2, 1.0, 0.45), (0, 0, 0.5), "CarGreen", rot=(0, 3, 0))
    m.wedge((1.2, 0.9, 0.42), (0.15, 0, 0.93), "CarGreen", top_scale=(0.7, 0.9), top_shift=(0.08, 0), rot=(0, 3, 0))
    m.wedge((1.22, 0.92, 0.3), (0.15, 0, 0.94), "Glass", top_scale=(0.68, 0.88), top_shift=(0.08, 0), rot=(0, 3, 0))
    m.box((0.8, 0.6, 0.05), (-0.7, 0.1, 0.8), "Rust", rot=(0, -18, 8))
    m.box((0.4, 0.6, 0.3), (0.8, -0.2, 0.55), "Rust")
    for x, y, present in ((-0.7, 0.5, True), (0.7, 0.5, True), (-0.7, -0.5, True), (0.7, -0.5, False)):
        if present:
            tyre(m, (x, y, 0.3), (90, 0, 0), r=0.3, w=0.18)
    m.box((0.3, 0.3, 0.3), (0.75, -0.45, 0.15), "RustDark")
    m.floor()
    return m


def water_tank():
    m = kit.Mesh()
    for x in (-0.55, 0.55):
        for y in (-0.55, 0.55):
            m.box((0.1, 0.1, 1.3), (x, y, 0.65), "WoodDark")
    m.box((1.3, 0.05, 0.06), (0, 0.56, 0.6), "WoodDark", rot=(0, 40, 0))
    m.box((0.05, 1.3, 0.06), (0.56, 0, 0.6), "WoodDark", rot=(40, 0, 0))
    m.box((1.4, 1.4, 0.08), (0, 0, 1.34), "Wood")
    m.cyl(0.75, 1.0, (0, 0, 1.88), "TankBlue", segs=12)
    for z in (1.55, 1.9, 2.25):
        m.cyl(0.77, 0.05, (0, 0, z), "SteelDark", segs=12)
    m.cyl(0.82, 0.42, (0, 0, 2.59), "Roof", segs=12, r2=0.05)
    for k in range(6):
        m.box((0.3, 0.04, 0.03), (0.0, -0.78, 0.3 + k * 0.32), "SteelDark")
    for x in (-0.15, 0.15):
        m.box((0.03, 0.04, 2.2), (x, -0.78, 1.1), "SteelDark")
    return m


def pipes():
    m = kit.Mesh()
    for x in (-0.55, 0.55):
        m.box((0.14, 1.1, 0.12), (x, 0, 0.06), "WoodDark")
    rows = ((-0.34, 0.3), (0.0, 0.3), (0.34, 0.3), (-0.17, 0.58), (0.17, 0.58))
    for k, (y, z) in enumerate(rows):
        m.cyl(0.17, 1.5, (0.03 * (k % 2), y, z - 0.05), "Steel" if k % 2 == 0 else "Rust", segs=10, rot=(0, 90, 0))
        m.cyl(0.11, 1.52, (0.03 * (k % 2), y, z - 0.05), "Black", segs=10, rot=(0, 90, 0))
    m.floor()
    return m


def structure():
    m = kit.Mesh()
    h = 2.2
    for x in (-0.7, 0.7):
        for y in (-0.7, 0.7):
            m.box((0.14, 0.14, h + 0.8), (x, y, (h + 0.8) / 2), "WoodDark")
    m.box((1.7, 1.7, 0.12), (0, 0, h), "Wood")
    for sx, sy, w, d in ((0, 0.75, 1.55, 0.06), (0, -0.75, 1.55, 0.06), (0.75, 0, 0.06, 1.55)):
        m.box((w, d, 0.42), (sx, sy, h + 0.27), "Wood")
    m.wedge((1.9, 1.9, 0.45), (0, 0, h + 1.0), "Roof", top_scale=(0.05, 1.0))
    m.box((1.4, 0.06, 0.08), (0, 0.72, 1.1), "WoodDark", rot=(0, 35, 0))
    m.box((1.4, 0.06, 0.08), (0, -0.72, 1.1), "WoodDark", rot=(0, -35, 0))
    for k in range(7):
        m.box((0.4, 0.04, 0.04), (-0.9, 0, 0.3 + k * 0.3), "WoodDark", rot=(0, 0, 90))
    for y in (-0.2, 0.2):
        m.box((0.04, 0.04, h), (-0.9, y, h / 2), "WoodDark")
    m.box((0.5, 0.5, 0.4), (0.2, 0.1, 0.2), "Sack")
    return m


BUILDERS = {
    "Crate": crate, "CardboardBoxes_1": cardboard_boxes,
    "SackTrench_Small": lambda: sandbags(1.6, 2), "SackTrench": lambda: sandbags(2.6, 3),
    "GasTank": gas_tank, "ExplodingBarrel": barrel, "TrafficCone": traffic_cone,
    "Barrier_Single": barrier, "Container_Small": container, "Debris_Tires": debris_tires,
    "Debris_Pile": debris_pile, "Debris_BrokenCar": broken_car, "WaterTank_Floor": water_tank,
    "Pipes": pipes, "Structure_1": structure,
}


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    out_dir = argv[0] if argv else "assets/models/q_props"
    only = set(argv[1:])
    for name in sorted(BUILDERS):
        if only and name not in only:
            continue
        kit.reset()
        materials()
        mesh = BUILDERS[name]()
        mesh.floor()  # nothing may reach below the ground the prop is placed on
        mesh.build(name)
        for mat in list(kit.bpy.data.materials):
            if mat.users == 0:
                kit.bpy.data.materials.remove(mat)
        tris = kit.triangles()
        path = os.path.join(out_dir, name + ".gltf")
        kit.export_gltf(path)
        print(f"model  {path}  {tris} triangles", flush=True)


main()
