/*
 * Stores per-surface overrides and resolves the material a surface is drawn with.
 */
#include "engine/render/mesh_instance.h"

namespace zul {

void MeshInstance3D::set_surface_override_material(size_t i, MaterialPtr m) {
    // Slots opened by growing are null, which means no override, so active_material falls through
    // to the mesh.
    if (_overrides.size() <= i) _overrides.resize(i + 1);
    _overrides[i] = std::move(m);
}

MaterialPtr MeshInstance3D::surface_override_material(size_t i) const {
    return i < _overrides.size() ? _overrides[i] : nullptr;
}

MaterialPtr MeshInstance3D::active_material(size_t i) const {
    if (material_override) return material_override;
    if (i < _overrides.size() && _overrides[i]) return _overrides[i];
    return mesh ? mesh->surface_material(i) : nullptr;
}

}  // namespace zul
