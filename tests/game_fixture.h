// Shared fixture of the progression tests: a small, complete data set built in memory, a game
// object on an injected clock and date, and a recorder of its signals in emission order.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addons/vemo_core/save.h"
#include "scripts/db.h"
#include "scripts/game.h"

namespace zul::testdata {

// The seven data documents, editable by a test before start().
using GameDocs = DataDocs;

// Supplies the progression tests with a small data set built as JSON and a running game on top of
// it. default_docs() puts the documents together from the row helpers, and GameTest::start() loads
// them into a GameData, publishes it as DB, builds the Progression and attaches the signal log.
// The game reads time and date through callbacks into the fixture, so a test changes clock or
// today at any moment, while an edit to docs takes effect with the next start(). The values here
// are part of the tests' arithmetic: expected numbers elsewhere are worked out from them.
inline Json enemy_row(int64_t hp, int64_t atk) {
    Json row = Json::array({hp, atk, 5, 5});
    for (int i = 0; i < 12; ++i) row.push_back(0.0);
    return row;
}

// Callers choose the tier, the key and the two flags. The sub and res numbers are present even
// when their flag is false, so a reader of the row has to go by the flag.
inline Json rarity_row(int64_t tier, const char* key, bool has_sub, bool has_res) {
    return Json{{"tier", tier},         {"key", key},     {"plus", 0},      {"profile", "std"},
                {"mult", 1.0},          {"dev", 0.1},     {"has_sub", has_sub}, {"sub", 0.05},
                {"has_res", has_res},   {"res", 0.04},    {"sub_dev", 0.2}};
}

// atk, def and agl are the same in each row; the rows are told apart by hp, 11, 12 and 99 in the
// default data.
inline Json ftue_row(int64_t n, int64_t rarity, int64_t slot, int64_t level, int64_t hp) {
    return Json{{"n", n},   {"rarity", rarity}, {"slot", slot}, {"level", level},
                {"hp", hp}, {"atk", 3},         {"def", 2},     {"agl", 1}};
}

inline Json quest(const char* t, Json v, Json reward) {
    return Json{{"t", t}, {"v", std::move(v)}, {"reward", std::move(reward)}};
}

// Coin and bolt rates are the same for each rank, so a promotion inside a test does not change
// them. The name is an object keyed by language, with English alone filled in.
inline Json rank_row(const char* name, int64_t cap, Json quests) {
    return Json{{"name", {{"en", name}}}, {"cap", cap},        {"quests", std::move(quests)},
                {"coin_every", 60},       {"coin_amt", 5},     {"bolt_every", 800}, {"bolt_amt", 9}};
}

// Worlds of 4 and 3 stages (stage labels 1-1 .. 1-4, 2-1 .. 2-3; 7 stages), six player levels,
// five factory levels, three ranks.
inline GameDocs default_docs() {
    GameDocs d;
    Json wave = Json{{"e", Json::array({Json::array({0, 1})})}, {"r", 10}, {"sc", 5}};
    Json stage = Json::array({wave});
    // Copies the same one-wave stage as often as asked, so the stages of a world differ by their
    // position and nothing else.
    auto world = [&](const char* name, int stages) {
        Json w = Json{{"name", {{"en", name}}}, {"biome", 1}, {"theme", ""}, {"stages", Json::array()}};
        for (int i = 0; i < stages; ++i) w["stages"].push_back(stage);
        return w;
    };
    // Stage numbers run on across the worlds: 4 + 3 stages give 0 to 6, with "2-1" as number 4.
    // Tests use these numbers directly, so changing a count here changes their expected results.
    d.campaign = Json{{"worlds", Json::array({world("Dunes", 4), world("Ice", 3)})}};
    d.enemies = Json{{"campaign", Json::array({enemy_row(100, 10)})}, {"raid", Json::array({enemy_row(900, 40)})}};

    Json std_profile = Json::array();
    for (int s = 0; s < 8; ++s) std_profile.push_back(Json::array({1.0, 1.0, 1.0, 1.0}));
    // A single entry holding the whole weight leaves nothing to chance. The five factory levels
    // below get 0, 0, 1, 1 and 2.
    auto odds = [](int64_t r) { return Json::array({Json::array({r, 1.0})}); };
    // The factory levels differ on purpose in shape: the first has odds alone, the second takes 3
    // steps and 600 sec, and the third has a sec of 0.
    d.forge = Json{
        {"rarities", Json::array({rarity_row(0, "rusty", false, false), rarity_row(1, "iron", true, false),
                                  rarity_row(2, "steel", true, true)})},
        {"levels", Json::array({Json{{"odds", odds(0)}},
                                Json{{"odds", odds(0)}, {"cost", 100}, {"steps", 3}, {"sec", 600}},
                                Json{{"odds", odds(1)}, {"cost", 200}, {"steps", 1}, {"sec", 0}},
                                Json{{"odds", odds(1)}, {"cost", 50}, {"steps", 1}, {"sec", 120}},
                                Json{{"odds", odds(2)}, {"cost", 50}, {"steps", 1}, {"sec", 120}}})},
        {"hammers", Json::array({Json::array({1, 1}), Json::array({3, 2})})},
        {"ftue", Json::array({ftue_row(0, 0, 0, 1, 11), ftue_row(1, 0, 1, 1, 12), ftue_row(-1, 1, 2, 2, 99)})},
        {"level_base", Json::array({Json::array({10.0, 5.0}), Json::array({12.0, 6.0}), Json::array({14.0, 7.0})})},
        {"profiles", Json{{"std", std_profile}}}};

    // exp to next, hp, atk, def, agl
    d.levels = Json{{"rows", Json::array({Json::array({100, 100, 10, 5, 5}), Json::array({200, 120, 12, 6, 6}),
                                          Json::array({300, 140, 14, 7, 7}), Json::array({400, 160, 16, 8, 8}),
                                          Json::array({500, 180, 18, 9, 9}), Json::array({600, 200, 20, 10, 10})})}};
    // Rank 0 has one quest of each known type, the last with an empty reward. Tests claim them by
    // index, so their order matters. The other two ranks have no quests, which covers promotion
    // with nothing to claim and the stop at the last rank.
    d.ranks = Json{{"ranks", Json::array({rank_row("Private", 3,
                                                   Json::array({quest("level", 2, Json{{"coins", 10}}),
                                                                quest("stage", "1-2", Json{{"gems", 1}, {"exp", 50}}),
                                                                quest("forge", 2, Json::object())})),
                                          rank_row("Corporal", 5, Json::array()),
                                          rank_row("Sergeant", 99, Json::array())})}};
    d.raid = Json{{"floors", Json::array({Json{{"e", 0}, {"n", 1}, {"r", 10}, {"first", {{"gems", 5}}},
                                               {"repeat", {{"coins", 10}}}}})},
                  {"key_every_sec", 300},
                  {"key_cap", 5}};
    // The start amounts are the base of later sums: 50 gems plus a reward of 1 is the 51 the
    // campaign test expects. Unlock conditions mix plain numbers with a stage label, as quest
    // targets do.
    d.balance = Json{
        {"start", {{"coins", 500}, {"gems", 50}, {"bolts", 20}}},
        {"crit_mult", 2},
        {"cp", {{"atk", 3}, {"hp", 1}, {"def", 2}, {"agl", 2}, {"sub", 10.0}}},
        {"sell_base", 10.0},
        {"sell_coef", 2.5},
        {"lvl_dev_min", -1},
        {"lvl_dev_max", 1},
        {"exp_per_forge", 10},
        {"unlock", {{"offline", 3}, {"forge_upgrade", "1-3"}, {"auto_forge", 3}, {"raid", 4}, {"shop", 2}}},
        {"offline_first", 120.0},
        {"offline_max", 3600.0},
        {"offline_popup_min", 600.0},
        {"turbo_sec", 60.0},
        {"ad_skip_sec", 300.0},
        {"max_rounds", 20},
        {"daily_crate", {{"coins", 100}, {"gems", 5}}},
        {"gem_shop", Json::array({Json{{"id", "bolts0"}, {"price", 10}, {"daily", 3}, {"reward", {{"bolts", 5}}}},
                                  Json{{"id", "coins_any"}, {"price", 1}, {"daily", -1}, {"reward", {{"coins", 1}}}},
                                  Json{{"id", "closed"}, {"price", 1}, {"daily", 0}, {"reward", {{"coins", 1}}}}})}};
    return d;
}

// Records the game's signals in the order they were emitted: "changed", "leveled:N",
// "forge_upgraded:N".
struct SignalLog {
    // Kept in emission order, so comparing the whole vector checks number, order and arguments of
    // the signals at once.
    std::vector<std::string> events;

    // The callbacks hold a pointer to this log, so it must stay in place for as long as the game
    // can emit. Attaching twice to one game would record each signal twice.
    void attach(Progression& game) {
        game.changed.connect([this] { events.push_back("changed"); });
        game.leveled.connect([this](int64_t lv) { events.push_back("leveled:" + std::to_string(lv)); });
        game.forge_upgraded.connect([this](int64_t lv) { events.push_back("forge_upgraded:" + std::to_string(lv)); });
    }
    // Compares the full text: "leveled:3" is counted under that name and not under "leveled".
    size_t count(const std::string& e) const {
        size_t n = 0;
        for (const auto& x : events)
            if (x == e) ++n;
        return n;
    }
    void clear() { events.clear(); }
};

// A game on its own in-memory data, a fixed clock and a fixed local date; no save unless a test
// installs one.
class GameTest : public ::testing::Test {
protected:
    // Each test gets a new fixture object, so edits stay within one test, but they do persist over
    // repeated start() calls in it.
    GameDocs docs = default_docs();
    // Declared before the game, so that on destruction the data outlives it.
    std::unique_ptr<GameData> db;
    std::unique_ptr<Progression> game;
    // Seconds; a test moves time by assigning to it, with no waiting.
    double clock = 1'700'000'000.0;
    // Independent of clock: moving one does not move the other, so a test that crosses midnight
    // sets both.
    std::string today = "2025-01-10";
    SignalLog log;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }
    // The game goes first, while the global pointers and the log its signals point to still exist.
    // The pointers are then cleared so that the next test cannot reach this one's objects. Save is
    // included because a test may have installed one.
    void TearDown() override {
        game.reset();
        Game = nullptr;
        DB = nullptr;
        Save = nullptr;
    }

    // (Re)creates the data and the game from `docs`; the record is bound to Save (or memory).
    void start() {
        // The old game has to go before the data it was built on is replaced in the next line.
        game.reset();
        db = std::make_unique<GameData>();
        ASSERT_TRUE(db->load_from(docs))
            << db->error();
        // Set before the game is built, since the constructor is handed the clock and the date but
        // no data.
        DB = db.get();
        // Both callbacks read the fixture's members at each call, so later assignments to clock
        // and today reach the running game.
        game = std::make_unique<Progression>([this] { return clock; }, [this] { return today; });
        Game = game.get();
        // Drops the previous game's entries. Attaching comes after construction, so anything
        // emitted while the game was being built is not in the log.
        log.clear();
        log.attach(*game);
    }

    // Builds a loose item of rarity 0 and level 1 and does not hand it to the game. Slot, attack,
    // sell price and sub stats are the caller's; the other stats are fixed small numbers, so that
    // comparisons turn on the arguments.
    GearItem item(int64_t slot, int64_t atk, int64_t sell, SubMap sub = {}) const {
        GearItem it;
        it.rarity = 0;
        it.slot = slot;
        it.lv = 1;
        it.hp = 10;
        it.atk = atk;
        it.def = 1;
        it.agl = 1;
        it.sub = std::move(sub);
        it.sell = sell;
        return it;
    }
};

}  // namespace zul::testdata
