// Cameras: perspective or orthogonal, keeping the width or the height of the view when the
// aspect ratio changes, with near/far planes, look-at (from Node3D), screen offsets for shaking,
// and projection of a 3D point to screen coordinates (pixels, top-left origin) with a test for
// points behind the camera. The camera marked current is the view of its world.
//
// A camera does not look up the screen: whoever draws its world hands it the pixel size of the
// view (the renderer on every frame it draws; a game that places its camera before the first
// frame gives it the size ahead). Until then a camera inside an off-screen view takes that
// view's size, and any other camera has no size: it projects every point to (0, 0) and its
// aspect is 1.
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
    // Screen position in pixels (x right, y down) of a world point for a view of that size;
    // (0, 0) for a view with no area.
    glm::vec2 unproject_position(const glm::vec3& world, glm::vec2 viewport_size) const;
    // Same, for the size of the view that shows this camera (see viewport_size).
    glm::vec2 unproject_position(const glm::vec3& world) const;
    bool is_position_behind(const glm::vec3& world) const;
    // Tells the camera the pixel size of the view that shows it; a size without area forgets
    // it again.
    void set_viewport_size(glm::vec2 size);
    // The size given, else the size of the off-screen view the camera lives in, else (0, 0).
    glm::vec2 viewport_size() const;
    // Width over height of that size; 1 when it has no area.
    float viewport_aspect() const;

private:
    glm::vec2 _viewport{0.0f, 0.0f};
};

// The camera that views the world below `world_root` (stops at off-screen views): the first one
// marked current, else the first camera found; nullptr when there is none.
Camera3D* find_world_camera(Node* world_root);

}  // namespace zul
