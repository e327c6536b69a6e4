// Plain records shared by the game data, the battle rules and the player progression:
// StatBlock (the four integer stats and the twelve sub-stats) and GearItem (one forged item).
// Each has JSON conversion with the game's key names; numbers read back are converted with the
// tolerant rule (integers truncated toward zero, reals unchanged).
#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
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

// The key of one of an item's extra sub-stats: its position in ALL_SUBS, found once when the key
// is made (an item forged or read from a save), so that rating, totals and forging never look a
// sub-stat up by its name. A name the game does not know (a save can hold one) has position -1
// and is kept as text: it counts for nothing and is written back unchanged. Wherever a text is
// wanted the key reads as its name.
class SubKey {
public:
    SubKey() = default;
    SubKey(std::string name) : _index(sub_index(name)) {
        if (_index < 0) _other = std::make_unique<std::string>(std::move(name));
    }
    SubKey(const char* name) : SubKey(std::string(name)) {}
    // The known sub-stat at a position of ALL_SUBS (0 to 11), without any text; a position outside
    // them gives the empty unknown key.
    static SubKey at(size_t index) {
        SubKey k;
        if (index < ALL_SUBS.size()) k._index = int(index);
        return k;
    }
    SubKey(const SubKey& o) : _index(o._index), _other(o._other ? std::make_unique<std::string>(*o._other) : nullptr) {}
    SubKey& operator=(const SubKey& o) {
        if (this != &o) *this = SubKey(o);
        return *this;
    }
    SubKey(SubKey&&) noexcept = default;
    SubKey& operator=(SubKey&&) noexcept = default;

    const std::string& name() const;
    int index() const { return _index; }
    operator const std::string&() const { return name(); }

    // Two keys with a position are the same sub-stat; unknown ones compare by name.
    bool operator==(const SubKey& o) const { return _index == o._index && (_index >= 0 || name() == o.name()); }
    bool operator==(const std::string& text) const { return name() == text; }
    bool operator==(const char* text) const { return name() == text; }

private:
    int _index = -1;
    // The name of an unknown key (none for a known one, so that forged keys are copied and moved
    // without any text).
    std::unique_ptr<std::string> _other;
};

// An item's extra sub-stats, in the order they were drawn: a short list of (key, amount) pairs.
// A forged item has at most two, which are held in place, so that forging allocates nothing per
// item; a longer list (only a save can hold one) is kept on the heap.
class SubMap {
public:
    using value_type = std::pair<SubKey, double>;
    static constexpr size_t IN_PLACE = 2;

    SubMap() = default;
    SubMap(std::initializer_list<value_type> list) {
        for (const value_type& e : list) push_back(e);
    }
    SubMap(const SubMap&) = default;
    SubMap& operator=(const SubMap&) = default;
    // A list moved from is left empty.
    SubMap(SubMap&& o) noexcept : _local(std::move(o._local)), _heap(std::move(o._heap)), _n(std::exchange(o._n, 0)) {}
    SubMap& operator=(SubMap&& o) noexcept {
        _local = std::move(o._local);
        _heap = std::move(o._heap);
        _n = std::exchange(o._n, 0);
        return *this;
    }

    size_t size() const { return _n; }
    bool empty() const { return _n == 0; }
    value_type* begin() { return _n <= IN_PLACE ? _local.data() : _heap.data(); }
    value_type* end() { return begin() + _n; }
    const value_type* begin() const { return _n <= IN_PLACE ? _local.data() : _heap.data(); }
    const value_type* end() const { return begin() + _n; }
    value_type& operator[](size_t i) { return begin()[i]; }
    const value_type& operator[](size_t i) const { return begin()[i]; }

    void push_back(value_type e) {
        if (_n < IN_PLACE) {
            _local[_n++] = std::move(e);
            return;
        }
        _push_to_heap(std::move(e));
    }
    template <class... A>
    value_type& emplace_back(A&&... args) {
        push_back(value_type(std::forward<A>(args)...));
        return begin()[_n - 1];
    }
    void clear();

    bool operator==(const SubMap& o) const;

private:
    void _push_to_heap(value_type e);

    std::array<value_type, IN_PLACE> _local{};
    std::vector<value_type> _heap;  // every pair once there are more than IN_PLACE
    size_t _n = 0;
};

struct GearItem {
    int64_t rarity = 0;  // rarity index (key "r")
    int64_t slot = 0;    // slot 0..7 (key "s")
    int64_t lv = 1;      // item level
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
