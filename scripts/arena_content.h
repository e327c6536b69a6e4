// The arena's content: each biome's colours and props, the props along the road and the enemies'
// hull colour per biome. Plain data, read by the arena (scenery, enemy looks) and the tools.
#pragma once
#include <array>
#include <vector>

namespace zul {

// One prop entry of a biome: model path under the model folder (no extension), target height,
// optional tint ("" for none).
struct PropEntry {
    const char* path = "";
    float height = 1.0f;
    const char* tint = "";
};

// A biome's colours and prop lists.
struct BiomeDef {
    std::array<const char*, 2> g{};  // ground gradient, low end first
    const char* road = "";
    const char* top = "";
    const char* hor = "";
    std::vector<PropEntry> props;
    std::vector<PropEntry> far;
};

// The seven biomes, biome 1 first. Prop paths lie under the model folder: "q_nature/" for
// nature, "q_props/" for man-made things.
extern const std::array<BiomeDef, 7> BIOMES;
// Props scattered along the road in every biome.
extern const std::vector<PropEntry> ROADSIDE;
// The enemies' hull colour in each biome, biome 1 first.
extern const std::array<const char*, 7> ENEMY_HULLS;

}  // namespace zul
