/*
 * Unites, grows and transforms boxes stored as minimum corner and size, with the empty flag
 * deciding whether a box counts at all.
 */
#include "engine/render/aabb.h"

#include <algorithm>

namespace zul {

Aabb Aabb::merged(const Aabb& o) const {
    if (o.empty) return *this;
    if (empty) return o;
    Aabb r;
    r.empty = false;
    r.position = glm::min(position, o.position);
    r.size = glm::max(end(), o.end()) - r.position;
    return r;
}

void Aabb::expand(const glm::vec3& p) {
    if (empty) {
        position = p;
        size = glm::vec3(0.0f);
        empty = false;
        return;
    }
    glm::vec3 lo = glm::min(position, p);
    // Must be taken before position changes, since end() adds size to the current position.
    glm::vec3 hi = glm::max(end(), p);
    position = lo;
    size = hi - lo;
}

Aabb Aabb::transformed(const glm::mat4& m) const {
    if (empty) return *this;
    Aabb r;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the corner: i = 5 adds size.x and size.z but not size.y.
        glm::vec3 c = position + glm::vec3((i & 1) ? size.x : 0.0f, (i & 2) ? size.y : 0.0f, (i & 4) ? size.z : 0.0f);
        r.expand(glm::vec3(m * glm::vec4(c, 1.0f)));
    }
    return r;
}

float Aabb::longest_side() const { return std::max(size.x, std::max(size.y, size.z)); }

}  // namespace zul
