// Fuzz target: the seven data files. The input's first byte picks one file; the rest of the input
// replaces it, the other six are the committed ones. Loading must either refuse with one line
// naming the file, or give data whose lookups, gear making and a fight of every wave (up to a
// handful) all run: no crash, no hang, no unbounded memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/json_read.h"
#include "engine/core/rng.h"
#include "scripts/battle_sim.h"
#include "scripts/db.h"
#include "tools/fuzz/fuzz_util.h"

using namespace zul;

namespace {

// Swaps one data document for the fuzzed text, loads the whole set and then uses it the way a game
// would. The order of NAMES is shared by the docs arrays and by the fields filled in for
// load_from, so an index means the same file throughout. A refusal by the parser or the loader
// ends the run early after its message is checked; only data that loads reaches exercise.
const char* const NAMES[7] = {"campaign", "enemies", "forge", "levels", "ranks", "raid", "balance"};

const Json* committed() {
    // Read from disk once, on the first call, and kept for the life of the process, so later
    // inputs cost no file access.
    static Json docs[7];
    static bool loaded = [] {
        for (size_t i = 0; i < 7; ++i) {
            std::string error;
            const std::string path = std::string(ZUL_SOURCE_DIR "/data/") + NAMES[i] + ".json";
            fuzz::require(json_read_file(path, docs[i], &error), "the committed data files load");
        }
        return true;
    }();
    (void)loaded;
    return docs;
}

void exercise(const GameData& db) {
    // A fixed seed makes a failing input fail the same way when it is run again.
    Rng rng(7);
    const int64_t stages = std::min<int64_t>(db.stage_count, 12);
    for (int64_t s = 0; s < stages; ++s) {
        const std::string label = db.stage_label(s);
        fuzz::require(db.stage_from_label(label) == s, "a stage's label leads back to it");
        db.world_name(db.world_of(s));
        const Json& waves = db.waves_of(s);
        for (size_t w = 0; w < waves.size() && w < 3; ++w) {
            std::vector<Unit> player{BattleSim::make_unit(0, 0, db.enemy_row("campaign", 0))};
            std::vector<Unit> enemies;
            // The size test sits in the inner loop's condition, so a row asking for a billion
            // units stops at 40. Ids start at 1 because the player's unit has 0.
            for (const Json& pair : json_at(waves[w], "e"))
                for (int64_t n = 0; n < json_int(pair[1]) && enemies.size() < 40; ++n)
                    enemies.push_back(
                        BattleSim::make_unit(int64_t(enemies.size()) + 1, 1, db.enemy_row("campaign", json_int(pair[0]))));
            BattleSim sim;
            const BattleRules rules{json_int_at(waves[w], "r"), db.crit_mult()};
            const BattleResult r = sim.simulate(player, enemies, rules, 1);
            fuzz::require(r.rounds <= MAX_FIGHT_ROUNDS, "a fight keeps to its round limit");
        }
    }
    for (int64_t lv = 1; lv <= std::min<int64_t>(db.forge_max(), 12); ++lv) {
        // The third argument takes the values 1, 8, 15 and 22, and only the first item is made
        // with the last flag set.
        for (int i = 0; i < 4; ++i) {
            const GearItem item = db.gen_gear(rng, lv, 1 + i * 7, i, i == 0);
            db.gear_cp(&item);
            db.rarity_name(item.rarity);
        }
        db.tier_odds(lv);
        db.hammers_at(lv);
    }
    for (int64_t r = 0; r < std::min<int64_t>(db.rank_count(), 12); ++r) db.rank_name(r);
    for (int64_t lv = 1; lv <= std::min<int64_t>(db.max_level(), 50); ++lv) db.exp_to_next(lv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Json* base = committed();
    // A first byte of 3 or 10 picks index 3, "levels".
    const size_t which = data[0] % 7;
    Json docs[7];
    // Copies, because load_from is handed the documents by move and the committed ones must stay
    // whole for the next input.
    for (size_t i = 0; i < 7; ++i) docs[i] = base[i];
    std::string error;
    if (!json_parse(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), docs[which], &error)) {
        fuzz::require_one_line(error, "a parse refusal is one line");
        return 0;
    }
    GameData db;
    if (!db.load_from({.campaign = std::move(docs[0]), .enemies = std::move(docs[1]), .forge = std::move(docs[2]),
                       .levels = std::move(docs[3]), .ranks = std::move(docs[4]), .raid = std::move(docs[5]),
                       .balance = std::move(docs[6])})) {
        fuzz::require_one_line(db.error(), "a data refusal is one line");
        fuzz::require(db.error().rfind("data file data/", 0) == 0, "a data refusal names its file");
        return 0;
    }
    exercise(db);
    return 0;
}
