// Fuzz target: the player record inside a save. The input is the stored record (the map under
// "g"); the committed data is loaded once. Loading must bring every number into its range, and
// the rules that read the record (power, gear, the factory, the campaign, keys and income, the
// shop) must then run without a crash or undefined behaviour, whatever the values were.
#include <cstddef>
#include <cstdint>
#include <string>

#include "addons/vemo_core/save.h"
#include "engine/core/json_read.h"
#include "engine/core/res.h"
#include "scripts/db.h"
#include "scripts/game.h"
#include "tools/fuzz/fuzz_util.h"

using namespace zul;

namespace {

GameData& data() {
    static GameData* db = [] {
        set_res_root(ZUL_SOURCE_DIR);
        auto* d = new GameData();
        fuzz::require(d->load(), "the committed data files load");
        return d;
    }();
    return *db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    GameData& db = data();
    DB = &db;
    Json record;
    if (!json_parse(std::string_view(reinterpret_cast<const char*>(bytes), size), record)) return 0;
    SaveData save(fuzz::scratch_dir() + "/record");
    save.data = Json{{"g", record}};
    Save = &save;
    {
        double clock = 1'700'000'000.0;
        Progression game([&clock] { return clock; }, [] { return std::string("2025-01-10"); });
        game.rng.seed(1);
        Game = &game;
        const PlayerState& g = game.g;
        fuzz::require(g.level >= 1 && g.level <= db.max_level(), "the level is in range");
        fuzz::require(g.rank >= 0 && g.rank < db.rank_count(), "the rank is in range");
        fuzz::require(g.stage >= 0 && g.stage < db.stage_count, "the stage is in range");
        fuzz::require(g.coins >= 0 && g.gems >= 0 && g.bolts >= 0 && g.exp >= 0, "amounts are not negative");
        fuzz::require(g.speed >= 1 && g.speed <= 3, "the speed is in range");
        fuzz::require(g.key_t <= clock + 86400.0 && g.passive_t <= clock + 86400.0, "no time is far ahead of the clock");

        game.cp();
        for (int64_t slot = 0; slot < 8; ++slot)
            if (game.gear(slot)) game.cp_delta(*game.gear(slot));
        game.exp_frac();
        game.quests();
        game.can_promote();
        for (int i = 0; i < 3 && game.can_forge(); ++i) {
            std::optional<GearItem> item = game.forge_one();
            if (item && game.cp_delta(*item) > 0) game.equip(*item);
            else if (item) game.sell(*item);
        }
        game.forge_pay();
        game.turbo_needed();
        game.forge_use_turbo(1);
        game.stage_won(game.stage());
        game.stage_lost(game.stage());
        clock += 3600.0;
        game.keys();
        game.key_time_left();
        game.passive_reward();
        game.passive_claim(2);
        game.forge_tick();
        for (const Json& item : json_at(db.bal, "gem_shop")) game.shop_buy(item);
        game.claim_crate();
        game.add_exp(1000);
        game.store();

        // What the game stores loads again, in range.
        game.reload();
        fuzz::require(g.level >= 1 && g.level <= db.max_level() && g.stage >= 0 && g.stage < db.stage_count,
                      "a stored record loads in range");
        Game = nullptr;
    }
    Save = nullptr;
    return 0;
}
