// The stored record's ranges: hostile or damaged values are brought into range when the save is
// loaded and the mend is told in one console line; times far ahead of the clock (a clock set
// forward and back) go on from now; and the rules stay defined at the extremes of 64-bit numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "addons/vemo_core/save.h"
#include "engine/core/scene_tree.h"
#include "engine/core/task.h"
#include "scripts/arena.h"
#include "tests/game_fixture.h"
#include "tests/record_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

constexpr int64_t I64_MAX = std::numeric_limits<int64_t>::max();
constexpr int64_t I64_MIN = std::numeric_limits<int64_t>::min();
constexpr double YEAR = 365.0 * 86400;

// A game whose record is loaded from a save holding the given stored record.
class StoredRecordTest : public GameTest {
protected:
    std::unique_ptr<SaveData> save;

    // Puts the record straight into the save's data and starts the game on it, so Save must point
    // at the new object before start(). The directory is emptied first because one test may call
    // this many times, and no file of an earlier case should be read.
    void load_record(const Json& g) {
        std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "zul_ranges";
        std::filesystem::remove_all(dir);
        save = std::make_unique<SaveData>(dir.string());
        save->data = Json{{"g", g}};
        Save = save.get();
        ASSERT_NO_FATAL_FAILURE(start());
    }
    // Entries begin with the field's name and a space. Searching with the space keeps key from
    // matching an entry about key_t, and rfind from position 0 tests the start of the text alone.
    bool mentioned(const std::string& name) const {
        for (const std::string& m : game->mended())
            if (m.rfind(name + " ", 0) == 0) return true;
        return false;
    }
    void TearDown() override {
        GameTest::TearDown();
        save.reset();
    }
};

Json stored_item(int64_t slot) {
    return Json{{"r", 1}, {"s", slot}, {"lv", 2}, {"hp", 10}, {"atk", 5}, {"def", 1}, {"agl", 1},
                {"sub", {{"crit", 0.05}}}, {"sell", 15}};
}

}  // namespace

TEST_F(StoredRecordTest, HostileValuesAreBroughtIntoRange) {
    // The default data: 6 levels, 3 ranks, 5 factory levels, 7 stages, 1 raid floor, 3 rarities.
    struct Case {
        const char* key;
        Json stored;
        std::function<int64_t(const PlayerState&)> read;
        int64_t want;
    };
    // Indexes end at the count less one, so 3 ranks give 2 and 7 stages give 6, while level and
    // forge_lv start at 1 and end at 6 and 5. best goes down to -1, no stage won, and amounts stop
    // at 10^15. Values such as 1e30 or 1e300 do not fit 64 bits, so they must be bounded before
    // they become integers.
    const Case cases[] = {
        {"coins", -1e18, [](auto& g) { return g.coins; }, 0},
        {"coins", 1e30, [](auto& g) { return g.coins; }, 1'000'000'000'000'000},
        {"gems", -5, [](auto& g) { return g.gems; }, 0},
        {"bolts", 9.3e18, [](auto& g) { return g.bolts; }, 1'000'000'000'000'000},
        {"turbo", -1, [](auto& g) { return g.turbo; }, 0},
        {"level", 1e18, [](auto& g) { return g.level; }, 6},
        {"level", -4, [](auto& g) { return g.level; }, 1},
        {"exp", -1e19, [](auto& g) { return g.exp; }, 0},
        {"rank", 1e18, [](auto& g) { return g.rank; }, 2},
        {"rank", -1, [](auto& g) { return g.rank; }, 0},
        {"forge_lv", 0, [](auto& g) { return g.forge_lv; }, 1},
        {"forge_lv", 1e12, [](auto& g) { return g.forge_lv; }, 5},
        {"forge_paid", -9e18, [](auto& g) { return g.forge_paid; }, 0},
        {"forges", -3, [](auto& g) { return g.forges; }, 0},
        {"stage", 1e300, [](auto& g) { return g.stage; }, 6},
        {"stage", -1e300, [](auto& g) { return g.stage; }, 0},
        {"best", -1e18, [](auto& g) { return g.best; }, -1},
        {"best", 1e18, [](auto& g) { return g.best; }, 6},
        {"raid_best", 50, [](auto& g) { return g.raid_best; }, 1},
        {"keys", -2, [](auto& g) { return g.keys; }, 0},
        {"speed", 9.3e18, [](auto& g) { return g.speed; }, 3},
        {"speed", 0, [](auto& g) { return g.speed; }, 1},
    };
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(load_record(Json{{c.key, c.stored}}));
        EXPECT_EQ(c.read(game->g), c.want) << c.key << " " << c.stored;
        EXPECT_TRUE(mentioned(c.key)) << c.key;
        EXPECT_EQ(save->data["g"][c.key], c.want) << "the mended value is what the next write stores";
        EXPECT_TRUE(save->is_dirty()) << "and that write is asked for";
    }
}

TEST_F(StoredRecordTest, ItemsCountersAndClaimsAreBroughtIntoRange) {
    Json g = Json::object();
    g["equip"] = Json::array({stored_item(0), nullptr, stored_item(2)});
    g["equip"][2] = Json{{"r", 1e18}, {"s", 99},   {"lv", -5},  {"hp", -1e18}, {"atk", 9.3e18},
                         {"def", 1},  {"agl", -1}, {"sub", {{"crit", 1e308}, {"dodge", -0.5}, {"odd", 3.0}}},
                         {"sell", -1e18}};
    g["stats"] = Json{{"wins", -5}, {"losses", 2}, {"sold", 1e300}, {"kills", "many"}};
    g["shop_n"] = Json{{"bolts0", -1e18}, {"coins_any", 2}};
    // With three quests the valid numbers are 0 to 2: 5 and -1 are dropped, the second 0 is a
    // duplicate, and {0, 2} is left.
    g["claimed"] = Json::array({5, 0, 0, -1, 2});
    ASSERT_NO_FATAL_FAILURE(load_record(g));

    ASSERT_TRUE(game->g.equip[0].has_value());
    const GearItem& good = *game->g.equip[0];
    EXPECT_EQ(good.atk, 5) << "values in range stay";
    ASSERT_TRUE(game->g.equip[2].has_value());
    const GearItem& bad = *game->g.equip[2];
    EXPECT_EQ(bad.rarity, 1'000'000) << "a rarity beyond the table is kept within a bound";
    EXPECT_EQ(bad.slot, 2) << "an item's slot outside the eight is the place it sits in";
    EXPECT_EQ(bad.lv, 1);
    EXPECT_EQ(bad.hp, 0);
    EXPECT_EQ(bad.atk, 1'000'000'000'000'000);
    EXPECT_EQ(bad.agl, 0);
    EXPECT_EQ(bad.sell, 0);
    ASSERT_EQ(bad.sub.size(), 3u);
    // 1e308 is brought down to the upper bound of 10 and -0.5 up to 0; the sub-stats keep the
    // order in which they were stored.
    EXPECT_DOUBLE_EQ(bad.sub[0].second, 10.0);
    EXPECT_DOUBLE_EQ(bad.sub[1].second, 0.0);
    EXPECT_EQ(bad.sub[2].first.name(), "odd") << "an unknown sub-stat is kept";

    EXPECT_EQ(game->g.stats["wins"], 0);
    EXPECT_EQ(game->g.stats["losses"], 2);
    EXPECT_EQ(game->g.stats["sold"], 1'000'000'000'000'000);
    EXPECT_EQ(game->g.stats["kills"], "many") << "a counter that is not a number is left for its reader";
    EXPECT_EQ(game->g.shop_n["bolts0"], 0);
    EXPECT_EQ(game->g.claimed, (std::vector<int64_t>{0, 2})) << "rank 0 has three quests";
    EXPECT_TRUE(mentioned("equip[2].atk"));
    EXPECT_TRUE(mentioned("stats.sold"));
    EXPECT_TRUE(mentioned("shop_n.bolts0"));
    // The player can sell the mended item and forge on.
    const int64_t coins = game->coins();
    game->sell(bad);
    // The stored price of -1e18 became 0, so the sale pays nothing instead of taking coins away.
    EXPECT_EQ(game->coins(), coins);
    EXPECT_EQ(game->cp_delta(good), 0);
}

TEST_F(StoredRecordTest, ARecordInRangeIsLeftAsItIs) {
    // Many of these sit exactly on a bound, such as level 6, rank 2, best -1 and gems at 10^15:
    // the bounds belong to the range. A negative passive_t is a time in the past, not ahead of the
    // clock, and stays.
    Json g = Json{{"coins", 0},      {"gems", 1'000'000'000'000'000}, {"level", 6},  {"rank", 2},
                  {"forge_lv", 5},   {"stage", 6},                    {"best", -1},  {"raid_best", 1},
                  {"speed", 3},      {"keys", 0},                     {"key_t", clock + 3600.0},
                  {"passive_t", -5}, {"forge_end", clock + 86400.0 + 100.0}};
    g["equip"] = Json::array({stored_item(0)});
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(load_record(g));
    const std::string err = testing::internal::GetCapturedStderr();
    // The text after << is evaluated when the check fails, that is when the list has an entry, so
    // front() is not reached on an empty list.
    EXPECT_TRUE(game->mended().empty()) << game->mended().front();
    EXPECT_EQ(err, "");
    EXPECT_FALSE(save->is_dirty()) << "loading marks nothing";
    EXPECT_DOUBLE_EQ(game->g.key_t, clock + 3600.0) << "less than a day ahead is the clock's own wobble";
    // The last factory row's upgrade takes 120 s: an end within a day and that time stays.
    EXPECT_DOUBLE_EQ(game->g.forge_end, clock + 86400.0 + 100.0);
}

TEST_F(StoredRecordTest, ManyMendsAreToldInOneLine) {
    // Nine damaged fields: the console line spells out six and counts the other 3, while mended()
    // holds all nine.
    Json g = Json{{"coins", -1e18}, {"level", 1e18}, {"rank", 1e18}, {"gems", -1},  {"bolts", -1},
                  {"turbo", -1},    {"stage", 1e300}, {"speed", 1e19}, {"key_t", clock + 100 * YEAR}};
    testing::internal::CaptureStderr();
    ASSERT_NO_FATAL_FAILURE(load_record(g));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(game->mended().size(), 9u);
    EXPECT_EQ(err.rfind("save: values out of range were mended: coins -1000000000000000000 -> 0, ", 0), 0u) << err;
    EXPECT_NE(err.find("(and 3 more)"), std::string::npos) << err;
    // An empty text would make size() - 1 wrap around in the next check, so the test stops here in
    // that case.
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    // Loading the mended record again finds nothing to mend.
    game->reload();
    EXPECT_TRUE(game->mended().empty());
}

// ---- the clock set forward and back

TEST_F(StoredRecordTest, TimesFarAheadOfTheClockGoOnFromNow) {
    // Rank 0 pays 5 coins a minute; a key regenerates every 300 s up to 5; the upgrade to factory
    // level 2 runs 600 s. The clock was 100 years ahead when they were stored.
    const double ahead = clock + 100 * YEAR;
    // Times this far ahead start over: key_t and passive_t become now, and forge_end becomes now
    // plus the level's full 600 seconds. Kept as stored, they would hold back keys, coins and the
    // upgrade for a hundred years.
    ASSERT_NO_FATAL_FAILURE(load_record(
        Json{{"keys", 1}, {"key_t", ahead}, {"passive_t", ahead}, {"forge_end", ahead + 600.0}, {"forge_lv", 1}}));
    EXPECT_DOUBLE_EQ(game->g.key_t, clock);
    EXPECT_DOUBLE_EQ(game->g.passive_t, clock);
    EXPECT_DOUBLE_EQ(game->forge_time_left(), 600.0) << "the upgrade takes its own time from now";
    EXPECT_TRUE(mentioned("key_t (ahead of the clock)"));
    EXPECT_TRUE(mentioned("passive_t (ahead of the clock)"));
    EXPECT_TRUE(mentioned("forge_end (ahead of the clock)"));

    clock += 600.0;
    // 1 key + 600 / 300 = 3, below the limit of 5. The coins below are 600 / 60 * 5 = 50.
    EXPECT_EQ(game->keys(), 3) << "two keys in ten minutes";
    EXPECT_DOUBLE_EQ(game->passive_seconds(), 600.0);
    EXPECT_EQ(game->passive_reward()[0].second, 50) << "ten minutes of coins";
    game->forge_tick();
    EXPECT_EQ(game->forge_lv(), 2) << "the factory finished on time";
}

TEST_F(StoredRecordTest, LockedIncomeAndNoUpgradeStayAsTheyAre) {
    // 0 in passive_t and forge_end means not started, so neither may be taken for a time to mend.
    // The key clock gives an enormous elapsed time, and the keys must still stop at 5.
    ASSERT_NO_FATAL_FAILURE(load_record(Json{{"passive_t", 0.0}, {"forge_end", 0.0}, {"key_t", -1e300}}));
    EXPECT_FALSE(game->passive_unlocked());
    EXPECT_FALSE(game->forge_upgrading());
    EXPECT_TRUE(game->mended().empty());
    EXPECT_EQ(game->keys(), 5) << "a key clock long past fills the keys";
}

// ---- rules at the extremes of 64-bit numbers (these run under the sanitizer build too)

TEST_F(GameTest, StageStepsStayDefinedAtTheEnds) {
    // The stage after I64_MAX would overflow, so the step is held at the last stage, while best
    // takes the number as given. On a loss at I64_MIN one step back would overflow too, and the
    // result is 0.
    game->stage_won(I64_MAX);
    EXPECT_EQ(game->stage(), db->stage_count - 1);
    EXPECT_EQ(game->best(), I64_MAX);
    game->stage_lost(I64_MIN);
    EXPECT_EQ(game->stage(), 0);
}

TEST_F(GameTest, PowerGainStaysDefinedAtTheEnds) {
    GearItem weak = item(3, 0, 0);
    weak.atk = I64_MIN;
    weak.hp = I64_MIN;
    test_record(*game).equip[3] = weak;
    GearItem strong = item(3, 0, 0);
    strong.atk = I64_MAX;
    strong.hp = I64_MAX;
    // I64_MAX - I64_MIN needs more than 64 bits, so the gain stops at I64_MAX. Against an equal
    // item the same extremes must cancel to 0.
    EXPECT_EQ(game->cp_delta(strong), I64_MAX);
    EXPECT_EQ(game->cp_delta(weak), 0);
}

TEST_F(GameTest, TurboNeedStaysDefinedForAFarTimer) {
    // 1e300 seconds divided by 60 is still far beyond 64 bits, so the count stops at the maximum.
    // Below, looking one level past I64_MAX must not overflow either.
    test_record(*game).forge_end = 1e300;
    EXPECT_EQ(game->turbo_needed(), I64_MAX);
    test_record(*game).forge_lv = I64_MAX;
    EXPECT_TRUE(game->forge_next().is_object()) << "the last factory row";
}

TEST_F(GameTest, GearAndLevelLookupsStayDefinedAtTheEnds) {
    Rng rng(3);
    // In gen_gear the same number serves as factory level and player level. -9.2e18 lies just
    // inside the lower limit, and 0 is the first value below the valid levels. Count 10 without
    // the flag keeps the scripted items out.
    for (int64_t level : {I64_MIN, int64_t(-9.2e18), int64_t(0), I64_MAX}) {
        GearItem g = db->gen_gear(rng, level, level, 10, false);
        EXPECT_GE(g.lv, 1) << level;
        EXPECT_GE(g.sell, 0) << level;
        GearItem m = db->make_gear(rng, level, 2, level);
        EXPECT_GE(m.atk, 0) << level;
        EXPECT_TRUE(db->level_row(level).is_array()) << level;
        EXPECT_GE(db->exp_to_next(level), 0) << level;
        EXPECT_TRUE(db->forge_level_info(level).is_object()) << level;
    }
    EXPECT_EQ(db->exp_to_next(I64_MIN), 100) << "below the first level reads the first row";
}

TEST(ArenaExtremes, DrivingAtAnAbsurdSpeedStaysDefined) {
    // A battle speed from a damaged save once reached the road scroll as 1e19 times normal.
    SceneTree tree;
    Arena* arena = tree.root()->make_child<Arena>();
    tree.frame(0.016);
    arena->spawn_player(GearTiers(8));
    ASSERT_TRUE(arena->player.get() && arena->fx);
    arena->speed_mult = 1e19;
    // advance is a task: spawn starts it and the frames below carry it on. Five frames of 0.1 s
    // give half a second at 1e19 times normal speed, and a scroll above 1e18 shows that the
    // multiplier was not cut down to a normal one.
    spawn(arena->advance(1.0));
    for (int i = 0; i < 5; ++i) tree.frame(0.1);
    EXPECT_GT(arena->scrolled(), 1e18);
}
