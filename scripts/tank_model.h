// TankModel: one tank on the road, the player's or an enemy's. Built from a look (variant, hull
// colour, flag colour, boss flag, gear tiers); it can be wrecked by a replayed kill. The 3D model,
// its recolouring and its motions are built on the renderer's nodes.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/json_read.h"
#include "engine/core/node.h"
#include "scripts/gear.h"

namespace zul {

// The tier of each of the eight gear slots, or none for an empty slot.
using GearTiers = std::vector<std::optional<int64_t>>;

class TankModel : public Node {
public:
    TankModel() : Node("TankModel") {}

    // Builds the tank from a look: {"variant": 0..3, "hull": "#rrggbb", "flag": "#rrggbb",
    // "boss": bool, "tiers": [tier or null] * 8}.
    void build(const Json& look);
    void set_flag(const Color& c) { flag_color = c; }
    void wreck() { _wrecked = true; }

    // The point just above the tank, and its middle, in the arena's frame.
    glm::vec3 top() const { return position + glm::vec3(0.0f, 1.6f * scale, 0.0f); }
    glm::vec3 center() const { return position + glm::vec3(0.0f, 0.7f * scale, 0.0f); }

    int64_t variant = 0;
    bool boss = false;
    Color hull;
    Color flag_color;
    GearTiers tiers;
    glm::vec3 position{0.0f};
    glm::vec3 slot{0.0f};  // where an enemy's drive-in ends
    float scale = 1.0f;
    bool _wrecked = false;
};

}  // namespace zul
