"""Renders model files into one labelled grid picture, for looking over the models.

  blender -b --factory-startup -P contact_sheet.py -- OUT.png COLUMNS CELL_PX FILE...

Each file is imported, scaled so its largest side fits a cell, stood on the cell's floor
and seen from the front-left at a slight height (Workbench renderer, flat studio light,
material colours). Only for people to look at: the picture is not a project file.
"""
import math
import os
import sys

import bpy
import numpy
from mathutils import Vector

# Blender 3.4's glTF importer still uses numpy's removed alias np.bool.
if "bool" not in numpy.__dict__:
    numpy.bool = bool


def import_file(path):
    before = set(bpy.data.objects)
    if path.endswith(".fbx"):
        bpy.ops.import_scene.fbx(filepath=path)
    else:
        bpy.ops.import_scene.gltf(filepath=path)
    return [ob for ob in bpy.data.objects if ob not in before]


def bounds(objs):
    lo = Vector((1e9, 1e9, 1e9))
    hi = Vector((-1e9, -1e9, -1e9))
    for ob in objs:
        if ob.type != "MESH":
            continue
        for c in ob.bound_box:
            w = ob.matrix_world @ Vector(c)
            lo = Vector(map(min, lo, w))
            hi = Vector(map(max, hi, w))
    return lo, hi


def main():
    argv = sys.argv[sys.argv.index("--") + 1:]
    out, cols, cell_px, files = argv[0], int(argv[1]), int(argv[2]), argv[3:]
    for ob in list(bpy.data.objects):
        bpy.data.objects.remove(ob, do_unlink=True)
    rows = (len(files) + cols - 1) // cols
    cell = 3.0
    for i, f in enumerate(files):
        objs = import_file(f)
        roots = [ob for ob in objs if ob.parent is None]
        bpy.context.view_layer.update()
        lo, hi = bounds(objs)
        size = max(hi - lo)
        s = 2.2 / max(size, 0.01)
        col, row = i % cols, i // cols
        centre = (lo + hi) / 2
        for ob in roots:
            ob.matrix_world = ob.matrix_world.copy()
            ob.location = (ob.location - Vector((centre.x, centre.y, lo.z))) * s
            ob.scale = ob.scale * s
            ob.location += Vector((col * cell, 0, -row * cell - 1.1))
        bpy.ops.object.text_add(location=(col * cell - 1.4, -1.2, -row * cell - 1.45))
        txt = bpy.context.object
        txt.data.body = os.path.basename(f)
        txt.data.size = 0.22
        txt.rotation_euler = (math.radians(90), 0, 0)
    cam_data = bpy.data.cameras.new("cam")
    cam_data.type = "ORTHO"
    cam_data.ortho_scale = max(cols, rows) * cell
    cam = bpy.data.objects.new("cam", cam_data)
    bpy.context.scene.collection.objects.link(cam)
    cx = (cols - 1) * cell / 2
    cz = -(rows - 1) * cell / 2
    cam.location = (cx + 10 * math.sin(math.radians(-25)), -10 * math.cos(math.radians(25)), cz + 3.2)
    cam.rotation_euler = (math.radians(72), 0, math.radians(-25))
    sc = bpy.context.scene
    sc.camera = cam
    sc.render.engine = "BLENDER_WORKBENCH"
    sc.display.shading.light = "STUDIO"
    sc.display.shading.color_type = "MATERIAL"
    sc.display.shading.show_shadows = False
    sc.display.shading.show_cavity = False
    sc.render.resolution_x = cols * cell_px
    sc.render.resolution_y = rows * cell_px
    cam_data.sensor_fit = "HORIZONTAL" if cols >= rows else "VERTICAL"
    sc.render.filepath = out
    bpy.ops.render.render(write_still=True)


main()
