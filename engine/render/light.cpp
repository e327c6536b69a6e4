/*
 * Takes a light's world direction from its transform's negated, normalised Z column, or straight
 * down when that column is nearly zero.
 */
#include "engine/render/light.h"

namespace zul {

glm::vec3 DirectionalLight3D::direction() const {
    glm::mat4 g = global_transform();
    glm::vec3 z(g[2]);
    float len = glm::length(z);
    return len > 1e-8f ? -z / len : glm::vec3(0, -1, 0);
}

}  // namespace zul
