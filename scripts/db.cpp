// GameData: loading and checking the seven data files, the stage index, the clamped lookups,
// gear generation and combat power.
#include "scripts/db.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "addons/vemo_core/lang.h"
#include "engine/core/sat_math.h"
#include "engine/core/res.h"
#include "scripts/battle_sim.h"
#include "scripts/currency.h"

namespace zul {

namespace {

const Json& null_json() {
    static const Json value;
    return value;
}

// Entry i of a list; a null value when there is none.
const Json& item_at(const Json& list, size_t i) {
    if (!list.is_array() || i >= list.size()) return null_json();
    return list[i];
}

std::string upper(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Clamps an index into a list of n entries (n > 0).
size_t clamp_index(int64_t i, size_t n) {
    if (i < 0) return 0;
    if (uint64_t(i) >= n) return n - 1;
    return size_t(i);
}

// Entry i of a list, clamped; a null value for an empty or missing list.
const Json& clamped(const Json& list, int64_t i) {
    if (!list.is_array() || list.empty()) return null_json();
    return list[clamp_index(i, list.size())];
}

// The name map's entry for the current language, else its "en" entry.
std::string name_in_language(const Json& row) {
    const Json& names = json_at(row, "name");
    std::string code = Lang ? Lang->current : std::string("en");
    const Json& own = json_at(names, code);
    if (own.is_string()) return own.get<std::string>();
    return json_text_at(names, "en");
}

// Where a value sits in its file ("worlds[1].stages[2][0]"): a chain of steps kept on the stack
// and put into words only when a check refuses. Writing that text for every value checked cost
// more than a tenth of loading the data.
class Where {
public:
    Where() = default;                                            // the document itself
    Where(const char* key) : _key(key) {}                         // a key of the document
    Where(const Where& up, std::string_view key) : _up(&up), _key(key) {}  // a key of up's map
    Where(const Where& up, size_t index) : _up(&up), _index(index) {}      // an entry of up's list
    // Steps point at their parents: a copy could outlive the parent it points at.
    Where(const Where&) = delete;
    Where& operator=(const Where&) = delete;

    bool is_document() const { return _up == nullptr && _key.empty(); }
    std::string text() const {
        std::string out = _up ? _up->text() : std::string();
        if (_index != NO_INDEX) return out + "[" + std::to_string(_index) + "]";
        if (!_key.empty()) {
            if (!out.empty()) out += '.';
            out += _key;
        }
        return out;
    }

private:
    static constexpr size_t NO_INDEX = size_t(-1);
    const Where* _up = nullptr;
    std::string_view _key;
    size_t _index = NO_INDEX;
};

// Structural checks of one data file. Each check records the first problem as one line of text
// ("missing key 'odds' in levels[3]") and returns false.
class Checker {
public:
    std::string problem;

    bool fail(const std::string& what) {
        if (problem.empty()) problem = what;
        return false;
    }
    static std::string where(const Where& ctx) { return ctx.is_document() ? "" : " in " + ctx.text(); }
    // A name taken from the file, quoted in a refusal: control characters become '?' and a long
    // name is cut, so the refusal stays one short line whatever the file holds.
    static std::string quoted(const std::string& name) {
        constexpr size_t MAX_SHOWN = 40;
        std::string out = "'";
        for (size_t i = 0; i < name.size() && i < MAX_SHOWN; ++i)
            out += static_cast<unsigned char>(name[i]) < 0x20 ? '?' : name[i];
        if (name.size() > MAX_SHOWN) out += "...";
        return out + "'";
    }

    // The value of a key of a map (one lookup); null after a refusal.
    const Json* member(const Json& obj, const char* key, const Where& ctx) {
        if (!obj.is_object()) {
            fail((ctx.is_document() ? std::string("the document") : ctx.text()) + " is not a map");
            return nullptr;
        }
        auto it = obj.find(key);
        if (it == obj.end()) {
            fail(std::string("missing key '") + key + "'" + where(ctx));
            return nullptr;
        }
        return &*it;
    }
    bool has(const Json& obj, const char* key, const Where& ctx) { return member(obj, key, ctx) != nullptr; }
    bool number(const Json& obj, const char* key, const Where& ctx) {
        const Json* v = member(obj, key, ctx);
        if (!v) return false;
        if (!v->is_number()) return fail(std::string("key '") + key + "'" + where(ctx) + " is not a number");
        return true;
    }
    bool boolean(const Json& obj, const char* key, const Where& ctx) {
        const Json* v = member(obj, key, ctx);
        if (!v) return false;
        if (!v->is_boolean()) return fail(std::string("key '") + key + "'" + where(ctx) + " is not true or false");
        return true;
    }
    bool text(const Json& obj, const char* key, const Where& ctx) {
        const Json* v = member(obj, key, ctx);
        if (!v) return false;
        if (!v->is_string()) return fail(std::string("key '") + key + "'" + where(ctx) + " is not a text");
        return true;
    }
    bool list(const Json& obj, const char* key, const Where& ctx, bool non_empty = false) {
        const Json* v = member(obj, key, ctx);
        if (!v) return false;
        if (!v->is_array()) return fail(std::string("key '") + key + "'" + where(ctx) + " is not a list");
        if (non_empty && v->empty()) return fail(std::string("key '") + key + "'" + where(ctx) + " is an empty list");
        return true;
    }
    bool map(const Json& obj, const char* key, const Where& ctx) {
        const Json* v = member(obj, key, ctx);
        if (!v) return false;
        if (!v->is_object()) return fail(std::string("key '") + key + "'" + where(ctx) + " is not a map");
        return true;
    }
    // A number as a refusal shows it: whole numbers in full, others in short scientific form.
    static std::string number_text(double v) {
        char buf[40];
        if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
            std::snprintf(buf, sizeof buf, "%.0f", v);
        else
            std::snprintf(buf, sizeof buf, "%.6g", v);
        return buf;
    }
    static std::string range_text(double lo, double hi, double v) {
        return "is not " + number_text(lo) + " to " + number_text(hi) + " (it is " + number_text(v) + ")";
    }
    // A number key from lo to hi.
    bool bounded(const Json& obj, const char* key, const Where& ctx, double lo, double hi) {
        if (!number(obj, key, ctx)) return false;
        const double v = obj[key].get<double>();
        if (!(v >= lo && v <= hi)) return fail(std::string("key '") + key + "'" + where(ctx) + " " + range_text(lo, hi, v));
        return true;
    }
    // Entry i of a list already checked to hold numbers, from lo to hi.
    bool entry_in(const Json& list, size_t i, const Where& ctx, double lo, double hi) {
        const double v = list[i].get<double>();
        if (!(v >= lo && v <= hi)) return fail(Where(ctx, i).text() + " " + range_text(lo, hi, v));
        return true;
    }
    // A list of exactly n numbers, each from lo to hi.
    bool numbers_in(const Json& v, size_t n, const Where& ctx, double lo, double hi) {
        if (!numbers(v, n, ctx)) return false;
        for (size_t i = 0; i < n; ++i)
            if (!entry_in(v, i, ctx, lo, hi)) return false;
        return true;
    }
    // A list of exactly n numbers.
    bool numbers(const Json& v, size_t n, const Where& ctx) {
        if (!v.is_array() || v.size() != n) return fail(ctx.text() + " is not a list of " + std::to_string(n) + " numbers");
        for (const Json& x : v) {
            if (!x.is_number()) return fail(ctx.text() + " is not a list of " + std::to_string(n) + " numbers");
        }
        return true;
    }
    // A map from language code to text with an "en" entry.
    bool names(const Json& obj, const Where& ctx) {
        if (!map(obj, "name", ctx)) return false;
        if (!obj["name"].contains("en") || !obj["name"]["en"].is_string()) {
            return fail("missing key 'en' in " + ctx.text() + ".name");
        }
        return true;
    }
    // A map from currency key (scripts/currency.h) to an amount from 0 to `most`: a key that is
    // no currency (a typo) is refused, so that it cannot reach a player's record.
    bool reward(const Json& obj, const char* key, const Where& ctx, double most) {
        if (!map(obj, key, ctx)) return false;
        for (auto it = obj[key].begin(); it != obj[key].end(); ++it) {
            const Where at_key(ctx, key);
            if (find_currency(it.key()) == nullptr)
                return fail("reward " + quoted(it.key()) + " in " + at_key.text() + " is not a currency");
            if (!it.value().is_number())
                return fail("reward " + quoted(it.key()) + " in " + at_key.text() + " is not a number");
            const double v = it.value().get<double>();
            if (!(v >= 0.0 && v <= most))
                return fail("reward " + quoted(it.key()) + " in " + at_key.text() + " " + range_text(0.0, most, v));
        }
        return true;
    }
};

// The ranges of the values the game takes from its data: tens to thousands of times what any
// balance of the game uses, so that retuning never meets them, and small enough that every sum
// and product the game makes of them stays far inside 64-bit integers. A value beyond them is a
// damaged or hostile file.
namespace bound {
constexpr double AMOUNT = 1e9;            // coins, gems, bolts, turbo, keys or experience paid or priced at once
constexpr double STAT = 1e12;             // an enemy's or a level's hp, atk, def, agl; experience to the next level
constexpr double FRACTION = 1.0;          // sub-stats, spreads, odds weights
constexpr double SECONDS = 30.0 * 86400;  // timers, intervals, accrual times
constexpr double LEVEL = 1e6;             // player, factory and gear levels named by the data
constexpr double MULT = 1000.0;           // rarity multipliers, combat power weights, crit damage
constexpr double PROFILE = 100.0;         // a slot's stat multipliers
constexpr double LEVEL_BASE = 1e6;        // a gear level's base amounts
constexpr double PRICE_TERM = 1e6;        // the two terms of the sell price
constexpr double DEV_LEVELS = 1000.0;     // a forged item's level offset, either way
constexpr double HAMMERS = 1000.0;        // forges per tick of automatic forging
constexpr double KEY_CAP = 1000.0;
constexpr double SHOP_DAILY = 1e6;        // purchases a day; a negative limit means unlimited
constexpr double PLUS = 1000.0;           // the number after a rarity's name
constexpr double FORGE_COUNT = 1e9;       // a scripted forge's count (from 5 on a row never applies)
// Power points per whole sub-stat: a weight this large still rates the sub-stats of a full set of
// items (a sum of a few whole numbers) inside 64 bits.
constexpr double SUB_WEIGHT = 1e17;
}  // namespace bound

// Bounds no real data file comes near; a file beyond them would hang or exhaust the game.
constexpr size_t MAX_WORLDS = 1000;
constexpr size_t MAX_STAGES = 100000;

bool check_enemies(const Json& doc, Checker& c) {
    // Campaign enemies are needed; raid bosses are not (a game without raid floors is fine).
    for (const char* kind : {"campaign", "raid"}) {
        if (!c.list(doc, kind, "", std::string_view(kind) == "campaign")) return false;
        const Where table(kind);
        for (size_t i = 0; i < doc[kind].size(); ++i) {
            const Where rc(table, i);
            const Json& row = doc[kind][i];
            if (!c.numbers(row, 16, rc)) return false;
            // hp, atk, def and agl, then the twelve sub-stats
            for (size_t k = 0; k < 16; ++k)
                if (!c.entry_in(row, k, rc, 0.0, k < 4 ? bound::STAT : bound::FRACTION)) return false;
        }
    }
    return true;
}

bool check_campaign(const Json& doc, const Json& enemies, Checker& c) {
    if (!c.list(doc, "worlds", "", true)) return false;
    const size_t enemy_rows = enemies["campaign"].size();
    bool any_stage = false;
    size_t stage_total = 0;
    const Json& worlds = doc["worlds"];
    if (worlds.size() > MAX_WORLDS) return c.fail("more than " + std::to_string(MAX_WORLDS) + " worlds");
    const Where worlds_at("worlds");
    for (size_t w = 0; w < worlds.size(); ++w) {
        const Where wc(worlds_at, w);
        const Json& world = worlds[w];
        if (!c.names(world, wc) || !c.bounded(world, "biome", wc, 1, 7) || !c.text(world, "theme", wc) ||
            !c.list(world, "stages", wc)) {
            return false;
        }
        const std::string& theme = world["theme"].get_ref<const std::string&>();
        if (!theme.empty() && sub_index(theme) < 0)
            return c.fail("theme " + Checker::quoted(theme) + " of " + wc.text() + " is not a sub-stat");
        const Json& stages = world["stages"];
        stage_total += stages.size();
        if (stage_total > MAX_STAGES) return c.fail("more than " + std::to_string(MAX_STAGES) + " stages");
        const Where stages_at(wc, "stages");
        for (size_t s = 0; s < stages.size(); ++s) {
            const Where sc(stages_at, s);
            if (!stages[s].is_array() || stages[s].empty()) return c.fail(sc.text() + " is not a list of waves");
            any_stage = true;
            for (size_t v = 0; v < stages[s].size(); ++v) {
                const Where vc(sc, v);
                const Json& wave = stages[s][v];
                if (!c.list(wave, "e", vc, true) || !c.bounded(wave, "r", vc, 0, MAX_FIGHT_ROUNDS) ||
                    !c.bounded(wave, "sc", vc, 0, bound::AMOUNT)) {
                    return false;
                }
                double wave_enemies = 0.0;
                const Json& packs = wave["e"];
                const Where packs_at(vc, "e");
                for (size_t p = 0; p < packs.size(); ++p) {
                    const Where pc(packs_at, p);
                    if (!c.numbers(packs[p], 2, pc)) return false;
                    wave_enemies += std::max(0.0, packs[p][1].get<double>());
                    if (!(wave_enemies <= double(MAX_SIDE_UNITS)))
                        return c.fail(vc.text() + " has more than " + std::to_string(MAX_SIDE_UNITS) + " enemies");
                    int64_t row = json_int(packs[p][0]);
                    if (row < 0 || uint64_t(row) >= enemy_rows) {
                        return c.fail(pc.text() + " names enemy row " + std::to_string(row) +
                                      " but the enemy table has " + std::to_string(enemy_rows));
                    }
                    if (!c.entry_in(packs[p], 1, pc, 0, MAX_SIDE_UNITS)) return false;
                }
            }
        }
    }
    if (!any_stage) return c.fail("the campaign has no stage");
    return true;
}

bool check_forge(const Json& doc, Checker& c) {
    if (!c.list(doc, "rarities", "", true) || !c.list(doc, "levels", "", true) || !c.list(doc, "hammers", "") ||
        !c.list(doc, "ftue", "") || !c.list(doc, "level_base", "", true) || !c.map(doc, "profiles", "")) {
        return false;
    }
    const Json& profiles = doc["profiles"];
    const Where profiles_at("profiles");
    for (auto it = profiles.begin(); it != profiles.end(); ++it) {
        const Where pc(profiles_at, it.key());
        if (!it.value().is_array() || it.value().size() != SLOTS.size()) return c.fail(pc.text() + " is not a list of 8 rows");
        for (size_t s = 0; s < SLOTS.size(); ++s) {
            if (!c.numbers_in(it.value()[s], 4, Where(pc, s), 0.0, bound::PROFILE)) return false;
        }
    }
    const Json& rarities = doc["rarities"];
    const double last_rarity = double(rarities.size()) - 1.0;
    const Where rarities_at("rarities");
    for (size_t r = 0; r < rarities.size(); ++r) {
        const Where rc(rarities_at, r);
        const Json& row = rarities[r];
        if (!c.number(row, "tier", rc) || !c.text(row, "key", rc) || !c.number(row, "plus", rc) ||
            !c.text(row, "profile", rc) || !c.number(row, "mult", rc) || !c.number(row, "dev", rc) ||
            !c.boolean(row, "has_sub", rc) || !c.number(row, "sub", rc) || !c.boolean(row, "has_res", rc) ||
            !c.number(row, "res", rc) || !c.number(row, "sub_dev", rc)) {
            return false;
        }
        int64_t tier = json_int(row["tier"]);
        if (tier < 0 || tier >= int64_t(TIER_KEYS.size())) return c.fail("key 'tier' in " + rc.text() + " is not 0 to 9");
        const std::string& profile = row["profile"].get_ref<const std::string&>();
        if (!profiles.contains(profile)) {
            return c.fail("profile " + Checker::quoted(profile) + " of " + rc.text() + " is not in profiles");
        }
        if (!c.bounded(row, "plus", rc, 0, bound::PLUS) || !c.bounded(row, "mult", rc, 0, bound::MULT)) return false;
        for (const char* key : {"dev", "sub", "res", "sub_dev"})
            if (!c.bounded(row, key, rc, 0, bound::FRACTION)) return false;
    }
    const Json& levels = doc["levels"];
    const Where levels_at("levels");
    for (size_t l = 0; l < levels.size(); ++l) {
        const Where lc(levels_at, l);
        if (!c.list(levels[l], "odds", lc, true)) return false;
        const Where odds_at(lc, "odds");
        double total = 0.0;
        for (size_t p = 0; p < levels[l]["odds"].size(); ++p) {
            const Json& pair = levels[l]["odds"][p];
            const Where pc(odds_at, p);
            if (!c.numbers(pair, 2, pc) || !c.entry_in(pair, 0, pc, 0, last_rarity) ||
                !c.entry_in(pair, 1, pc, 0, bound::FRACTION))
                return false;
            total += pair[1].get<double>();
        }
        if (!(total > 0.0)) return c.fail("the odds of " + lc.text() + " add up to 0");
        // The first level is where the factory starts: it is never bought.
        if (l > 0 && (!c.bounded(levels[l], "cost", lc, 0, bound::AMOUNT) || !c.bounded(levels[l], "steps", lc, 1, 1000) ||
                      !c.bounded(levels[l], "sec", lc, 0, bound::SECONDS))) {
            return false;
        }
    }
    const Where hammers_at("hammers");
    for (size_t i = 0; i < doc["hammers"].size(); ++i) {
        const Json& pair = doc["hammers"][i];
        const Where hc(hammers_at, i);
        if (!c.numbers(pair, 2, hc) || !c.entry_in(pair, 0, hc, 0, bound::LEVEL) ||
            !c.entry_in(pair, 1, hc, 1, bound::HAMMERS))
            return false;
    }
    const Where base_at("level_base");
    for (size_t i = 0; i < doc["level_base"].size(); ++i) {
        if (!c.numbers_in(doc["level_base"][i], 2, Where(base_at, i), 0.0, bound::LEVEL_BASE)) return false;
    }
    const Where ftue_at("ftue");
    for (size_t f = 0; f < doc["ftue"].size(); ++f) {
        const Where fc(ftue_at, f);
        const Json& row = doc["ftue"][f];
        // The forge count the row applies at (only 0 to 4 can), or -1: the first forge after the
        // factory's first upgrade.
        if (!c.bounded(row, "n", fc, -1, bound::FORGE_COUNT) || !c.bounded(row, "rarity", fc, 0, last_rarity) ||
            !c.bounded(row, "slot", fc, 0, double(SLOTS.size() - 1)) || !c.bounded(row, "level", fc, 1, bound::LEVEL))
            return false;
        for (const char* key : {"hp", "atk", "def", "agl"})
            if (!c.bounded(row, key, fc, 0, bound::STAT)) return false;
    }
    return true;
}

bool check_levels(const Json& doc, Checker& c) {
    if (!c.list(doc, "rows", "", true)) return false;
    const Where rows_at("rows");
    for (size_t i = 0; i < doc["rows"].size(); ++i) {
        if (!c.numbers_in(doc["rows"][i], 5, Where(rows_at, i), 0.0, bound::STAT)) return false;
    }
    return true;
}

bool check_ranks(const Json& doc, Checker& c) {
    if (!c.list(doc, "ranks", "", true)) return false;
    const Where ranks_at("ranks");
    for (size_t r = 0; r < doc["ranks"].size(); ++r) {
        const Where rc(ranks_at, r);
        const Json& row = doc["ranks"][r];
        if (!c.names(row, rc) || !c.number(row, "cap", rc) || !c.list(row, "quests", rc) ||
            !c.number(row, "coin_every", rc) || !c.number(row, "coin_amt", rc) || !c.number(row, "bolt_every", rc) ||
            !c.number(row, "bolt_amt", rc)) {
            return false;
        }
        if (!c.bounded(row, "cap", rc, 1, bound::LEVEL) || !c.bounded(row, "coin_every", rc, 1, bound::SECONDS) ||
            !c.bounded(row, "coin_amt", rc, 0, bound::AMOUNT) || !c.bounded(row, "bolt_every", rc, 1, bound::SECONDS) ||
            !c.bounded(row, "bolt_amt", rc, 0, bound::AMOUNT)) {
            return false;
        }
        const Where quests_at(rc, "quests");
        for (size_t q = 0; q < row["quests"].size(); ++q) {
            const Where qc(quests_at, q);
            const Json& quest = row["quests"][q];
            if (!c.text(quest, "t", qc) || !c.has(quest, "v", qc) || !c.reward(quest, "reward", qc, bound::AMOUNT)) {
                return false;
            }
            // A goal given as a number is a player or factory level.
            if (quest["v"].is_number() && !c.bounded(quest, "v", qc, 0, bound::LEVEL)) return false;
        }
    }
    return true;
}

bool check_raid(const Json& doc, const Json& enemies, Checker& c) {
    if (!c.list(doc, "floors", "") || !c.bounded(doc, "key_every_sec", "", 1, bound::SECONDS) ||
        !c.bounded(doc, "key_cap", "", 0, bound::KEY_CAP))
        return false;
    const size_t boss_rows = enemies["raid"].size();
    const Where floors_at("floors");
    for (size_t f = 0; f < doc["floors"].size(); ++f) {
        const Where fc(floors_at, f);
        const Json& row = doc["floors"][f];
        if (!c.number(row, "e", fc) || !c.bounded(row, "n", fc, 0, MAX_SIDE_UNITS) ||
            !c.bounded(row, "r", fc, 0, MAX_FIGHT_ROUNDS) ||
            !c.reward(row, "first", fc, bound::AMOUNT) || !c.reward(row, "repeat", fc, bound::AMOUNT)) {
            return false;
        }
        int64_t e = json_int(row["e"]);
        if (e < 0 || uint64_t(e) >= boss_rows) {
            return c.fail(fc.text() + " names raid enemy row " + std::to_string(e) + " but the raid enemy table has " +
                          std::to_string(boss_rows));
        }
    }
    return true;
}

bool check_balance(const Json& doc, Checker& c) {
    if (!c.map(doc, "start", "")) return false;
    for (const char* key : {"coins", "gems", "bolts"})
        if (!c.bounded(doc["start"], key, "start", 0, bound::AMOUNT)) return false;
    if (doc.contains("crit_mult") && !c.bounded(doc, "crit_mult", "", 1, 1000)) return false;
    if (!c.map(doc, "cp", "")) return false;
    for (const char* key : {"atk", "hp", "def", "agl"}) {
        if (!c.bounded(doc["cp"], key, "cp", 0, bound::MULT)) return false;
    }
    if (!c.bounded(doc["cp"], "sub", "cp", 0, bound::SUB_WEIGHT)) return false;
    for (const char* key : {"sell_base", "sell_coef", "lvl_dev_min", "lvl_dev_max", "exp_per_forge", "offline_first",
                            "offline_max", "offline_popup_min", "turbo_sec", "ad_skip_sec"}) {
        if (!c.number(doc, key, "")) return false;
    }
    if (!c.bounded(doc, "max_rounds", "", 0, MAX_FIGHT_ROUNDS)) return false;
    if (!c.bounded(doc, "sell_base", "", 0, bound::PRICE_TERM) || !c.bounded(doc, "sell_coef", "", 0, bound::PRICE_TERM) ||
        !c.bounded(doc, "lvl_dev_min", "", -bound::DEV_LEVELS, bound::DEV_LEVELS) ||
        !c.bounded(doc, "lvl_dev_max", "", -bound::DEV_LEVELS, bound::DEV_LEVELS) ||
        !c.bounded(doc, "exp_per_forge", "", 0, bound::AMOUNT) || !c.bounded(doc, "turbo_sec", "", 1, bound::SECONDS)) {
        return false;
    }
    for (const char* key : {"offline_first", "offline_max", "offline_popup_min", "ad_skip_sec"})
        if (!c.bounded(doc, key, "", 0, bound::SECONDS)) return false;
    if (json_int(doc["lvl_dev_min"]) > json_int(doc["lvl_dev_max"])) return c.fail("lvl_dev_min is above lvl_dev_max");
    if (!c.map(doc, "unlock", "")) return false;
    for (const char* key : {"offline", "auto_forge", "raid", "shop"}) {
        if (!c.bounded(doc["unlock"], key, "unlock", 0, bound::LEVEL)) return false;
    }
    if (!c.text(doc["unlock"], "forge_upgrade", "unlock")) return false;
    if (!c.reward(doc, "daily_crate", "", bound::AMOUNT) || !c.list(doc, "gem_shop", "")) return false;
    const Where shop_at("gem_shop");
    for (size_t i = 0; i < doc["gem_shop"].size(); ++i) {
        const Where ic(shop_at, i);
        const Json& item = doc["gem_shop"][i];
        if (!c.text(item, "id", ic) || !c.number(item, "price", ic) || !c.number(item, "daily", ic) ||
            !c.reward(item, "reward", ic, bound::AMOUNT)) {
            return false;
        }
        if (!c.bounded(item, "price", ic, 0, bound::AMOUNT) ||
            !c.bounded(item, "daily", ic, -bound::SHOP_DAILY, bound::SHOP_DAILY))
            return false;
    }
    return true;
}

}  // namespace

bool GameData::_fail(const std::string& file, const std::string& what) {
    _ok = false;
    std::string line = "data file " + file + ": " + what;
    // One console line, whatever the parser's message holds.
    std::replace(line.begin(), line.end(), '\n', ' ');
    _error = line;
    return false;
}

bool GameData::load() {
    DataDocs docs;
    const std::pair<const char*, Json*> files[] = {
        {"campaign", &docs.campaign}, {"enemies", &docs.enemies}, {"forge", &docs.forge},
        {"levels", &docs.levels},     {"ranks", &docs.ranks},     {"raid", &docs.raid},
        {"balance", &docs.balance}};
    for (const auto& [name, doc] : files) {
        std::string rel = std::string("data/") + name + ".json";
        std::string text;
        std::string err;
        // The same size bound as every other file the game reads: a huge file is refused before
        // it is read whole.
        if (!read_file_bounded(res_path(rel), text, JSON_MAX_FILE_BYTES, &err))
            return _fail(rel, "cannot be read (" + err + ") at " + res_path(rel));
        if (!json_parse(text, *doc, &err)) return _fail(rel, "malformed JSON: " + err);
    }
    // The parsed documents are handed over whole: copying them cost as much as a tenth of a start.
    return load_from(std::move(docs));
}

bool GameData::load_from(DataDocs docs) {
    Json& campaign_doc = docs.campaign;
    Json& enemies_doc = docs.enemies;
    Json& forge_doc = docs.forge;
    Json& levels_doc = docs.levels;
    Json& ranks_doc = docs.ranks;
    Json& raid_doc = docs.raid;
    Json& balance_doc = docs.balance;
    _ok = false;
    _error.clear();
    Checker c;
    // The enemy table comes first: the campaign and the raid name its rows.
    if (!check_enemies(enemies_doc, c)) return _fail("data/enemies.json", c.problem);
    if (!check_campaign(campaign_doc, enemies_doc, c)) return _fail("data/campaign.json", c.problem);
    if (!check_forge(forge_doc, c)) return _fail("data/forge.json", c.problem);
    if (!check_levels(levels_doc, c)) return _fail("data/levels.json", c.problem);
    if (!check_ranks(ranks_doc, c)) return _fail("data/ranks.json", c.problem);
    if (!check_raid(raid_doc, enemies_doc, c)) return _fail("data/raid.json", c.problem);
    if (!check_balance(balance_doc, c)) return _fail("data/balance.json", c.problem);

    // The checks passed, so every key taken here exists.
    campaign = std::move(campaign_doc["worlds"]);
    enemies = std::move(enemies_doc);
    forge = std::move(forge_doc);
    levels = std::move(levels_doc["rows"]);
    ranks = std::move(ranks_doc["ranks"]);
    raid = std::move(raid_doc);
    bal = std::move(balance_doc);

    stage_index.clear();
    for (size_t w = 0; w < campaign.size(); ++w) {
        for (size_t s = 0; s < campaign[w]["stages"].size(); ++s) stage_index.emplace_back(int64_t(w), int64_t(s));
    }
    stage_count = int64_t(stage_index.size());
    _cache_hot_values();
    _ok = true;
    return true;
}

void GameData::_cache_hot_values() {
    // Every enemy row as a stat block, read once: each wave of the fast autoplay asks for several.
    _enemy_rows.clear();
    if (enemies.is_object()) {
        for (auto it = enemies.begin(); it != enemies.end(); ++it) {
            if (!it.value().is_array()) continue;
            std::vector<StatBlock> rows;
            rows.reserve(it.value().size());
            for (const Json& r : it.value()) {
                StatBlock b;
                if (r.is_array() && r.size() >= 16) {
                    b.hp = json_int(r[0]);
                    b.atk = json_int(r[1]);
                    b.def = json_int(r[2]);
                    b.agl = json_int(r[3]);
                    for (size_t i = 0; i < ALL_SUBS.size(); ++i) b.sub[i] = json_real(r[4 + i]);
                }
                rows.push_back(b);
            }
            _enemy_rows.emplace_back(it.key(), std::move(rows));
        }
    }
    _campaign_rows = nullptr;
    for (const auto& [name, rows] : _enemy_rows)
        if (name == "campaign") {
            _campaign_rows = &rows;
            break;
        }
    // Each stage's waves, in the form the run loop reads them (loading checked the keys).
    _waves.clear();
    _waves.reserve(stage_index.size());
    for (const auto& [w, st] : stage_index) {
        std::vector<Wave> list;
        for (const Json& wave : campaign[size_t(w)]["stages"][size_t(st)]) {
            Wave v;
            for (const Json& pair : json_at(wave, "e")) v.enemies.emplace_back(json_int(pair[0]), json_int(pair[1]));
            v.max_rounds = json_int_at(wave, "r");
            v.coins = json_int_at(wave, "sc");
            list.push_back(std::move(v));
        }
        _waves.push_back(std::move(list));
    }
    _world_first.clear();
    for (size_t i = 0; i < stage_index.size(); ++i)
        if (i == 0 || stage_index[i].first != stage_index[i - 1].first) {
            while (int64_t(_world_first.size()) <= stage_index[i].first) _world_first.push_back(int64_t(i));
        }
    _exp_need.clear();
    if (levels.is_array())
        for (const Json& row : levels) _exp_need.push_back(row.is_array() && !row.empty() ? json_int(row[0]) : 0);
    _tiers.clear();
    for (const Json& rar : json_at(forge, "rarities")) _tiers.push_back(json_int_at(rar, "tier"));
    const Json& w = json_at(bal, "cp");
    _cp = CpWeights{json_int_at(w, "atk"), json_int_at(w, "hp"), json_int_at(w, "def"), json_int_at(w, "agl"),
                    json_real_at(w, "sub")};
    _sell_base = json_real_at(bal, "sell_base");
    const Json& crit = json_at(bal, "crit_mult");
    _crit_mult = crit.is_number() ? json_int(crit) : 2;
    _sell_coef = json_real_at(bal, "sell_coef");
    // A missing number of a row reads 0, as does a row that is not a list.
    auto num = [](const Json& list, size_t i) {
        return (list.is_array() && i < list.size()) ? json_real(list[i]) : 0.0;
    };
    _level_base.clear();
    const Json& bases = json_at(forge, "level_base");
    if (bases.is_array())
        for (const Json& row : bases) _level_base.push_back({num(row, 0), num(row, 1)});
    _exp_per_forge = json_int_at(bal, "exp_per_forge");
    _world_themes.clear();
    if (campaign.is_array())
        for (const Json& row : campaign) _world_themes.push_back(json_text_at(row, "theme"));
    _rank_caps.clear();
    if (ranks.is_array())
        for (const Json& row : ranks) _rank_caps.push_back(json_int_at(row, "cap"));
    _lvl_dev_min = json_int_at(bal, "lvl_dev_min");
    _lvl_dev_max = json_int_at(bal, "lvl_dev_max");
    _ftue_n.clear();
    for (const Json& row : json_at(forge, "ftue")) _ftue_n.push_back(json_int_at(row, "n"));
    _odds_by_level.clear();
    for (const Json& level : json_at(forge, "levels")) {
        std::vector<std::pair<int64_t, double>> odds;
        for (const Json& pair : json_at(level, "odds")) odds.emplace_back(json_int(item_at(pair, 0)), json_real(item_at(pair, 1)));
        _odds_by_level.push_back(std::move(odds));
    }
    _rarity_values.clear();
    const Json& rows = json_at(forge, "rarities");
    const Json& profiles = json_at(forge, "profiles");
    for (const Json& rar : rows) {
        RarityValues v;
        v.mult = json_real_at(rar, "mult");
        v.dev = json_real_at(rar, "dev");
        v.sub = json_real_at(rar, "sub");
        v.res = json_real_at(rar, "res");
        v.sub_dev = json_real_at(rar, "sub_dev");
        v.has_sub = json_bool_at(rar, "has_sub");
        v.has_res = json_bool_at(rar, "has_res");
        const Json& profile = json_at(profiles, json_text_at(rar, "profile"));
        if (profile.is_array())
            for (const Json& row : profile)
                v.slot_mult.push_back({num(row, 0), num(row, 1), num(row, 2), num(row, 3)});
        _rarity_values.push_back(v);
    }
}

int64_t GameData::rhe(double x) {
    if (!std::isfinite(x)) return 0;
    // Beyond 2^62 every double is a whole even number; clamp so the conversion stays defined.
    x = std::clamp(x, -4.6e18, 4.6e18);
    double f = std::floor(x);
    double d = x - f;
    int64_t fi = int64_t(f);
    if (d > 0.5) return fi + 1;
    if (d < 0.5) return fi;
    return (fi % 2 == 0) ? fi : fi + 1;
}

int64_t GameData::world_of(int64_t stage) const {
    if (stage_index.empty()) return 0;
    return stage_index[clamp_index(stage, stage_index.size())].first;
}

int64_t GameData::stage_in_world(int64_t stage) const {
    if (stage_index.empty()) return 0;
    return stage_index[clamp_index(stage, stage_index.size())].second;
}

std::string GameData::stage_label(int64_t stage) const {
    return std::to_string(world_of(stage) + 1) + "-" + std::to_string(stage_in_world(stage) + 1);
}

namespace {
// The leading decimal digits of a piece as a number; no digits read as 0.
int64_t leading_number(const std::string& piece) {
    int64_t v = 0;
    for (char ch : piece) {
        if (ch < '0' || ch > '9') break;
        if (v > 100000000000LL) break;  // far beyond any stage; keeps the value from overflowing
        v = v * 10 + (ch - '0');
    }
    return v;
}
}  // namespace

int64_t GameData::stage_from_label(const std::string& label) const {
    size_t hyphen = label.find('-');
    if (hyphen == std::string::npos || label.find('-', hyphen + 1) != std::string::npos) return -1;
    int64_t world = leading_number(label.substr(0, hyphen)) - 1;
    int64_t stage = leading_number(label.substr(hyphen + 1)) - 1;
    // The stages of a world follow each other in the index, from the world's first one.
    if (world < 0 || world >= int64_t(_world_first.size()) || stage < 0) return stage_count + 1;
    const int64_t i = _world_first[size_t(world)] + stage;
    if (i < stage_count && stage_index[size_t(i)].first == world && stage_index[size_t(i)].second == stage) return i;
    return stage_count + 1;
}

const Json& GameData::waves_of(int64_t stage) const {
    if (stage_index.empty()) return null_json();
    auto [w, s] = stage_index[clamp_index(stage, stage_index.size())];
    return campaign[size_t(w)]["stages"][size_t(s)];
}

const std::vector<GameData::Wave>& GameData::waves(int64_t stage) const {
    static const std::vector<Wave> none;
    if (_waves.empty()) return none;
    return _waves[clamp_index(stage, _waves.size())];
}

std::string GameData::world_name(int64_t world) const { return name_in_language(clamped(campaign, world)); }

int64_t GameData::world_biome(int64_t world) const { return json_int_at(clamped(campaign, world), "biome", 1); }

const std::string& GameData::world_theme(int64_t world) const {
    static const std::string none;
    return _world_themes.empty() ? none : _world_themes[clamp_index(world, _world_themes.size())];
}

int64_t GameData::world_count() const { return int64_t(campaign.size()); }

StatBlock GameData::enemy_row(const std::string& kind, int64_t row) const {
    // Loading checked every row that the data names; a row outside the table (a caller's
    // mistake) gives an empty block instead of reading past the list.
    for (const auto& [name, rows] : _enemy_rows) {
        if (name != kind) continue;
        if (row < 0 || uint64_t(row) >= rows.size()) return StatBlock{};
        return rows[size_t(row)];
    }
    return StatBlock{};
}

const StatBlock& GameData::campaign_enemy(int64_t row) const {
    static const StatBlock empty;
    if (!_campaign_rows || row < 0 || uint64_t(row) >= _campaign_rows->size()) return empty;
    return (*_campaign_rows)[size_t(row)];
}

const Json& GameData::level_row(int64_t level) const { return clamped(levels, sat_sub(level, 1)); }

int64_t GameData::exp_to_next(int64_t level) const {
    return _exp_need.empty() ? 0 : _exp_need[clamp_index(sat_sub(level, 1), _exp_need.size())];
}

int64_t GameData::max_level() const { return int64_t(levels.size()); }

const Json& GameData::rarity(int64_t r) const { return clamped(json_at(forge, "rarities"), r); }

int64_t GameData::rarity_count() const { return int64_t(json_at(forge, "rarities").size()); }

int64_t GameData::tier_of(int64_t r) const { return _tiers.empty() ? 0 : _tiers[clamp_index(r, _tiers.size())]; }

Color GameData::rarity_color(int64_t r) const {
    int64_t tier = tier_of(r);
    if (tier < 0 || tier >= int64_t(TIER_COLORS.size())) return Color{};
    return Color::from_hex(TIER_COLORS[size_t(tier)]);
}

std::string GameData::rarity_name(int64_t r) const {
    const Json& row = rarity(r);
    std::string name = tr("R_" + upper(json_text_at(row, "key")));
    int64_t plus = json_int_at(row, "plus");
    if (plus > 0) name += " +" + std::to_string(plus);
    return name;
}

std::string GameData::slot_name(int64_t slot) const {
    if (slot < 0 || slot >= int64_t(SLOTS.size())) return "";
    return tr(std::string("SLOT_") + upper(SLOTS[size_t(slot)]));
}

std::string GameData::sub_name(const std::string& key) const { return tr("SUB_" + upper(key)); }

int64_t GameData::forge_max() const { return int64_t(json_at(forge, "levels").size()); }

const Json& GameData::forge_level_info(int64_t level) const { return clamped(json_at(forge, "levels"), sat_sub(level, 1)); }

const Json& GameData::forge_odds(int64_t level) const { return json_at(forge_level_info(level), "odds"); }

const Json& GameData::rank(int64_t r) const { return clamped(ranks, r); }

int64_t GameData::rank_cap(int64_t r) const {
    return _rank_caps.empty() ? 0 : _rank_caps[clamp_index(r, _rank_caps.size())];
}

int64_t GameData::rank_count() const { return int64_t(ranks.size()); }

std::string GameData::rank_name(int64_t r) const { return name_in_language(rank(r)); }

const Json& GameData::raid_floors() const {
    const Json& floors = json_at(raid, "floors");
    return floors;
}

// ---- gear and combat power ----

GearItem GameData::gen_gear(Rng& rng, int64_t forge_level, int64_t player_level, int64_t forge_count,
                            bool first_after_up) const {
    for (size_t i = 0; i < _ftue_n.size(); ++i) {
        const int64_t n = _ftue_n[i];
        if ((n == forge_count && forge_count < 5) || (n == -1 && first_after_up)) {
            const Json& row = json_at(forge, "ftue")[i];
            GearItem g;
            g.rarity = json_int_at(row, "rarity");
            g.slot = json_int_at(row, "slot");
            g.lv = json_int_at(row, "level");
            g.hp = json_int_at(row, "hp");
            g.atk = json_int_at(row, "atk");
            g.def = json_int_at(row, "def");
            g.agl = json_int_at(row, "agl");
            g.sell = sell_price(g.lv);
            return g;
        }
    }
    // The rarity draw of roll_odds, on the level's odds as read at load.
    int64_t r = 0;
    if (!_odds_by_level.empty())
        r = pick_from_weights(
            _odds_by_level[size_t(std::clamp<int64_t>(sat_sub(forge_level, 1), 0, int64_t(_odds_by_level.size()) - 1))],
            rng.randf());
    int64_t slot = rng.randi_range(0, int64_t(SLOTS.size()) - 1);
    int64_t offset = rng.randi_range(_lvl_dev_min, _lvl_dev_max);
    int64_t lv = std::max<int64_t>(1, sat_add(player_level, offset));
    return make_gear(rng, r, slot, lv);
}

namespace {
// An amount rounded to the nearest multiple of 0.0001, halves upward.
double round_4(double x) { return std::floor(x * 10000.0 + 0.5) / 10000.0; }

int64_t trunc_stat(double x) {
    if (!std::isfinite(x)) return 0;
    return int64_t(std::trunc(std::clamp(x, -4.6e18, 4.6e18)));
}
}  // namespace

GearItem GameData::make_gear(Rng& rng, int64_t rarity_index, int64_t slot, int64_t level) const {
    static const RarityValues no_rarity;
    const int64_t last = int64_t(_rarity_values.size()) - 1;
    const RarityValues& rar =
        last < 0 ? no_rarity : _rarity_values[size_t(std::clamp<int64_t>(rarity_index, 0, last))];
    static const std::array<double, 2> no_base{};
    const std::array<double, 2>& base =
        _level_base.empty() ? no_base : _level_base[clamp_index(sat_sub(level, 1), _level_base.size())];
    // The slot is not clamped: a slot outside the profile's rows reads multipliers 0.
    static const std::array<double, 4> no_row{};
    const std::array<double, 4>& prow = (slot >= 0 && uint64_t(slot) < rar.slot_mult.size())
                                            ? rar.slot_mult[size_t(slot)]
                                            : no_row;
    const double b1 = base[0];
    const double b2 = base[1];
    const double m = rar.mult;
    const double d = rar.dev;

    GearItem g;
    g.rarity = rarity_index;
    g.slot = slot;
    g.lv = level;
    g.atk = trunc_stat(m * b1 * prow[0] * rng.randf_range(1.0 - d, 1.0 + d));
    g.hp = trunc_stat(m * b1 * prow[1] * rng.randf_range(1.0 - d, 1.0 + d));
    g.def = trunc_stat(m * b1 * prow[2] * rng.randf_range(1.0 - d, 1.0 + d));
    g.agl = trunc_stat(m * b2 * prow[3] * rng.randf_range(1.0 - d, 1.0 + d));

    const double spread = rar.sub_dev;
    // Each pair draws its key first, then its amount.
    // A sub-stat is one of SUBS and a resistance one of RESS: their keys' positions in ALL_SUBS.
    if (rar.has_sub) {
        SubKey key = SubKey::at(size_t(rng.randi_range(0, int64_t(SUBS.size()) - 1)));
        double amount = round_4(rar.sub * rng.randf_range(1.0 - spread, 1.0 + spread));
        g.sub.emplace_back(std::move(key), amount);
    }
    if (rar.has_res) {
        SubKey key = SubKey::at(SUBS.size() + size_t(rng.randi_range(0, int64_t(RESS.size()) - 1)));
        double amount = round_4(rar.res * rng.randf_range(1.0 - spread, 1.0 + spread));
        g.sub.emplace_back(std::move(key), amount);
    }
    g.sell = sell_price(level);
    return g;
}

int64_t pick_from_weights(const std::vector<std::pair<int64_t, double>>& odds, double u) {
    if (odds.empty()) return 0;
    double total = 0.0;
    for (const auto& pair : odds) total += pair.second;
    double x = u * total;
    // The first pair after whose subtraction nothing is left wins; a draw exactly on a boundary
    // goes to the earlier pair, and rounding that leaves a rest gives the last pair.
    for (const auto& [rarity_index, weight] : odds) {
        x -= weight;
        if (x <= 0.0) return rarity_index;
    }
    return odds.back().first;
}

int64_t pick_from_odds(const Json& odds, double u) {
    std::vector<std::pair<int64_t, double>> pairs;
    if (odds.is_array())
        for (const Json& pair : odds) pairs.emplace_back(json_int(item_at(pair, 0)), json_real(item_at(pair, 1)));
    return pick_from_weights(pairs, u);
}

int64_t GameData::roll_odds(Rng& rng, const Json& odds) const { return pick_from_odds(odds, rng.randf()); }

int64_t GameData::sell_price(int64_t level) const {
    return rhe(_sell_base + _sell_coef * double(level));
}

int64_t GameData::_cp_from(int64_t atk, int64_t hp, int64_t def, int64_t agl, double subs) const {
    int64_t cp = sat_mul(_cp.atk, atk);
    cp = sat_add(cp, sat_mul(_cp.hp, hp));
    cp = sat_add(cp, sat_mul(_cp.def, def));
    cp = sat_add(cp, sat_mul(_cp.agl, agl));
    return sat_add(cp, sat_from_real(std::round(_cp.sub * subs)));
}

int64_t GameData::cp_of(const StatBlock& b) const {
    double subs = 0.0;
    for (double v : b.sub) subs += v;
    return _cp_from(b.atk, b.hp, b.def, b.agl, subs);
}

int64_t GameData::gear_cp(const GearItem* item) const {
    if (!item) return 0;
    // The same sum as rating the item's stat block: its amounts added into their sub-stats, then
    // the twelve sub-stats added in their order. Two amounts (every forged item has at most two)
    // give the same sum in either order, so they are added directly; more (only a save can hold
    // more) go the long way.
    double subs = 0.0;
    if (item->sub.size() <= 2) {
        for (const auto& [key, value] : item->sub)
            if (key.index() >= 0) subs += value;
    } else {
        std::array<double, ALL_SUBS.size()> per_sub{};
        for (const auto& [key, value] : item->sub)
            if (key.index() >= 0) per_sub[size_t(key.index())] += value;
        for (double v : per_sub) subs += v;
    }
    return _cp_from(item->atk, item->hp, item->def, item->agl, subs);
}

std::map<int64_t, double> GameData::tier_odds(int64_t forge_level) const {
    std::map<int64_t, double> out;
    const Json& odds = forge_odds(forge_level);
    if (!odds.is_array()) return out;
    for (const Json& pair : odds) out[tier_of(json_int(item_at(pair, 0)))] += json_real(item_at(pair, 1));
    return out;
}

int64_t GameData::hammers_at(int64_t forge_level) const {
    int64_t n = 1;
    const Json& pairs = json_at(forge, "hammers");
    if (!pairs.is_array()) return n;
    for (const Json& pair : pairs) {
        if (forge_level >= json_int(item_at(pair, 0))) n = json_int(item_at(pair, 1));
    }
    return n;
}

int64_t GameData::unlock_level(const char* feature) const { return json_int_at(json_at(bal, "unlock"), feature, 0); }

std::string GameData::forge_unlock_label() const { return json_text_at(json_at(bal, "unlock"), "forge_upgrade", ""); }

const Json& GameData::gem_shop() const { return json_at(bal, "gem_shop"); }

const Json& GameData::daily_crate() const { return json_at(bal, "daily_crate"); }

double GameData::ad_skip_sec() const { return json_real_at(bal, "ad_skip_sec", 0.0); }

double GameData::offline_max_sec() const { return json_real_at(bal, "offline_max", 0.0); }

double GameData::offline_popup_min_sec() const { return json_real_at(bal, "offline_popup_min", 0.0); }

int64_t GameData::max_rounds() const { return json_int_at(bal, "max_rounds", 0); }

int64_t GameData::raid_key_cap() const { return json_int_at(raid, "key_cap", 0); }

}  // namespace zul
