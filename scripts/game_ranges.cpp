// Game: the ranges of the record's stored values, and the mending of what reload() read outside
// them (an edited or damaged save).
#include "scripts/game.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "addons/vemo_core/save.h"
#include "engine/os/os.h"
#include "scripts/currency.h"
#include "scripts/db.h"

namespace zul {

namespace {

// The ranges of the record's numbers. Play never leaves them: amounts grow by data rewards of at
// most a thousand million at a time, levels and indices follow the data's tables, and the clock
// is not more than a day behind a time the game stored. A value outside comes from an edited or
// damaged save and is brought to the nearest end of its range.
constexpr int64_t STORED_AMOUNT_MAX = 1'000'000'000'000'000;  // currencies, experience, counters
constexpr int64_t STORED_STAT_MAX = 1'000'000'000'000'000;    // an item's stats and sell price
constexpr int64_t STORED_ITEM_LEVEL_MAX = 10'000'000;
constexpr double STORED_SUB_MAX = 10.0;     // an item's sub-stat amount (a fraction)
constexpr double CLOCK_AHEAD_MAX = 86400.0;  // a stored time further ahead of the clock is a clock mistake
constexpr int64_t FORGE_STEPS_MAX = 1000;
constexpr size_t MENDS_SHOWN = 6;

std::string real_text(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// Brings v into [lo, hi]; notes "name old -> new" when it moved.
void mend_int(int64_t& v, int64_t lo, int64_t hi, const std::string& name, std::vector<std::string>& notes) {
    if (hi < lo) hi = lo;
    const int64_t m = std::clamp(v, lo, hi);
    if (m == v) return;
    notes.push_back(name + " " + std::to_string(v) + " -> " + std::to_string(m));
    v = m;
}

void mend_real(double& v, double lo, double hi, const std::string& name, std::vector<std::string>& notes) {
    const double m = std::clamp(v, lo, hi);
    if (m == v) return;
    notes.push_back(name + " " + real_text(v) + " -> " + real_text(m));
    v = m;
}

// A whole number stored in a map of counters; other values are left as they are.
void mend_counter(Json& counters, const std::string& where, std::vector<std::string>& notes) {
    if (!counters.is_object()) return;
    for (auto it = counters.begin(); it != counters.end(); ++it) {
        if (!it.value().is_number()) continue;
        int64_t v = json_int(it.value());
        const int64_t before = v;
        mend_int(v, 0, STORED_AMOUNT_MAX, where + "." + it.key(), notes);
        if (v != before) it.value() = v;
    }
}

}  // namespace

void Progression::_mend_loaded_values() {
    std::vector<std::string> notes;
    const bool data = DB != nullptr && DB->ok();
    const int64_t any = std::numeric_limits<int64_t>::max();
    for (const Currency& c : CURRENCIES) mend_int(_g.*c.field, 0, STORED_AMOUNT_MAX, std::string(c.key), notes);
    mend_int(_g.forges, 0, STORED_AMOUNT_MAX, "forges", notes);
    mend_int(_g.level, 1, data ? DB->max_level() : any, "level", notes);
    mend_int(_g.rank, 0, data ? DB->rank_count() - 1 : any, "rank", notes);
    mend_int(_g.forge_lv, 1, data ? DB->forge_max() : any, "forge_lv", notes);
    mend_int(_g.forge_paid, 0, FORGE_STEPS_MAX, "forge_paid", notes);
    mend_int(_g.stage, 0, data ? DB->stage_count - 1 : any, "stage", notes);
    mend_int(_g.best, -1, data ? DB->stage_count - 1 : any, "best", notes);
    mend_int(_g.raid_best, 0, data ? int64_t(DB->raid_floors().size()) : any, "raid_best", notes);
    mend_int(_g.speed, 1, 3, "speed", notes);

    // Claimed quests: only indices of the current rank's quests mean anything, each once.
    if (data) {
        const int64_t quests = int64_t(json_at(DB->rank(_g.rank), "quests").size());
        std::vector<int64_t> kept;
        for (int64_t q : _g.claimed)
            if (q >= 0 && q < quests && std::find(kept.begin(), kept.end(), q) == kept.end()) kept.push_back(q);
        if (kept.size() != _g.claimed.size()) {
            notes.push_back("claimed: " + std::to_string(_g.claimed.size() - kept.size()) + " entries dropped");
            _g.claimed = std::move(kept);
        }
    }

    // Times ahead of the clock by more than a day: the clock was set forward and then back. Keys
    // and income go on from now, and a running factory upgrade takes its full time from now
    // (never longer than a real one, and no shorter, so moving the clock gains nothing).
    const double t = now();
    for (auto [time, name] : {std::pair{&_g.key_t, "key_t"}, std::pair{&_g.passive_t, "passive_t"}}) {
        if (!(*time > t + CLOCK_AHEAD_MAX)) continue;
        notes.push_back(std::string(name) + " (ahead of the clock) " + real_text(*time) + " -> " + real_text(t));
        *time = t;
    }
    const double upgrade_sec = data ? std::max(0.0, json_real_at(forge_next(), "sec")) : 0.0;
    if (_g.forge_end > t + CLOCK_AHEAD_MAX + upgrade_sec) {
        const double end = t + upgrade_sec;
        notes.push_back("forge_end (ahead of the clock) " + real_text(_g.forge_end) + " -> " + real_text(end));
        _set_forge_end(end);
    }

    mend_counter(_g.stats, "stats", notes);
    mend_counter(_g.shop_n, "shop_n", notes);

    // A rarity beyond the data's table reads as its last row wherever it is looked up, and is
    // kept: a save can come from a larger table.
    constexpr int64_t RARITY_MAX = 1'000'000;
    for (size_t i = 0; i < _g.equip.size(); ++i) {
        if (!_g.equip[i]) continue;
        GearItem& item = *_g.equip[i];
        const std::string at = "equip[" + std::to_string(i) + "].";
        mend_int(item.rarity, 0, RARITY_MAX, at + "r", notes);
        // An item sits in its own slot's place: a slot number outside the eight is that place.
        if (item.slot < 0 || item.slot >= int64_t(_g.equip.size())) {
            notes.push_back(at + "s " + std::to_string(item.slot) + " -> " + std::to_string(i));
            item.slot = int64_t(i);
        }
        mend_int(item.lv, 1, STORED_ITEM_LEVEL_MAX, at + "lv", notes);
        mend_int(item.hp, 0, STORED_STAT_MAX, at + "hp", notes);
        mend_int(item.atk, 0, STORED_STAT_MAX, at + "atk", notes);
        mend_int(item.def, 0, STORED_STAT_MAX, at + "def", notes);
        mend_int(item.agl, 0, STORED_STAT_MAX, at + "agl", notes);
        mend_int(item.sell, 0, STORED_STAT_MAX, at + "sell", notes);
        for (auto& [key, amount] : item.sub) mend_real(amount, 0.0, STORED_SUB_MAX, at + "sub." + key.name(), notes);
    }

    _mended = notes;
    if (notes.empty()) return;
    // The mended record is stored with the next write, which comes at once: a start that only
    // looks at the menu would otherwise leave the damaged values in the file.
    if (Save != nullptr) Save->mark_dirty();
    // One line for the player's console, however many values were mended.
    std::string line = "save: values out of range were mended:";
    for (size_t i = 0; i < notes.size() && i < MENDS_SHOWN; ++i) line += (i ? ", " : " ") + notes[i];
    if (notes.size() > MENDS_SHOWN) line += " (and " + std::to_string(notes.size() - MENDS_SHOWN) + " more)";
    print_error(line);
}

}  // namespace zul
