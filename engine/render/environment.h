// The environment of a 3D world: background (colour, procedural sky, transparent, or
// whatever was drawn behind), ambient light and linear tone mapping. WorldEnvironment is the
// node that puts one into a world; the first one found while walking the world is used.
#pragma once
#include <memory>

#include "engine/core/node.h"
#include "engine/render/color.h"

namespace zul {

// A sky drawn from the view direction: top colour straight up blending to the horizon colour,
// and below the horizon the ground horizon colour blending to the ground bottom colour.
struct ProceduralSkyMaterial {
    Color sky_top_color{0.25f, 0.55f, 0.9f, 1};
    Color sky_horizon_color{0.75f, 0.85f, 0.95f, 1};
    Color ground_bottom_color{0.25f, 0.22f, 0.2f, 1};
    Color ground_horizon_color{0.75f, 0.85f, 0.95f, 1};
    float sky_curve = 0.35f;     // lower: the top colour reaches further down
    float ground_curve = 0.15f;
};

enum class Background { COLOR, SKY, TRANSPARENT, KEEP };

enum class ToneMap { LINEAR };

struct Environment {
    Background background = Background::COLOR;
    Color background_color{0.3f, 0.3f, 0.3f, 1};
    std::shared_ptr<ProceduralSkyMaterial> sky;
    Color ambient_color{1, 1, 1, 1};
    float ambient_energy = 0.3f;
    ToneMap tonemap = ToneMap::LINEAR;
    float exposure = 1.0f;
};

class WorldEnvironment : public Node {
public:
    WorldEnvironment() : Node("WorldEnvironment"), environment(std::make_shared<Environment>()) {}
    std::shared_ptr<Environment> environment;
};

}  // namespace zul
