/*
 * Finds the camera that views a world and turns its settings into matrices and pixel positions. A
 * world is a subtree that ends at nested off-screen views, and the tree walks here share that
 * border, so cameras in different views keep separate current flags. Projecting a point chains the
 * view size, the projection for its aspect and the inverse of the camera's placement.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/sub_viewport.h"

namespace zul {

namespace {

// Depth first, parent before children, so both results follow tree order. `top` lets the walk
// start at an off-screen view, which would otherwise end it at once.
void find_cameras(Node* n, Camera3D*& first, Camera3D*& cur, bool top) {
    if (!top && dynamic_cast<SubViewport*>(n)) return;  // another world
    if (auto* c = dynamic_cast<Camera3D*>(n)) {
        if (!first) first = c;
        if (c->current && !cur) cur = c;
    }
    for (const auto& ch : n->children()) find_cameras(ch.get(), first, cur, false);
}

// The root of the world that holds n: its nearest off-screen view, else the tree's root.
Node* world_root_of(const Node* n) {
    Node* top = const_cast<Node*>(n);
    for (Node* p = n->parent(); p; p = p->parent()) {
        if (dynamic_cast<SubViewport*>(p)) return p;
        top = p;
    }
    return top;
}

void clear_current(Node* n, Camera3D* keep, bool top) {
    if (!top && dynamic_cast<SubViewport*>(n)) return;
    if (auto* c = dynamic_cast<Camera3D*>(n); c && c != keep) c->current = false;
    for (const auto& ch : n->children()) clear_current(ch.get(), keep, false);
}

}  // namespace

Camera3D* find_world_camera(Node* world_root) {
    if (!world_root) return nullptr;
    Camera3D* first = nullptr;
    Camera3D* cur = nullptr;
    find_cameras(world_root, first, cur, true);
    return cur ? cur : first;
}

// The flags are cleared from the world's root down, so two cameras of one world don't both stay
// current after this call.
void Camera3D::make_current() {
    clear_current(world_root_of(this), this, true);
    current = true;
}

glm::mat4 Camera3D::view_matrix() const {
    glm::mat4 g = global_transform();
    // Drop scale: a camera's view is its position and orientation only.
    glm::vec3 x = glm::normalize(glm::vec3(g[0])), y = glm::normalize(glm::vec3(g[1])), z = glm::normalize(glm::vec3(g[2]));
    // The axes are already unit length here, so the offsets stay in scene units however the node
    // is scaled.
    glm::vec3 p = glm::vec3(g[3]) + x * h_offset + y * v_offset;
    glm::mat4 world(1.0f);
    world[0] = glm::vec4(x, 0);
    world[1] = glm::vec4(y, 0);
    world[2] = glm::vec4(z, 0);
    world[3] = glm::vec4(p, 1);
    return glm::inverse(world);
}

glm::mat4 Camera3D::projection_matrix(float aspect) const {
    if (aspect <= 0.0f) aspect = 1.0f;
    // Keeps near above zero and far beyond it, since the projection divides by their difference
    // and the perspective one needs a positive near.
    float n = std::max(near, 1e-4f);
    float f = std::max(far, n + 1e-3f);
    if (projection == Projection::ORTHOGONAL) {
        float hw = 0.0f, hh = 0.0f;
        if (keep_aspect == KeepAspect::KEEP_WIDTH) {
            hw = size * 0.5f;
            hh = hw / aspect;
        } else {
            hh = size * 0.5f;
            hw = hh * aspect;
        }
        return glm::ortho(-hw, hw, -hh, hh, n, f);
    }
    float half = glm::radians(fov) * 0.5f;
    float t = std::tan(half);
    // With fov 90, t is 1: at aspect 2, keeping the height gives half extents 2 by 1, keeping the
    // width 1 by 0.5.
    float hh = keep_aspect == KeepAspect::KEEP_WIDTH ? t / aspect : t;
    return glm::frustum(-hh * aspect * n, hh * aspect * n, -hh * n, hh * n, n, f);
}

glm::vec2 Camera3D::unproject_position(const glm::vec3& world, glm::vec2 vp) const {
    if (vp.x <= 0 || vp.y <= 0) return {0, 0};
    glm::vec4 clip = projection_matrix(vp.x / vp.y) * view_matrix() * glm::vec4(world, 1.0f);
    // A point behind a perspective camera has negative w and still gets a pixel, mirrored through
    // the centre, so ask is_position_behind first.
    float w = std::abs(clip.w) < 1e-8f ? 1e-8f : clip.w;
    glm::vec2 ndc(clip.x / w, clip.y / w);
    return {(ndc.x * 0.5f + 0.5f) * vp.x, (0.5f - ndc.y * 0.5f) * vp.y};
}

glm::vec2 Camera3D::unproject_position(const glm::vec3& world) const { return unproject_position(world, viewport_size()); }

bool Camera3D::is_position_behind(const glm::vec3& world) const {
    glm::mat4 g = global_transform();
    glm::vec3 fwd = -glm::normalize(glm::vec3(g[2]));
    return glm::dot(world - glm::vec3(g[3]), fwd) < near;
}

void Camera3D::set_viewport_size(glm::vec2 size) {
    _viewport = size.x > 0.0f && size.y > 0.0f ? size : glm::vec2(0.0f);
}

glm::vec2 Camera3D::viewport_size() const {
    if (_viewport.x > 0.0f) return _viewport;
    for (Node* p = parent(); p; p = p->parent())
        if (auto* vp = dynamic_cast<SubViewport*>(p)) {
            // The nearest off-screen view decides; without area it ends the search instead of
            // passing it to an outer view.
            if (vp->width <= 0 || vp->height <= 0) break;
            return {static_cast<float>(vp->width), static_cast<float>(vp->height)};
        }
    return {0.0f, 0.0f};
}

float Camera3D::viewport_aspect() const {
    const glm::vec2 vp = viewport_size();
    return vp.x > 0.0f && vp.y > 0.0f ? vp.x / vp.y : 1.0f;
}

}  // namespace zul
