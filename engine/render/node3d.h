// Node3D: a node with a 3D transform (position, rotation, scale) relative to its parent.
// Rotation is kept as a quaternion; the Euler view uses the Y-X-Z order (yaw, then pitch, then
// roll), so "rotation.x" is the pitch and "rotation.y" the turn about the vertical axis.
// The 3D content of a world is found by walking the node tree from its root.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/node.h"
#include "engine/render/aabb.h"

// Tweens interpolate with a double fraction; this lets them animate glm vectors (positions,
// scales, rotations) directly.
namespace glm {
inline vec3 operator*(const vec3& v, double f) { return v * static_cast<float>(f); }
inline vec2 operator*(const vec2& v, double f) { return v * static_cast<float>(f); }
}  // namespace glm

namespace zul {

class Node3D : public Node {
public:
    Node3D() = default;
    explicit Node3D(std::string node_name) : Node(std::move(node_name)) {}

    glm::vec3 position{0.0f};
    glm::vec3 scale{1.0f};
    bool visible = true;

    // Euler angles in radians (Y-X-Z order); the value last set is returned as it was set.
    glm::vec3 rotation() const { return _euler; }
    void set_rotation(const glm::vec3& radians);
    glm::vec3 rotation_degrees() const;
    void set_rotation_degrees(const glm::vec3& degrees);
    glm::quat quaternion() const { return _quat; }
    void set_quaternion(const glm::quat& q);
    // Turns about a local axis of the parent frame by an angle (radians), after the current turn.
    void rotate(const glm::vec3& axis, float radians);
    void rotate_y(float radians) { rotate(glm::vec3(0, 1, 0), radians); }

    // Local transform relative to the parent; setting it decomposes into position/rotation/scale.
    glm::mat4 transform() const;
    void set_transform(const glm::mat4& m);
    // Transform in the world: the product of the local transforms up to the world root (stops at a
    // parent that is not a Node3D, such as the root node or an off-screen view).
    glm::mat4 global_transform() const;
    void set_global_transform(const glm::mat4& m);
    glm::vec3 global_position() const;
    void set_global_position(const glm::vec3& p);

    // Turns the node so that its -Z axis points at a world point, with its up as near `up` as that
    // allows. Does nothing when the target is the node's own position.
    void look_at(const glm::vec3& target, const glm::vec3& up = glm::vec3(0, 1, 0));
    void look_at_from_position(const glm::vec3& pos, const glm::vec3& target,
                               const glm::vec3& up = glm::vec3(0, 1, 0));

    // True when this node and every Node3D ancestor are visible.
    bool is_visible_in_tree() const;

    // The nearest ancestor that is a Node3D (nullptr at the top of a 3D branch).
    Node3D* parent_3d() const;

private:
    glm::quat _quat{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 _euler{0.0f};
};

// Splits a matrix into translation, rotation and (signed) scale.
void decompose_transform(const glm::mat4& m, glm::vec3& pos, glm::quat& rot, glm::vec3& scl);
// Euler (Y-X-Z, radians) <-> quaternion.
glm::quat quat_from_euler_yxz(const glm::vec3& e);
glm::vec3 euler_yxz_from_quat(const glm::quat& q);

// The bounding box of every mesh under `part` (the part itself included) in the frame of
// `frame` (nullptr: the world). When both are in a tree the box is carried by
// inverse(frame global) * mesh global; otherwise by the local transforms from the mesh up to,
// but not including, `frame` (stopping at a node without a parent or that is not a Node3D).
// No mesh: the empty box at the origin.
Aabb subtree_aabb(const Node* part, const Node3D* frame);

}  // namespace zul
