#include "scripts/icon_list.h"

#include <array>

namespace zul {

namespace {

constexpr glm::vec3 FLAT{0.0f};

// name, kind, model, turn, tint
constexpr std::array ICONS = {
    IconDef{"coin", IconKind::MODEL, "q_icons/Coin.gltf", {10, 25, 0}, ""},
    IconDef{"gem", IconKind::MODEL, "q_icons/Gem_Blue.gltf", {15, 30, 0}, ""},
    IconDef{"bolt", IconKind::MODEL, "q_icons/Base.fbx", {55, 20, 0}, "#7d8ea6"},
    IconDef{"turbo", IconKind::MODEL, "q_icons/GasCan.gltf", {10, 35, 0}, ""},
    IconDef{"key", IconKind::MODEL, "q_icons/Key.gltf", {20, 30, 20}, "#f2c14e"},
    IconDef{"slot_cannon", IconKind::MODEL, "q_icons/Cannon_1.fbx", {15, 120, 0}, "#aab4c4"},
    IconDef{"slot_plating", IconKind::MODEL, "q_props/Barrier_Single.gltf", {12, 30, 0}, "#e8b04a"},
    IconDef{"slot_tracks", IconKind::MODEL, "q_props/Debris_Tires.gltf", {25, 30, 0}, ""},
    IconDef{"slot_engine", IconKind::MODEL, "q_props/GasTank.gltf", {15, 30, 0}, ""},
    IconDef{"slot_sight", IconKind::MODEL, "q_icons/Sniper.gltf", {0, 0, 18}, ""},
    IconDef{"slot_ammo", IconKind::MODEL, "q_icons/Grenade.gltf", {15, 30, 10}, ""},
    IconDef{"slot_radar", IconKind::MODEL, "q_icons/Laser_1.fbx", {15, 120, 0}, "#6fb6e8"},
    IconDef{"slot_gadget", IconKind::MODEL, "q_icons/Health.gltf", {20, 30, 0}, ""},
    IconDef{"raid", IconKind::MODEL, "q_icons/Cannon_3.fbx", {15, 120, 0}, "#e0a35a"},
    IconDef{"star", IconKind::MODEL, "q_icons/Star.gltf", {5, 20, 0}, ""},
    IconDef{"tank", IconKind::TANK, "", FLAT, ""},
    IconDef{"ic_pause", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_gear", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_home", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_locked", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_trophy", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_target", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_wrench", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_medal1", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_fastForward", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_shoppingCart", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_information", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_star", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_right", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_return", IconKind::SYMBOL, "", FLAT, ""},
    IconDef{"ic_exclamation", IconKind::SYMBOL, "", FLAT, ""},
};

}  // namespace

std::span<const IconDef> icon_list() { return ICONS; }

std::string icon_file(const IconDef& icon) {
    return std::string(is_baked(icon) ? "assets/ui/icons/" : "assets/ui/") + icon.name + ".png";
}

const IconDef* find_icon(const std::string& name) {
    for (const IconDef& i : ICONS)
        if (name == i.name) return &i;
    return nullptr;
}

}  // namespace zul
