// Axis-aligned bounding boxes: a corner position and a size, union and transformation.
// An "empty" box has no extent yet; merging into it takes the other box as it is.
#pragma once
#include <glm/glm.hpp>

namespace zul {

struct Aabb {
    glm::vec3 position{0.0f};  // minimum corner
    glm::vec3 size{0.0f};
    bool empty = true;

    glm::vec3 end() const { return position + size; }
    glm::vec3 center() const { return position + size * 0.5f; }
    // The union with another box (an empty box takes no part).
    Aabb merged(const Aabb& o) const;
    // The box around this box's eight corners carried by m.
    Aabb transformed(const glm::mat4& m) const;
    // Grows to include a point.
    void expand(const glm::vec3& p);
    float longest_side() const;
};

}  // namespace zul
