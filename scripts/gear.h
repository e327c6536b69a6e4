// Plain records shared by the game data, the battle rules and the player progression:
// StatBlock (the four integer stats and the twelve sub-stats) and GearItem (one forged item).
// Each has JSON conversion with the game's key names; numbers read back are converted with the
// tolerant rule (integers truncated toward zero, reals unchanged).
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/json_read.h"
#include "engine/render/color.h"

namespace zul {

// The eight gear slots, the six sub-stats, their six resistances, and the twelve sub-stat keys
// (the six of SUBS followed by the six of RESS); slot and sub-stat indices are positions here.
inline constexpr std::array<const char*, 8> SLOTS = {"cannon", "plating", "tracks", "engine",
                                                     "sight",  "ammo",    "radar",  "gadget"};
inline constexpr std::array<const char*, 6> SUBS = {"stun", "crit", "combo", "dodge", "counter", "leech"};
inline constexpr std::array<const char*, 6> RESS = {"stun_res",  "crit_res",    "combo_res",
                                                    "dodge_res", "counter_res", "leech_res"};
inline constexpr std::array<const char*, 12> ALL_SUBS = {
    "stun",     "crit",     "combo",     "dodge",     "counter",     "leech",
    "stun_res", "crit_res", "combo_res", "dodge_res", "counter_res", "leech_res"};
inline constexpr std::array<const char*, 10> TIER_KEYS = {"rusty", "iron",  "steel", "cobalt", "titan",
                                                          "plasma", "fusion", "nova", "astral", "mythic"};
inline constexpr std::array<const char*, 10> TIER_COLORS = {"#a3a8ae", "#62d162", "#4fa8ff", "#b46bff",
                                                            "#ff9b30", "#ff5050", "#2fe3d3", "#ff62c9",
                                                            "#ffd23f", "#fff6e0"};

// Index of a sub-stat key in ALL_SUBS, or -1.
int sub_index(const std::string& key);

struct StatBlock {
    int64_t hp = 0;
    int64_t atk = 0;
    int64_t def = 0;
    int64_t agl = 0;
    std::array<double, 12> sub{};  // in ALL_SUBS order; a missing sub-stat is 0
    int64_t idx = -1;              // enemy model index set by the run loop; -1: none

    double get_sub(const std::string& key) const;
    void set_sub(const std::string& key, double v);

    Json to_json() const;  // all sixteen keys (and "idx" when set)
    static StatBlock from_json(const Json& j);
};

// The key of one of an item's extra sub-stats: the name it is saved under and, found once when
// the key is made (an item forged or read from a save), the name's position in ALL_SUBS, so that
// rating, totals and forging never look a sub-stat up by its name. A name the game does not know
// (a save can hold one) has position -1: it counts for nothing and is written back unchanged.
// Wherever a text is wanted the key reads as its name.
class SubKey {
public:
    SubKey() = default;
    SubKey(std::string name) : _name(std::move(name)), _index(sub_index(_name)) {}
    SubKey(const char* name) : SubKey(std::string(name)) {}
    // The known sub-stat at a position of ALL_SUBS (0 to 11), without comparing any text.
    static SubKey at(size_t index);

    const std::string& name() const { return _name; }
    int index() const { return _index; }
    operator const std::string&() const { return _name; }

    // The position follows from the name, so the names alone decide.
    bool operator==(const SubKey& o) const { return _name == o._name; }
    bool operator==(const std::string& name) const { return _name == name; }
    bool operator==(const char* name) const { return _name == name; }

private:
    std::string _name;
    int _index = -1;
};

// An item's extra sub-stats, in the order they were drawn.
using SubMap = std::vector<std::pair<SubKey, double>>;

struct GearItem {
    int64_t r = 0;    // rarity index
    int64_t s = 0;    // slot 0..7
    int64_t lv = 1;   // item level
    int64_t hp = 0;
    int64_t atk = 0;
    int64_t def = 0;
    int64_t agl = 0;
    SubMap sub;
    int64_t sell = 0;

    Json to_json() const;  // keys r, s, lv, hp, atk, def, agl, sub, sell
    // An item from a stored map; nullopt when j is not an object (an empty slot is null).
    static std::optional<GearItem> from_json(const Json& j);
    bool operator==(const GearItem&) const = default;
};

}  // namespace zul
