/*
 * Keeps a node's position, rotation and scale and combines them along the chain of Node3D parents
 * into world transforms. The rotation is held twice, as a quaternion that the matrices use and as
 * Euler angles for callers, so changes go through set_rotation or set_quaternion, which update
 * both. World setters multiply by the inverse of the parent's world matrix and then store local
 * values. Nothing is cached, so each world query walks up the parents again.
 */
#include "engine/render/node3d.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/euler_angles.hpp>

#include "engine/render/mesh_instance.h"

namespace zul {

// The vector holds pitch in x and yaw in y, while glm's function wants yaw first, hence the
// swapped arguments.
glm::quat quat_from_euler_yxz(const glm::vec3& e) {
    return glm::quat_cast(glm::mat3(glm::eulerAngleYXZ(e.y, e.x, e.z)));
}

glm::vec3 euler_yxz_from_quat(const glm::quat& q) {
    glm::mat4 m = glm::mat4_cast(q);
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
    glm::extractEulerAngleYXZ(m, yaw, pitch, roll);
    return {pitch, yaw, roll};
}

void Node3D::set_rotation(const glm::vec3& radians) {
    // The angles are kept as given because reading them back from the quaternion can give others
    // for the same turn: 370 degrees would return as 10.
    _euler = radians;
    _quat = quat_from_euler_yxz(radians);
}

glm::vec3 Node3D::rotation_degrees() const { return glm::degrees(_euler); }

void Node3D::set_rotation_degrees(const glm::vec3& degrees) { set_rotation(glm::radians(degrees)); }

void Node3D::set_quaternion(const glm::quat& q) {
    _quat = glm::normalize(q);
    _euler = euler_yxz_from_quat(_quat);
}

void Node3D::rotate(const glm::vec3& axis, float radians) {
    // An axis of no length cannot be normalized; the division would fill the rotation with NaN.
    if (glm::length(axis) < 1e-8f) return;
    set_quaternion(glm::angleAxis(radians, glm::normalize(axis)) * _quat);
}

// A point is scaled first, then rotated, then moved.
glm::mat4 Node3D::transform() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), position);
    m *= glm::mat4_cast(_quat);
    m = glm::scale(m, scale);
    return m;
}

void decompose_transform(const glm::mat4& m, glm::vec3& pos, glm::quat& rot, glm::vec3& scl) {
    pos = glm::vec3(m[3]);
    glm::vec3 c0(m[0]), c1(m[1]), c2(m[2]);
    scl = glm::vec3(glm::length(c0), glm::length(c1), glm::length(c2));
    // A rotation cannot mirror, so the flip is put into the x scale. A matrix that only negates y
    // comes out as scale (-1, 1, 1) with a half turn about z, which is the same matrix.
    if (glm::dot(glm::cross(c0, c1), c2) < 0.0f) scl.x = -scl.x;  // a mirrored frame
    // An axis scaled to zero is divided by 1 to avoid NaN.
    glm::mat3 r(c0 / (scl.x == 0.0f ? 1.0f : scl.x), c1 / (scl.y == 0.0f ? 1.0f : scl.y),
                c2 / (scl.z == 0.0f ? 1.0f : scl.z));
    rot = glm::normalize(glm::quat_cast(r));
}

void Node3D::set_transform(const glm::mat4& m) {
    glm::quat q;
    decompose_transform(m, position, q, scale);
    set_quaternion(q);
}

Node3D* Node3D::parent_3d() const { return dynamic_cast<Node3D*>(parent()); }

glm::mat4 Node3D::global_transform() const {
    glm::mat4 m = transform();
    for (const Node3D* p = parent_3d(); p; p = p->parent_3d()) m = p->transform() * m;
    return m;
}

// The parent's world matrix must be invertible, so no ancestor may have a zero scale. Shear left
// by a parent that is turned and unevenly scaled is lost in the split.
void Node3D::set_global_transform(const glm::mat4& m) {
    Node3D* p = parent_3d();
    set_transform(p ? glm::inverse(p->global_transform()) * m : m);
}

glm::vec3 Node3D::global_position() const { return glm::vec3(global_transform()[3]); }

void Node3D::set_global_position(const glm::vec3& p) {
    Node3D* par = parent_3d();
    position = par ? glm::vec3(glm::inverse(par->global_transform()) * glm::vec4(p, 1.0f)) : p;
}

void Node3D::look_at(const glm::vec3& target, const glm::vec3& up) {
    look_at_from_position(global_position(), target, up);
}

void Node3D::look_at_from_position(const glm::vec3& pos, const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 back = pos - target;
    if (glm::length(back) < 1e-6f) {
        set_global_position(pos);
        return;
    }
    back = glm::normalize(back);
    glm::vec3 u = glm::length(up) < 1e-6f ? glm::vec3(0, 1, 0) : glm::normalize(up);
    // An up vector almost parallel to the view gives no usable cross product, so another is
    // chosen. From (0, 5, 0) towards the origin, back is (0, 1, 0), u becomes (0, 0, -1) and x is
    // (1, 0, 0).
    if (std::abs(glm::dot(u, back)) > 0.9999f) u = std::abs(back.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(0, 0, -1);
    glm::vec3 x = glm::normalize(glm::cross(u, back));
    glm::vec3 y = glm::cross(back, x);
    glm::mat4 g = global_transform();
    glm::vec3 gs(glm::length(glm::vec3(g[0])), glm::length(glm::vec3(g[1])), glm::length(glm::vec3(g[2])));
    glm::mat4 m(1.0f);
    m[0] = glm::vec4(x * gs.x, 0.0f);
    m[1] = glm::vec4(y * gs.y, 0.0f);
    m[2] = glm::vec4(back * gs.z, 0.0f);
    m[3] = glm::vec4(pos, 1.0f);
    set_global_transform(m);
}

bool Node3D::is_visible_in_tree() const {
    for (const Node3D* n = this; n; n = n->parent_3d())
        if (!n->visible) return false;
    return true;
}

namespace {

// Local transforms from n up to (not including) frame, stopping where the 3D chain ends.
glm::mat4 chain_to(const Node3D* n, const Node3D* frame) {
    glm::mat4 m(1.0f);
    for (const Node3D* p = n; p && p != frame; p = p->parent_3d()) m = p->transform() * m;
    return m;
}

// Plain nodes are walked through too, so meshes below them still count.
void collect_aabb(const Node* n, const Node3D* frame, bool use_global, const glm::mat4& frame_inv, Aabb& acc) {
    if (auto* mi = dynamic_cast<const MeshInstance3D*>(n)) {
        Aabb local = mi->local_aabb();
        if (!local.empty) {
            glm::mat4 m = use_global ? frame_inv * mi->global_transform() : chain_to(mi, frame);
            acc = acc.merged(local.transformed(m));
        }
    }
    for (const auto& c : n->children()) collect_aabb(c.get(), frame, use_global, frame_inv, acc);
}

}  // namespace

Aabb subtree_aabb(const Node* part, const Node3D* frame) {
    Aabb acc;
    if (!part) return acc;
    bool use_global = frame == nullptr || (frame->is_inside_tree() && part->is_inside_tree());
    glm::mat4 frame_inv = frame ? glm::inverse(frame->global_transform()) : glm::mat4(1.0f);
    collect_aabb(part, frame, use_global, frame_inv, acc);
    if (acc.empty) acc.position = glm::vec3(0.0f);
    return acc;
}

}  // namespace zul
