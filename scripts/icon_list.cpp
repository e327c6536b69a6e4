/*
 * Holds the constant table of interface pictures and works out names and file paths from its rows.
 * Lookups hand out views of and pointers into that table rather than copies, so callers share the
 * same rows for the whole run. The kind of a row decides the folder its picture is in, and the
 * path helpers build text only, without checking that a file exists.
 */
#include "scripts/icon_list.h"

#include <array>

namespace zul {

namespace {

// The turn of rows that have no model of their own to rotate.
constexpr glm::vec3 FLAT{0.0f};

// name, kind, model, turn (degrees about x, y, z), tint, rim, empty-slot outline
constexpr std::array ICONS = {
    IconDef{"coin", IconKind::MODEL, "q_icons/Coin.gltf", {10, 25, 0}, "", "", false},
    IconDef{"gem", IconKind::MODEL, "q_icons/Gem_Blue.gltf", {22, 22, 0}, "", "", false},
    IconDef{"bolt", IconKind::MODEL, "q_icons/Bolt.gltf", {12, 18, 40}, "", "", false},
    IconDef{"turbo", IconKind::MODEL, "q_icons/GasCan.gltf", {10, 35, 0}, "", "", false},
    IconDef{"key", IconKind::MODEL, "q_icons/Key.gltf", {12, 20, 35}, "", "", false},
    IconDef{"income", IconKind::MODEL, "q_icons/Income.gltf", {18, 20, 0}, "", "", false},
    IconDef{"map", IconKind::MODEL, "q_icons/Map.gltf", {14, 24, 0}, "", "", false},
    IconDef{"slot_cannon", IconKind::MODEL, "q_icons/Cannon.gltf", {12, 24, 30}, "", "", true},
    IconDef{"slot_plating", IconKind::MODEL, "q_icons/Plating.gltf", {10, 22, 0}, "", "", true},
    IconDef{"slot_tracks", IconKind::MODEL, "q_icons/Tracks.gltf", {10, 22, 0}, "", "", true},
    IconDef{"slot_engine", IconKind::MODEL, "q_icons/Engine.gltf", {16, 24, 0}, "", "", true},
    IconDef{"slot_sight", IconKind::MODEL, "q_icons/Sight.gltf", {6, 14, 0}, "", "", true},
    IconDef{"slot_ammo", IconKind::MODEL, "q_icons/Shells.gltf", {14, 22, 0}, "", "", true},
    IconDef{"slot_radar", IconKind::MODEL, "q_icons/Radar.gltf", {8, 16, 0}, "", "", true},
    IconDef{"slot_gadget", IconKind::MODEL, "q_icons/Chip.gltf", {14, 22, 0}, "", "", true},
    IconDef{"raid", IconKind::MODEL, "q_icons/Fort.gltf", {12, 24, 0}, "", "", false},
    IconDef{"star", IconKind::MODEL, "q_icons/Star.gltf", {5, 20, 0}, "", "", false},
    IconDef{"tank", IconKind::TANK, "", FLAT, "", "", false},
    IconDef{"ic_pause", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_gear", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_home", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_locked", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_trophy", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_target", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_wrench", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_medal1", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_fastForward", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_shoppingCart", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_information", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_star", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_right", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_return", IconKind::SYMBOL, "", FLAT, "", "", false},
    IconDef{"ic_exclamation", IconKind::SYMBOL, "", FLAT, "", "", false},
};

}  // namespace

// The span covers a constant with static lifetime, so it can be kept; its order is the order of
// the rows above.
std::span<const IconDef> icon_list() { return ICONS; }

// The row "coin" gives assets/ui/icons/coin.png, while the symbol "ic_gear" gives
// assets/ui/ic_gear.png. The tank has no model file but is baked too, so it belongs in the icons
// folder.
std::string icon_file(const IconDef& icon) {
    return std::string(is_baked(icon) ? "assets/ui/icons/" : "assets/ui/") + icon.name + ".png";
}

// Adds the suffix to whatever row it gets, without looking at empty_look; callers must test that
// flag first, or they get the name of an outline the table does not ask for.
std::string empty_icon_name(const IconDef& icon) { return std::string(icon.name) + "_empty"; }

// Needs no test of the kind, since outlines exist for baked models only: "slot_engine" gives
// assets/ui/icons/slot_engine_empty.png.
std::string empty_icon_file(const IconDef& icon) { return "assets/ui/icons/" + empty_icon_name(icon) + ".png"; }

// Walks the rows in order and compares whole names with their case, so "ic_fastforward" does not
// find "ic_fastForward". An outline's name such as "slot_ammo_empty" is not a row and gives
// nullptr. The pointer leads into the constant table, so it stays valid and must not be deleted.
const IconDef* find_icon(const std::string& name) {
    for (const IconDef& i : ICONS)
        if (name == i.name) return &i;
    return nullptr;
}

}  // namespace zul
