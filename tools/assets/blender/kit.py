"""Shared building blocks of the model scripts: scene reset, flat-shaded primitive meshes,
named materials, and the two exporters (FBX and glTF) with the settings the game's
importer needs. Runs inside Blender (bpy); every model script imports it.

Models are built in Blender's own frame (z up, front of a vehicle along -x), one mesh
object per moving part, with parents set directly so no parent-inverse matrix appears.
"""
import math
import os
import random
import types
import datetime

import bmesh
import bpy
from mathutils import Euler, Matrix, Vector

# Blender z-up to the files' y-up frame: (x, y, z) -> (x, z, -y).
Z_TO_Y = Matrix.Rotation(-math.pi / 2, 4, "X")


def hex_color(h):
    """'#rrggbb' -> linear RGB tuple (Blender material colours are linear)."""
    h = h.lstrip("#")
    srgb = [int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4)]
    return tuple(c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in srgb)


def reset():
    """Empties the file: objects, meshes, materials, actions; scene renamed to a neutral name."""
    for ob in list(bpy.data.objects):
        bpy.data.objects.remove(ob, do_unlink=True)
    for coll in (bpy.data.meshes, bpy.data.materials, bpy.data.actions, bpy.data.cameras, bpy.data.lights):
        for block in list(coll):
            coll.remove(block)
    scene = bpy.context.scene
    scene.name = "Scene"
    scene.frame_start = 0
    scene.frame_end = 0
    scene.render.fps = 24
    scene.frame_set(0)


def material(name, color, rough=0.75, metal=0.0):
    """Returns the material of that name, creating a plain principled one with the colour."""
    mat = bpy.data.materials.get(name)
    if mat is not None:
        return mat
    mat = bpy.data.materials.new(name)
    mat.use_nodes = True
    bsdf = mat.node_tree.nodes.get("Principled BSDF")
    col = hex_color(color) if isinstance(color, str) else tuple(color)
    bsdf.inputs["Base Color"].default_value = (col[0], col[1], col[2], 1.0)
    bsdf.inputs["Roughness"].default_value = rough
    bsdf.inputs["Metallic"].default_value = metal
    bsdf.inputs["Specular"].default_value = 0.3
    mat.diffuse_color = (col[0], col[1], col[2], 1.0)
    return mat


def _matrix(loc, rot, scale):
    m = Matrix.Translation(Vector(loc)) @ Euler([math.radians(a) for a in rot], "XYZ").to_matrix().to_4x4()
    s = scale if isinstance(scale, (tuple, list)) else (scale, scale, scale)
    return m @ Matrix.Diagonal((s[0], s[1], s[2], 1.0))


class Mesh:
    """Collects flat-shaded primitives, each with a material name, into one mesh."""

    def __init__(self):
        self.bm = bmesh.new()
        self.mats = []

    def _tag(self, verts, mat):
        if mat not in self.mats:
            self.mats.append(mat)
        idx = self.mats.index(mat)
        for f in {f for v in verts for f in v.link_faces}:
            f.material_index = idx
            f.smooth = False
        return verts

    def box(self, size, loc, mat, rot=(0, 0, 0)):
        """Box of size (x, y, z) centred at loc."""
        ret = bmesh.ops.create_cube(self.bm, size=1.0, matrix=_matrix(loc, rot, size))
        return self._tag(ret["verts"], mat)

    def wedge(self, size, loc, mat, top_scale=(1.0, 1.0), top_shift=(0.0, 0.0), rot=(0, 0, 0)):
        """Box whose top face is scaled and shifted: sloped armour plates, roofs."""
        verts = self.box(size, (0, 0, 0), mat)
        for v in verts:
            if v.co.z > 0:
                v.co.x = v.co.x * top_scale[0] + top_shift[0]
                v.co.y = v.co.y * top_scale[1] + top_shift[1]
        bmesh.ops.transform(self.bm, matrix=_matrix(loc, rot, 1.0), verts=verts)
        return verts

    def cyl(self, r, depth, loc, mat, segs=8, rot=(0, 0, 0), r2=None, scale=1.0):
        """Cylinder (or cone with r2) along its local z, centred at loc."""
        ret = bmesh.ops.create_cone(self.bm, cap_ends=True, cap_tris=False, segments=segs, radius1=r,
                                    radius2=r if r2 is None else r2, depth=depth,
                                    matrix=_matrix(loc, rot, scale))
        return self._tag(ret["verts"], mat)

    def ball(self, r, loc, mat, subdiv=2, scale=(1, 1, 1), rot=(0, 0, 0), jitter=0.0, seed=0):
        """Icosphere, optionally squashed and jittered for rocks and leaf clumps."""
        ret = bmesh.ops.create_icosphere(self.bm, subdivisions=subdiv, radius=r,
                                         matrix=_matrix((0, 0, 0), (0, 0, 0), 1.0))
        verts = ret["verts"]
        if jitter > 0:
            rng = random.Random(seed)
            for v in verts:
                v.co *= 1.0 + rng.uniform(-jitter, jitter)
        bmesh.ops.transform(self.bm, matrix=_matrix(loc, rot, scale), verts=verts)
        return self._tag(verts, mat)

    def prism(self, points, depth, loc, mat, rot=(0, 0, 0)):
        """Flat polygon (x, z pairs, counter-clockwise seen from -y) extruded along y."""
        verts = [self.bm.verts.new((x, -depth / 2, z)) for x, z in points]
        back = [self.bm.verts.new((x, depth / 2, z)) for x, z in points]
        self.bm.faces.new(verts)
        self.bm.faces.new(list(reversed(back)))
        n = len(points)
        for i in range(n):
            j = (i + 1) % n
            self.bm.faces.new((verts[j], verts[i], back[i], back[j]))
        allv = verts + back
        bmesh.ops.recalc_face_normals(self.bm, faces=list({f for v in allv for f in v.link_faces}))
        bmesh.ops.transform(self.bm, matrix=_matrix(loc, rot, 1.0), verts=allv)
        return self._tag(allv, mat)

    def floor(self, z=0.0):
        """Flattens everything below z onto it: props stand exactly on their origin."""
        for v in self.bm.verts:
            if v.co.z < z:
                v.co.z = z

    def build(self, name, parent=None, loc=(0, 0, 0)):
        """Makes the mesh object; loc is the object's pivot, given in the parent's frame."""
        bmesh.ops.remove_doubles(self.bm, verts=self.bm.verts, dist=1e-5)
        bmesh.ops.dissolve_degenerate(self.bm, edges=self.bm.edges, dist=1e-6)
        me = bpy.data.meshes.new(name)
        self.bm.to_mesh(me)
        self.bm.free()
        for m in self.mats:
            me.materials.append(bpy.data.materials[m])
        ob = bpy.data.objects.new(name, me)
        bpy.context.scene.collection.objects.link(ob)
        ob.location = loc
        if parent is not None:
            ob.parent = parent
        return ob


def triangles():
    """Triangle count of every mesh in the scene (the budgets are set in triangles)."""
    total = 0
    for ob in bpy.context.scene.objects:
        if ob.type == "MESH":
            total += sum(len(p.vertices) - 2 for p in ob.data.polygons)
    return total


def _fixed_fbx_header():
    """Pins the FBX header's creation time so repeated exports give identical files."""
    import io_scene_fbx.export_fbx_bin as efb
    import io_scene_fbx.fbx_utils as fu
    fixed = datetime.datetime(2026, 1, 1, 0, 0, 0)
    efb.datetime = types.SimpleNamespace(datetime=types.SimpleNamespace(now=lambda: fixed))
    # Element ids come from Python's salted string hash by default: use a stable hash instead.
    import zlib

    def stable_uuid(uuids, key):
        uuid = zlib.crc32(repr(key).encode()) * 7919 + 1_000_003
        uuid %= 2 ** 31
        while uuid in uuids:
            uuid += 1
        return uuid
    fu._key_to_uuid = stable_uuid


def to_y_up_for_fbx():
    """Turns every object's data and child offsets into the y-up frame; root objects get a
    quarter turn that the FBX exporter's own axis conversion cancels, so every node in the
    file has a clean y-up local frame (no rotation)."""
    for ob in bpy.context.scene.objects:
        if ob.type == "MESH":
            ob.data.transform(Z_TO_Y)
        if ob.parent is None:
            ob.rotation_euler = (math.pi / 2, 0, 0)
        else:
            ob.location = Z_TO_Y @ ob.location
    bpy.context.view_layer.update()


def export_fbx(path, clip=None):
    """FBX with the settings measured against the importer; the clip takes the scene's name."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    scene = bpy.context.scene
    if clip:
        scene.name = clip
    scene.frame_set(0)
    _fixed_fbx_header()
    bpy.ops.export_scene.fbx(
        filepath=path, use_selection=False, object_types={"EMPTY", "MESH"},
        apply_scale_options="FBX_SCALE_UNITS", axis_forward="-Z", axis_up="Y",
        bake_space_transform=False, add_leaf_bones=False, use_mesh_modifiers=True,
        mesh_smooth_type="OFF", use_tspace=False,
        bake_anim=bool(clip), bake_anim_use_all_actions=False, bake_anim_use_nla_strips=False,
        bake_anim_step=1.0, bake_anim_simplify_factor=1.0, bake_anim_force_startend_keying=True,
        path_mode="AUTO", embed_textures=False)


def export_gltf(path):
    """glTF with a separate .bin; the exporter converts to y-up itself."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    bpy.context.scene.frame_set(0)
    bpy.ops.export_scene.gltf(
        filepath=path, export_format="GLTF_SEPARATE", use_selection=False, export_yup=True,
        export_apply=False, export_texcoords=False, export_normals=True, export_materials="EXPORT",
        export_animations=False, export_cameras=False, export_lights=False)


def spin_clip(objects, axis_index, frames=24, turns=1.0):
    """Linear, looping rotation keys on the given objects about one local axis."""
    scene = bpy.context.scene
    scene.frame_start = 0
    scene.frame_end = frames
    for ob in objects:
        ob.rotation_mode = "XYZ"
        for f, ang in ((0, 0.0), (frames, 2 * math.pi * turns)):
            rot = list(ob.rotation_euler)
            rot[axis_index] = ang
            ob.rotation_euler = rot
            ob.keyframe_insert("rotation_euler", index=axis_index, frame=f)
        for fc in ob.animation_data.action.fcurves:
            for kp in fc.keyframe_points:
                kp.interpolation = "LINEAR"
        rot = list(ob.rotation_euler)
        rot[axis_index] = 0.0
        ob.rotation_euler = rot
    scene.frame_set(0)
