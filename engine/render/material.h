// Surface materials: one plain struct covers the looks the scenes need: standard (lit, albedo,
// roughness, metalness, texture with UV scale/offset), toon (banded diffuse with a rim),
// unshaded, emissive, alpha-blended, no depth test with a render priority, billboard.
// Materials are shared by pointer; copy one with duplicate() before changing it for one object.
#pragma once
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/render/color.h"
#include "engine/render/texture.h"

namespace zul {

enum class Shading { STANDARD, UNSHADED };

struct Material {
    std::string name;
    Shading shading = Shading::STANDARD;
    Color albedo{1, 1, 1, 1};
    std::shared_ptr<Texture> albedo_texture;
    glm::vec2 uv_scale{1.0f, 1.0f};
    glm::vec2 uv_offset{0.0f, 0.0f};
    float roughness = 1.0f;
    float metalness = 0.0f;
    bool emission_enabled = false;
    Color emission{0, 0, 0, 1};
    float emission_energy = 1.0f;
    // Toon: diffuse light in bands with a bright rim; strength sharpens the band edges.
    bool toon = false;
    float toon_strength = 1.0f;
    float rim = 0.35f;
    bool transparent = false;   // alpha blending (drawn after the opaque surfaces)
    bool no_depth_test = false; // drawn over everything, after the rest, ordered by priority
    int render_priority = 0;
    bool billboard = false;     // faces the camera (keeps the node's position and scale)
    bool cull_back = true;
    bool cast_shadow = true;    // the material's surfaces may cast shadows

    bool is_standard() const { return shading == Shading::STANDARD; }
    std::shared_ptr<Material> duplicate() const { return std::make_shared<Material>(*this); }
};

using MaterialPtr = std::shared_ptr<Material>;

// Small helpers for the common looks.
MaterialPtr make_standard_material(const Color& albedo, float roughness = 1.0f, float metalness = 0.0f);
MaterialPtr make_unshaded_material(const Color& albedo, bool transparent = false);

}  // namespace zul
