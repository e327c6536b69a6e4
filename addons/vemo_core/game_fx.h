// GameFX: short effects of the kit. burst() makes a one-shot CPU particle burst of camera-
// facing quads (one look per kind: "magic", "hit", "smoke", "explode", "dust", "coin",
// "confetti"), drawn as one instanced draw and removed when its last particle dies; pop()
// scales a node up and back; shake() shakes a camera; flash() tints the meshes under a node
// for a moment through their overlay material.
#pragma once
#include <string>
#include <vector>

#include "engine/core/rng.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_instance.h"

namespace zul {

class ParticleBurst : public MultiMeshInstance3D {
public:
    struct Particle {
        glm::vec3 pos{0.0f};
        glm::vec3 vel{0.0f};
        float life = 0.0f;      // seconds left
        float max_life = 1.0f;
        float size0 = 0.1f, size1 = 0.0f;
        float spin = 0.0f;      // radians per second (coins flip, confetti flutters)
        float angle = 0.0f;
        Color color;
    };
    std::vector<Particle> particles;
    float gravity = 0.0f;  // downward acceleration
    float drag = 0.0f;     // fraction of speed lost per second
    float rise = 0.0f;     // upward acceleration (smoke)
    bool flip = false;     // spin squeezes the quad's width (a turning coin)
    void process(double dt) override;
    // Rebuilds the instance transforms from the particles.
    void sync();
};

class SceneFx {
public:
    // Returns the burst node (also when the kind is unknown: then a plain "hit").
    ParticleBurst* burst(Node* parent, const glm::vec3& pos, const std::string& kind, const Color& color, double size);
    // Scales the node to `scale` times its size and back within `seconds`.
    void pop(Node3D* node, double scale, double seconds);
    // Jitters the camera's view offsets by up to `amplitude`, fading out over `seconds`.
    void shake(Camera3D* cam, double amplitude, double seconds);
    // Tints every mesh under the node with `color` (its alpha is the strength) for `seconds`.
    void flash(Node* node, const Color& color, double seconds);
};

SceneFx& scene_fx_instance();
inline SceneFx* GameFX = &scene_fx_instance();

}  // namespace zul
