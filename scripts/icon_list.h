// The interface's pictures, one row each: what the game loads at start (by name, from its file)
// and what the icon baker renders. A new icon is one row here plus its model (made by
// tools/assets/blender/build_icons.py); the game, the baker and the tests read only this list.
//   MODEL   rendered by the baker from a model file under assets/models/, turned and tinted
//   TANK    rendered by the baker from the game's own tank model
//   SYMBOL  a flat white symbol drawn by tools/assets/make_symbols.py (not baked)
#pragma once
#include <span>
#include <string>

#include <glm/vec3.hpp>

namespace zul {

enum class IconKind { MODEL, TANK, SYMBOL };

struct IconDef {
    const char* name;   // what the interface asks for: "coin", "slot_engine", "ic_gear"
    IconKind kind;
    const char* model;  // MODEL: the file under assets/models/; else ""
    glm::vec3 turn;     // MODEL: rotation in degrees about x, y and z before framing
    const char* tint;   // MODEL: "#rrggbb" laid over every surface, "" for the model's own colours
    const char* rim;    // MODEL, TANK: "#rrggbb" of the light rim round the silhouette, "" for cream
    bool empty_look;    // MODEL: also baked as NAME_empty, the outline an empty gear slot shows
};

// Every interface picture, baked ones first in the order they are baked.
std::span<const IconDef> icon_list();

// Where a picture lives under the resource root: assets/ui/icons/NAME.png for baked pictures,
// assets/ui/NAME.png for symbols.
std::string icon_file(const IconDef& icon);
// The name and file of a row's empty-slot outline (NAME_empty, beside the icon).
std::string empty_icon_name(const IconDef& icon);
std::string empty_icon_file(const IconDef& icon);

// The row of that name, or nullptr.
const IconDef* find_icon(const std::string& name);

// Whether the icon baker renders it.
inline bool is_baked(const IconDef& icon) { return icon.kind != IconKind::SYMBOL; }

}  // namespace zul
