"""Builds the four tank models and writes them as FBX.

  blender -b --factory-startup -P build_tanks.py -- OUT_DIR

Four silhouettes that read apart at phone size: 0 a light six-wheeled scout car, 1 a
medium tank (the player's), 2 a wide heavy tank with side skirts, 3 a tracked artillery
gun with a long raised barrel. Front along -x, about 2.7 long, ground at z = 0.
Parts: "Hull" (root) with the wheels under it, "Tank_Turret" (root) and "Tank_Gun", which
hangs under the turret on variants 0 and 2 and directly under the root on 1 and 3. The
recoloured materials are Main, Main_Light, Main_Dark, Main_Details and Wheels; "Metal"
and "Lamp" keep their own colours. The clip "<name>_Forward" rolls every wheel once a second.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kit  # noqa: E402


def materials():
    kit.material("Main", (0.30, 0.36, 0.18))
    kit.material("Main_Light", (0.45, 0.52, 0.28))
    kit.material("Main_Dark", (0.17, 0.21, 0.10))
    kit.material("Main_Details", (0.10, 0.10, 0.09))
    kit.material("Wheels", (0.05, 0.05, 0.05), rough=0.9)
    kit.material("Metal", (0.35, 0.36, 0.38), rough=0.45, metal=0.6)
    kit.material("Lamp", "#ffe9a0", rough=0.3)


def wheel(name, hull, x, y, z, r, width, segs=10):
    """A road wheel: tyre, hub and three bolts, so its turning is visible."""
    m = kit.Mesh()
    m.cyl(r, width, (0, 0, 0), "Wheels", segs=segs, rot=(90, 0, 0))
    side = 1 if y > 0 else -1
    m.cyl(r * 0.55, width * 0.3, (0, side * width * 0.55, 0), "Main_Details", segs=segs, rot=(90, 0, 0))
    for k in range(3):
        import math
        a = k * 2 * math.pi / 3
        m.box((r * 0.18, width * 0.2, r * 0.18),
              (r * 0.32 * math.cos(a), side * width * 0.72, r * 0.32 * math.sin(a)), "Main_Light")
    return m.build(name, parent=hull, loc=(x, y, z))


def track(m, y, x0, x1, z_bottom, height, width):
    """Track band: a flat box with rounded ends."""
    r = height / 2
    zc = z_bottom + r
    m.box((x1 - x0, width, height), ((x0 + x1) / 2, y, zc), "Wheels")
    for x in (x0, x1):
        m.cyl(r, width, (x, y, zc), "Wheels", segs=8, rot=(90, 0, 0))


def tracked_wheels(hull, prefix, xs, y, z, r, width):
    out = []
    for side, sy in (("L", y), ("R", -y)):
        for i, x in enumerate(xs):
            out.append(wheel(f"{prefix}_{side}{i + 1}", hull, x, sy, z, r, width))
    return out


def exhaust_and_lamps(m, x_front, x_rear, z_lamp, y_lamp, z_exh, y_exh):
    for sy in (y_lamp, -y_lamp):
        m.cyl(0.06, 0.06, (x_front, sy, z_lamp), "Lamp", segs=8, rot=(0, 90, 0))
    for sy in (y_exh, -y_exh):
        m.cyl(0.05, 0.16, (x_rear, sy, z_exh), "Main_Details", segs=8, rot=(0, 90, 0))


def scout():
    """Variant 0: fast six-wheeled scout car with a small round turret."""
    h = kit.Mesh()
    h.box((2.1, 0.9, 0.22), (0.0, 0, 0.45), "Main_Dark")
    h.wedge((2.2, 1.0, 0.42), (0.0, 0, 0.77), "Main", top_scale=(0.72, 0.86), top_shift=(0.18, 0))
    h.wedge((0.45, 0.92, 0.3), (-1.08, 0, 0.6), "Main_Light", top_scale=(0.3, 0.9), top_shift=(0.14, 0))
    for x in (-0.78, 0.0, 0.78):
        for sy in (0.56, -0.56):
            h.box((0.7, 0.26, 0.05), (x, sy, 0.66), "Main_Dark")
    h.box((0.5, 0.5, 0.05), (0.55, 0, 1.0), "Main_Light")
    h.box((0.3, 0.12, 0.12), (0.6, 0.38, 1.04), "Main_Details")
    exhaust_and_lamps(h, -1.28, 1.12, 0.62, 0.32, 0.7, 0.3)
    hull = h.build("Hull")
    wheels = []
    for side, sy in (("L", 0.55), ("R", -0.55)):
        for i, x in enumerate((-0.75, 0.0, 0.75)):
            wheels.append(wheel(f"Wheel_{side}{i + 1}", hull, x, sy, 0.3, 0.3, 0.2, segs=12))
    t = kit.Mesh()
    t.cyl(0.36, 0.26, (0, 0, 0.13), "Main_Light", segs=10, r2=0.3)
    t.cyl(0.3, 0.04, (0, 0, 0.28), "Main", segs=10)
    t.cyl(0.1, 0.08, (0.1, 0.1, 0.33), "Main_Details", segs=8)
    t.box((0.02, 0.02, 0.6), (0.25, -0.2, 0.58), "Main_Details")
    turret = t.build("Tank_Turret", loc=(0.15, 0, 0.98))
    g = kit.Mesh()
    g.box((0.16, 0.18, 0.14), (-0.02, 0, 0), "Main_Details")
    g.cyl(0.045, 1.2, (-0.62, 0, 0), "Main_Dark", segs=8, rot=(0, 90, 0))
    g.cyl(0.06, 0.12, (-1.2, 0, 0), "Metal", segs=8, rot=(0, 90, 0))
    g.build("Tank_Gun", parent=turret, loc=(-0.32, 0, 0.13))
    return wheels


def medium():
    """Variant 1: the player's medium tank; its gun hangs directly under the root (recoils)."""
    h = kit.Mesh()
    track(h, 0.62, -1.12, 1.12, 0.06, 0.5, 0.32)
    h.box((2.2, 1.0, 0.3), (0.0, 0, 0.45), "Main_Dark")
    h.wedge((2.3, 1.1, 0.3), (0.05, 0, 0.75), "Main", top_scale=(0.84, 0.92), top_shift=(0.12, 0))
    h.wedge((0.5, 1.05, 0.3), (-1.1, 0, 0.58), "Main_Light", top_scale=(0.25, 1.0), top_shift=(0.16, 0))
    for sy in (0.62, -0.62):
        h.box((2.45, 0.4, 0.05), (0.0, sy, 0.6), "Main_Dark")
    h.box((1.5, 0.8, 0.03), (0.25, 0, 0.91), "Main_Light")
    h.box((0.35, 0.16, 0.14), (0.9, 0.35, 0.96), "Main_Details")
    exhaust_and_lamps(h, -1.3, 1.22, 0.68, 0.38, 0.72, 0.3)
    hull = h.build("Hull")
    wheels = tracked_wheels(hull, "Wheel", (-0.84, -0.42, 0.0, 0.42, 0.84), 0.8, 0.26, 0.2, 0.08)
    t = kit.Mesh()
    t.cyl(0.5, 0.3, (0.05, 0, 0.15), "Main_Light", segs=8, r2=0.4, scale=(1.15, 0.9, 1.0))
    t.cyl(0.4, 0.03, (0.05, 0, 0.31), "Main", segs=8, scale=(1.15, 0.9, 1.0))
    t.cyl(0.14, 0.12, (0.22, 0.18, 0.36), "Main_Details", segs=8)
    t.box((0.3, 0.5, 0.2), (0.62, 0, 0.14), "Main_Light")
    t.box((0.18, 0.4, 0.24), (-0.52, 0, 0.14), "Main_Details")
    turret = t.build("Tank_Turret", loc=(0.15, 0, 0.92))
    g = kit.Mesh()
    g.cyl(0.075, 1.05, (-0.52, 0, 0), "Main_Dark", segs=8, rot=(0, 90, 0))
    g.cyl(0.1, 0.16, (-1.02, 0, 0), "Metal", segs=8, rot=(0, 90, 0))
    g.cyl(0.09, 0.12, (-0.12, 0, 0), "Main_Details", segs=8, rot=(0, 90, 0))
    g.build("Tank_Gun", loc=(-0.5, 0, 1.06))
    return wheels


def heavy():
    """Variant 2: wide heavy tank with skirts, a big boxy turret and a thick gun."""
    h = kit.Mesh()
    track(h, 0.72, -1.12, 1.12, 0.05, 0.58, 0.38)
    h.box((2.3, 1.2, 0.36), (0.05, 0, 0.5), "Main_Dark")
    h.wedge((2.4, 1.5, 0.4), (0.08, 0, 0.86), "Main", top_scale=(0.86, 0.94), top_shift=(0.12, 0))
    h.wedge((0.55, 1.4, 0.42), (-1.12, 0, 0.62), "Main_Light", top_scale=(0.2, 1.0), top_shift=(0.2, 0))
    for sy in (0.82, -0.82):
        h.wedge((2.3, 0.08, 0.34), (0.02, sy, 0.5), "Main_Dark", top_scale=(1.04, 1.0))
        for k in range(4):
            h.box((0.5, 0.02, 0.22), (-0.78 + k * 0.54, sy * 1.04, 0.5), "Main_Light")
    h.box((0.5, 0.3, 0.14), (0.95, 0.45, 1.12), "Main_Details")
    h.box((0.5, 0.3, 0.14), (0.95, -0.45, 1.12), "Main_Details")
    exhaust_and_lamps(h, -1.36, 1.28, 0.78, 0.5, 0.86, 0.4)
    hull = h.build("Hull")
    wheels = tracked_wheels(hull, "Wheel", (-0.9, -0.54, -0.18, 0.18, 0.54, 0.9), 0.92, 0.22, 0.17, 0.08)
    t = kit.Mesh()
    t.wedge((1.35, 1.2, 0.5), (0.05, 0, 0.25), "Main_Light", top_scale=(0.84, 0.86), top_shift=(0.05, 0))
    t.box((0.5, 1.0, 0.38), (0.75, 0, 0.21), "Main_Dark")
    t.box((0.9, 0.8, 0.04), (0.1, 0, 0.51), "Main")
    t.cyl(0.17, 0.16, (0.25, 0.28, 0.58), "Main_Details", segs=8)
    t.cyl(0.12, 0.1, (0.3, -0.3, 0.55), "Main_Details", segs=8)
    t.box((0.22, 0.7, 0.36), (-0.66, 0, 0.22), "Main_Details")
    turret = t.build("Tank_Turret", loc=(0.25, 0, 1.06))
    g = kit.Mesh()
    g.cyl(0.11, 1.0, (-0.5, 0, 0), "Main_Dark", segs=10, rot=(0, 90, 0))
    g.box((0.2, 0.3, 0.22), (-1.02, 0, 0), "Metal")
    g.build("Tank_Gun", parent=turret, loc=(-0.76, 0, 0.24))
    return wheels


def artillery():
    """Variant 3: tracked artillery with a rear casemate and a long raised barrel."""
    import math
    h = kit.Mesh()
    track(h, 0.6, -1.1, 1.1, 0.06, 0.44, 0.3)
    h.box((2.2, 0.95, 0.28), (0.0, 0, 0.42), "Main_Dark")
    h.wedge((2.25, 1.0, 0.22), (0.0, 0, 0.66), "Main", top_scale=(0.88, 0.95), top_shift=(0.1, 0))
    h.wedge((0.45, 0.95, 0.26), (-1.05, 0, 0.52), "Main_Light", top_scale=(0.3, 1.0), top_shift=(0.12, 0))
    for sy in (0.6, -0.6):
        h.box((2.3, 0.36, 0.04), (0.0, sy, 0.56), "Main_Dark")
    h.wedge((0.18, 1.0, 0.4), (1.25, 0, 0.35), "Main_Details", top_scale=(1.0, 0.8))
    for k in range(3):
        h.box((0.18, 0.2, 0.16), (-0.7 + k * 0.24, 0.34, 0.85), "Main_Details")
    exhaust_and_lamps(h, -1.26, 1.16, 0.6, 0.36, 0.62, 0.36)
    hull = h.build("Hull")
    wheels = tracked_wheels(hull, "Wheel", (-0.8, -0.4, 0.0, 0.4, 0.8), 0.76, 0.22, 0.18, 0.08)
    t = kit.Mesh()
    t.box((1.05, 0.95, 0.08), (0.0, 0, 0.04), "Main")
    for sy in (0.44, -0.44):
        t.wedge((1.05, 0.07, 0.52), (0.0, sy, 0.34), "Main", top_scale=(0.8, 1.0), top_shift=(0.1, 0))
    t.wedge((0.08, 0.95, 0.5), (-0.5, 0, 0.33), "Main_Light", top_scale=(1.0, 1.0), top_shift=(0.06, 0))
    t.box((0.08, 0.95, 0.34), (0.5, 0, 0.25), "Main")
    t.box((0.28, 0.3, 0.22), (0.2, -0.2, 0.19), "Main_Details")
    turret = t.build("Tank_Turret", loc=(0.35, 0, 0.72))
    g = kit.Mesh()
    tilt = math.radians(12.0)
    length = 1.65
    d = (-math.cos(tilt), 0.0, math.sin(tilt))
    g.box((0.3, 0.3, 0.26), (0.0, 0, 0.0), "Main_Details")
    g.cyl(0.07, length, (d[0] * length / 2, 0, d[2] * length / 2), "Main_Dark", segs=8, rot=(0, -78, 0))
    g.cyl(0.095, 0.18, (d[0] * (length - 0.05), 0, d[2] * (length - 0.05)), "Metal", segs=8, rot=(0, -78, 0))
    g.cyl(0.1, 0.5, (d[0] * 0.3, 0, d[2] * 0.3), "Main_Details", segs=8, rot=(0, -78, 0))
    g.build("Tank_Gun", loc=(-0.12, 0, 1.1))
    return wheels


VARIANTS = (("Tank", scout), ("Tank2", medium), ("Tank3", heavy), ("Tank4", artillery))


def main():
    argv = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    out_dir = argv[0] if argv else "assets/models/q_tanks"
    for name, fn in VARIANTS:
        kit.reset()
        materials()
        wheels = fn()
        tris = kit.triangles()
        kit.to_y_up_for_fbx()
        # after the y-up turn a wheel's axle is its local z axis; rolling toward -x is +z
        kit.spin_clip(wheels, 2, frames=24, turns=1.0)
        path = os.path.join(out_dir, name + ".fbx")
        kit.export_fbx(path, clip=name + "_Forward")
        print(f"model  {path}  {tris} triangles", flush=True)


main()
