// Cameras: perspective or orthogonal, keeping the width or the height of the view when the
// aspect ratio changes, with near/far planes, look-at (from Node3D), screen offsets for shaking,
// and projection of a 3D point to screen coordinates (pixels, top-left origin) with a test for
// points behind the camera. The camera marked current is the view of its world.
#pragma once
#include <glm/glm.hpp>

#include "engine/render/node3d.h"

namespace zul {

enum class Projection { PERSPECTIVE, ORTHOGONAL };
enum class KeepAspect { KEEP_WIDTH, KEEP_HEIGHT };

class Camera3D : public Node3D {
public:
    Camera3D() = default;
    explicit Camera3D(std::string node_name) : Node3D(std::move(node_name)) {}

    Projection projection = Projection::PERSPECTIVE;
    KeepAspect keep_aspect = KeepAspect::KEEP_HEIGHT;
    float fov = 75.0f;   // degrees: vertical when keeping the height, horizontal when keeping the width
    float size = 1.0f;   // orthogonal: the kept extent (height or width) in scene units
    float near = 0.05f;
    float far = 4000.0f;
    float h_offset = 0.0f;  // shifts the view sideways / up in scene units (camera shake)
    float v_offset = 0.0f;
    bool current = false;

    // Makes this the view of its world: clears `current` on the other cameras of the same world.
    void make_current();

    glm::mat4 view_matrix() const;
    glm::mat4 projection_matrix(float aspect) const;
    // Screen position in pixels (x right, y down) of a world point for a view of that size.
    glm::vec2 unproject_position(const glm::vec3& world, glm::vec2 viewport_size) const;
    // Same, for the size of the view that shows this camera (its off-screen view, else the
    // display's content size).
    glm::vec2 unproject_position(const glm::vec3& world) const;
    bool is_position_behind(const glm::vec3& world) const;
    // The pixel size of the view that shows this camera.
    glm::vec2 viewport_size() const;
};

// The camera that views the world below `world_root` (stops at off-screen views): the first one
// marked current, else the first camera found; nullptr when there is none.
Camera3D* find_world_camera(Node* world_root);

}  // namespace zul
