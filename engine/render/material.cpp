/*
 * Builds materials for two common looks; each call allocates a new one, so changing the result
 * affects no material from another call.
 */
#include "engine/render/material.h"

namespace zul {

MaterialPtr make_standard_material(const Color& albedo, float roughness, float metalness) {
    auto m = std::make_shared<Material>();
    m->albedo = albedo;
    m->roughness = roughness;
    m->metalness = metalness;
    return m;
}

MaterialPtr make_unshaded_material(const Color& albedo, bool transparent) {
    auto m = std::make_shared<Material>();
    m->shading = Shading::UNSHADED;
    m->albedo = albedo;
    m->transparent = transparent;
    return m;
}

}  // namespace zul
