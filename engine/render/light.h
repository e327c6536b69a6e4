// Lights: one directional light (the sun) that shines along its -Z axis and may cast shadows
// from a shadow map covering `shadow_max_distance` around the camera, and point lights with a
// colour, an energy and a range. Ambient light lives in the environment.
#pragma once
#include "engine/render/color.h"
#include "engine/render/node3d.h"

namespace zul {

class DirectionalLight3D : public Node3D {
public:
    DirectionalLight3D() = default;
    explicit DirectionalLight3D(std::string node_name) : Node3D(std::move(node_name)) {}
    Color color{1, 1, 1, 1};
    float energy = 1.0f;
    bool shadow_enabled = false;
    float shadow_max_distance = 100.0f;
    float shadow_opacity = 1.0f;  // 1: shadowed parts get only ambient light
    // The direction the light travels, in the world.
    glm::vec3 direction() const;
};

class OmniLight3D : public Node3D {
public:
    OmniLight3D() = default;
    explicit OmniLight3D(std::string node_name) : Node3D(std::move(node_name)) {}
    Color color{1, 1, 1, 1};
    float energy = 1.0f;
    float range = 5.0f;
};

}  // namespace zul
