// DB: the game data. Loads the seven data files at start-up (data/<name>.json), builds the stage
// index, and answers every lookup into them read-only: stages and labels, waves, worlds, enemies,
// player levels, rarities, factory levels, ranks, raid floors and balance values. It also makes
// every gear item (gen_gear, make_gear) and rates stat blocks and items by combat power.
// Lookups by stage, world, level, rarity, factory level and rank clamp their index into the table.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/json_read.h"
#include "engine/core/rng.h"
#include "scripts/gear.h"

namespace zul {

// The seven data documents as parsed, each by its file's name (data/<name>.json).
struct DataDocs {
    Json campaign, enemies, forge, levels, ranks, raid, balance;
};

class GameData {
public:
    GameData() = default;
    // Not copyable: cached pointers point into its own documents.
    GameData(const GameData&) = delete;
    GameData& operator=(const GameData&) = delete;

    // Loads from the resource root. On a missing or malformed file or a missing required key,
    // ok() is false and error() is one line naming the file (and the key where known).
    bool load();
    // Loads from documents already in memory (tests); same checks as load(). The documents are
    // taken over, not copied: pass them with std::move when they are not needed afterwards.
    bool load_from(DataDocs docs);
    bool ok() const { return _ok; }
    const std::string& error() const { return _error; }

    // The loaded data (read-only after loading).
    Json campaign;  // the list of worlds
    Json enemies;   // the whole enemies file
    Json forge;     // the whole forge file
    Json levels;    // the list of level rows
    Json ranks;     // the list of ranks
    Json raid;      // the whole raid file
    Json bal;       // the whole balance file
    int64_t stage_count = 0;
    std::vector<std::pair<int64_t, int64_t>> stage_index;  // (world, stage in world) per stage

    static int64_t rhe(double x);

    int64_t world_of(int64_t stage) const;
    int64_t stage_in_world(int64_t stage) const;
    std::string stage_label(int64_t stage) const;
    int64_t stage_from_label(const std::string& label) const;
    const Json& waves_of(int64_t stage) const;
    // One wave of a stage as read at load: its enemy groups as (enemy row, count) pairs, its
    // round limit and its coins (the data's keys "e", "r" and "sc").
    struct Wave {
        std::vector<std::pair<int64_t, int64_t>> enemies;
        int64_t max_rounds = 0;
        int64_t coins = 0;
    };
    // The waves of waves_of(stage), read at load (clamped the same way; none without stages).
    const std::vector<Wave>& waves(int64_t stage) const;
    std::string world_name(int64_t world) const;
    int64_t world_biome(int64_t world) const;
    const std::string& world_theme(int64_t world) const;  // read at load; "" when none
    int64_t world_count() const;
    // A new block from a row of "campaign" or "raid" (not clamped; the row must exist).
    StatBlock enemy_row(const std::string& kind, int64_t row) const;
    // The same block of the "campaign" table without copying or naming it (every wave asks).
    const StatBlock& campaign_enemy(int64_t row) const;
    const Json& level_row(int64_t level) const;
    int64_t exp_to_next(int64_t level) const;
    int64_t max_level() const;
    const Json& rarity(int64_t r) const;
    int64_t rarity_count() const;
    int64_t tier_of(int64_t r) const;
    Color rarity_color(int64_t r) const;
    std::string rarity_name(int64_t r) const;
    std::string slot_name(int64_t slot) const;
    std::string sub_name(const std::string& key) const;
    int64_t forge_max() const;
    const Json& forge_level_info(int64_t level) const;
    const Json& forge_odds(int64_t level) const;
    const Json& rank(int64_t r) const;
    int64_t rank_count() const;
    std::string rank_name(int64_t r) const;
    const Json& raid_floors() const;

    // Gear and combat power.
    GearItem gen_gear(Rng& rng, int64_t forge_level, int64_t player_level, int64_t forge_count,
                      bool first_after_up) const;
    GearItem make_gear(Rng& rng, int64_t rarity_index, int64_t slot, int64_t level) const;
    int64_t roll_odds(Rng& rng, const Json& odds) const;
    int64_t sell_price(int64_t level) const;
    int64_t cp_of(const StatBlock& b) const;
    int64_t gear_cp(const GearItem* item) const;  // 0 for none
    std::map<int64_t, double> tier_odds(int64_t forge_level) const;
    int64_t hammers_at(int64_t forge_level) const;
    // The balance value "crit_mult" as an integer, 2 when the balance data has none.
    int64_t crit_mult() const { return _crit_mult; }
    // The balance value "exp_per_forge" as an integer (0 when missing): experience per forged item.
    int64_t exp_per_forge() const { return _exp_per_forge; }
    // The "cap" of rank(r) as an integer (0 when missing or when there is no rank), read at load:
    // every forge's experience asks for it.
    int64_t rank_cap(int64_t r) const;

    // Balance values the screens show, as typed answers (0 or "" when the data lacks them).
    // The player level that unlocks a feature of the balance map "unlock" ("shop", "raid",
    // "offline", "auto_forge").
    int64_t unlock_level(const char* feature) const;
    // The stage label that unlocks the factory upgrade ("1-5").
    std::string forge_unlock_label() const;
    // The gem shop's items (each a map with "id", "price", "daily" and "reward").
    const Json& gem_shop() const;
    // The daily crate's reward map.
    const Json& daily_crate() const;
    double ad_skip_sec() const;         // seconds an advertisement takes off the factory timer
    double offline_max_sec() const;     // the most passive income time that accrues
    double offline_popup_min_sec() const;  // accrued time that opens the income popup at start
    int64_t max_rounds() const;         // a wave's round limit when it names none
    int64_t raid_key_cap() const;       // the most raid keys held

private:
    bool _fail(const std::string& file, const std::string& what);
    // The power rating of the four stats and the sum of the sub-stats.
    int64_t _cp_from(int64_t atk, int64_t hp, int64_t def, int64_t agl, double subs) const;
    // Numbers that every forge and every power rating reads, taken out of the documents once at
    // load so that the fast autoplay does not search JSON maps by key thousands of times a second.
    void _cache_hot_values();

    struct RarityValues {
        double mult = 0.0, dev = 0.0, sub = 0.0, res = 0.0, sub_dev = 0.0;
        bool has_sub = false, has_res = false;
        // The rarity's slot rows (atk, hp, def and agl multipliers), missing numbers as 0.
        std::vector<std::array<double, 4>> slot_mult;
    };
    struct CpWeights {
        int64_t atk = 0, hp = 0, def = 0, agl = 0;
        double sub = 0.0;
    };
    std::vector<RarityValues> _rarity_values;
    std::vector<std::vector<std::pair<int64_t, double>>> _odds_by_level;  // row i: factory level i + 1
    std::vector<int64_t> _ftue_n;  // the forge count of each scripted row, in list order
    int64_t _lvl_dev_min = 0;
    int64_t _lvl_dev_max = 0;
    CpWeights _cp;
    double _sell_base = 0.0;
    int64_t _crit_mult = 2;
    std::vector<std::pair<std::string, std::vector<StatBlock>>> _enemy_rows;  // per enemy table, its rows
    double _sell_coef = 0.0;
    // Per gear level (row i: level i + 1), the two base amounts; missing numbers as 0.
    std::vector<std::array<double, 2>> _level_base;
    int64_t _exp_per_forge = 0;
    std::vector<int64_t> _rank_caps;  // per rank row, its "cap"
    std::vector<std::string> _world_themes;  // per world, its "theme" text
    std::vector<std::vector<Wave>> _waves;    // per stage, its waves
    std::vector<int64_t> _world_first;        // per world, the index of its first stage
    const std::vector<StatBlock>* _campaign_rows = nullptr;  // the "campaign" table of _enemy_rows
    std::vector<int64_t> _exp_need;           // per level row, its first number (exp_to_next)
    std::vector<int64_t> _tiers;              // per rarity, its "tier"

    bool _ok = false;
    std::string _error;
};

inline GameData* DB = nullptr;

// The rarity that a unit draw u in [0, 1) selects from (rarity index, weight) pairs: u times the
// total weight, walked down pair by pair; a draw on a boundary goes to the earlier pair. The
// drawing part of roll_odds, kept apart so that boundaries can be checked exactly.
int64_t pick_from_odds(const Json& odds, double u);
// The same on pairs already read from the data.
int64_t pick_from_weights(const std::vector<std::pair<int64_t, double>>& odds, double u);

}  // namespace zul
