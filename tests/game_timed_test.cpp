// Passive income, raid keys, the daily crate and the gem shop on the game clock and the local
// calendar date.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/clock.h"
#include "tests/game_fixture.h"
#include "tests/record_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

// Rank 0 pays 5 coins per 60 s and 9 bolts per 800 s; income accrues for at most 3600 s.
class GameTimedTest : public GameTest {
protected:
    std::unique_ptr<SaveData> save;

    // Binds the record to a fresh save that is clean, so that dirty marks can be observed.
    void use_clean_save(const std::string& name) {
        std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / ("zul_timed_" + name);
        std::filesystem::remove_all(dir);
        save = std::make_unique<SaveData>(dir.string());
        Save = save.get();
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_FALSE(save->is_dirty());
    }
    void TearDown() override {
        GameTest::TearDown();
        save.reset();
    }
    Json shop_item(const char* id) const {
        for (const Json& it : docs.balance["gem_shop"])
            if (it["id"] == id) return it;
        return Json();
    }
};

}  // namespace

struct PassiveCase {
    double accrued;
    int64_t coins;
    int64_t bolts;
    double seconds;
    const char* what;
};

TEST_F(GameTimedTest, PassiveRewardCountsWholeIntervalsUpToTheCap) {
    const PassiveCase cases[] = {
        {150.0, 10, 0, 150.0, "150 s: two coin intervals, 30 s lost"},
        {800.0, 65, 9, 800.0, "one bolt interval"},
        {3600.0, 300, 36, 3600.0, "an hour pays 36 bolts although the rate reads 40"},
        {50000.0, 300, 36, 3600.0, "accrual stops at the cap"},
        {-100.0, 0, 0, 0.0, "a clock set back gives nothing"},
    };
    for (const PassiveCase& c : cases) {
        test_record(*game).passive_t = clock - c.accrued;
        EXPECT_DOUBLE_EQ(game->passive_seconds(), c.seconds) << c.what;
        EXPECT_EQ(game->passive_reward(), (RewardMap{{"coins", c.coins}, {"bolts", c.bolts}})) << c.what;
    }
    EXPECT_EQ(game->passive_rate_per_hour(), (RewardMap{{"coins", 300}, {"bolts", 40}}));
}

TEST_F(GameTimedTest, LockedIncomeAccruesAndPaysNothing) {
    ASSERT_FALSE(game->passive_unlocked());
    clock += 10000.0;
    EXPECT_DOUBLE_EQ(game->passive_seconds(), 0.0);
    EXPECT_EQ(game->passive_claim(), (RewardMap{{"coins", 0}, {"bolts", 0}}));
    EXPECT_FALSE(game->passive_unlocked());  // a claim does not start the clock while locked
    EXPECT_TRUE(log.events.empty());
}

TEST_F(GameTimedTest, ClaimRestartsAccrualAndMultipliesBothCurrencies) {
    test_record(*game).passive_t = clock - 850.0;  // 14 coin intervals, one bolt interval
    RewardMap got = game->passive_claim(2);
    EXPECT_EQ(got, (RewardMap{{"coins", 70}, {"bolts", 9}}));
    EXPECT_EQ(game->coins(), 500 + 140);
    EXPECT_EQ(game->bolts(), 20 + 18);
    EXPECT_DOUBLE_EQ(game->g.passive_t, clock);
    EXPECT_DOUBLE_EQ(game->passive_seconds(), 0.0);

    log.clear();
    EXPECT_EQ(game->passive_claim(), (RewardMap{{"coins", 0}, {"bolts", 0}}));
    EXPECT_EQ(log.events, (std::vector<std::string>{"changed", "changed"}));  // even for nothing
}

TEST_F(GameTimedTest, KeysRegenerateWholeIntervalsAndCarryTheRest) {
    ASSERT_NO_FATAL_FAILURE(use_clean_save("regen"));
    test_record(*game).keys = 2;
    test_record(*game).key_t = clock - 700.0;
    EXPECT_EQ(game->keys(), 4);
    EXPECT_DOUBLE_EQ(game->g.key_t, clock - 100.0);
    EXPECT_DOUBLE_EQ(game->key_time_left(), 200.0);
    EXPECT_TRUE(save->is_dirty());    // regeneration is saved ...
    EXPECT_TRUE(log.events.empty());  // ... without a change notification
}

TEST_F(GameTimedTest, KeysStopAtTheCapAndHoldTheClock) {
    ASSERT_NO_FATAL_FAILURE(use_clean_save("cap"));
    test_record(*game).keys = 2;
    test_record(*game).key_t = clock - 3000.0;  // ten intervals for three missing keys
    EXPECT_EQ(game->keys(), 5);
    EXPECT_DOUBLE_EQ(game->g.key_t, clock);

    ASSERT_TRUE(save->flush());
    ASSERT_FALSE(save->is_dirty());
    clock += 5000.0;
    EXPECT_EQ(game->keys(), 5);
    EXPECT_DOUBLE_EQ(game->g.key_t, clock);  // held at the present while full
    EXPECT_DOUBLE_EQ(game->key_time_left(), 0.0);
    EXPECT_FALSE(save->is_dirty());  // holding the clock marks nothing
    EXPECT_TRUE(log.events.empty());

    // Spent right after a tick: the next key comes one full interval later.
    ASSERT_TRUE(game->spend("keys", 1));
    clock += 299.0;
    EXPECT_EQ(game->keys(), 4);
    EXPECT_DOUBLE_EQ(game->key_time_left(), 1.0);
    clock += 1.0;
    EXPECT_EQ(game->keys(), 5);
}

TEST_F(GameTimedTest, RewardedKeysAboveTheCapHaltRegeneration) {
    test_record(*game).keys = 5;
    game->add("keys", 3);
    clock += 10000.0;
    EXPECT_EQ(game->keys(), 8);
    EXPECT_DOUBLE_EQ(game->key_time_left(), 0.0);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(game->spend("keys", 1));
    clock += 300.0;
    EXPECT_EQ(game->keys(), 5);
}

TEST_F(GameTimedTest, RaidOpensAtItsLevel) {
    test_record(*game).level = 3;
    EXPECT_FALSE(game->raid_unlocked());
    test_record(*game).level = 4;
    EXPECT_TRUE(game->raid_unlocked());
    EXPECT_STREQ(Progression::RAID_UNLOCK_KEY, "raid");
}

TEST_F(GameTimedTest, RealCalendarDateIsTheLocalDateAndAReplacedClockIsHeard) {
    // A game on the real clocks reads the local date however often it asks; a date clock put in
    // its place later is asked from then on (the date the real clock gave is not kept).
    Progression real;
    const std::string before = local_date_text();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(real.crate_ready()) << i;
        EXPECT_TRUE(real.shop_left(Json{{"id", "bolts0"}, {"daily", 2}}) >= 0);
    }
    const std::string after = local_date_text();
    EXPECT_TRUE(real.g.shop_day == before || real.g.shop_day == after) << real.g.shop_day;
    real.claim_crate();
    EXPECT_FALSE(real.crate_ready());
    EXPECT_TRUE(real.g.crate_day == before || real.g.crate_day == after) << real.g.crate_day;
    real.date_clock = [] { return std::string("2099-01-01"); };
    EXPECT_TRUE(real.crate_ready());
    real.claim_crate();
    EXPECT_EQ(real.g.crate_day, "2099-01-01");
    real.date_clock = local_date_text;
    EXPECT_TRUE(real.crate_ready());
}

TEST_F(GameTimedTest, CrateIsClaimedOncePerLocalDate) {
    EXPECT_TRUE(game->crate_ready());
    EXPECT_EQ(game->claim_crate(), (RewardMap{{"coins", 100}, {"gems", 5}}));
    EXPECT_EQ(game->coins(), 600);
    EXPECT_EQ(game->gems(), 55);
    EXPECT_EQ(game->g.crate_day, today);
    EXPECT_FALSE(game->crate_ready());

    log.clear();
    EXPECT_TRUE(game->claim_crate().empty());
    EXPECT_EQ(game->coins(), 600);
    EXPECT_TRUE(log.events.empty());

    // The game clock's offset does not move the calendar date.
    game->time_offset = 3.0 * 86400.0;
    EXPECT_FALSE(game->crate_ready());

    today = "2025-01-11";
    EXPECT_TRUE(game->crate_ready());
    EXPECT_FALSE(game->claim_crate().empty());
    today = "2025-01-09";  // any other stored day, also a later one, makes it ready
    EXPECT_TRUE(game->crate_ready());
}

TEST_F(GameTimedTest, OffsetMovesKeysAndIncomeButNotTheDate) {
    test_record(*game).keys = 1;
    test_record(*game).key_t = clock;
    test_record(*game).passive_t = clock;
    game->time_offset = 600.0;
    EXPECT_EQ(game->keys(), 3);
    EXPECT_DOUBLE_EQ(game->passive_seconds(), 600.0);
    EXPECT_TRUE(game->crate_ready());
    game->claim_crate();
    game->time_offset = 86400.0 * 2;
    EXPECT_FALSE(game->crate_ready());
}

TEST_F(GameTimedTest, ShopLimitsFollowDailyCounts) {
    struct Case {
        const char* id;
        int64_t left;
    };
    const Case cases[] = {{"bolts0", 3}, {"coins_any", 9999}, {"closed", 0}};
    for (const Case& c : cases) EXPECT_EQ(game->shop_left(shop_item(c.id)), c.left) << c.id;
    EXPECT_FALSE(game->shop_buy(shop_item("closed")));
    EXPECT_EQ(game->gems(), 50);
}

TEST_F(GameTimedTest, ShopSellsTheDailyLimitThenResetsOnANewDate) {
    ASSERT_NO_FATAL_FAILURE(use_clean_save("shop"));
    const Json bolts = shop_item("bolts0");
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(game->shop_buy(bolts)) << i;
    EXPECT_EQ(game->gems(), 20);
    EXPECT_EQ(game->bolts(), 35);
    EXPECT_EQ(game->g.shop_n, (Json{{"bolts0", 3}}));
    EXPECT_EQ(game->shop_left(bolts), 0);
    log.clear();
    EXPECT_FALSE(game->shop_buy(bolts));
    EXPECT_EQ(game->gems(), 20);
    EXPECT_TRUE(log.events.empty());

    ASSERT_TRUE(save->flush());
    today = "2025-01-11";
    EXPECT_EQ(game->shop_left(bolts), 3);
    EXPECT_EQ(game->g.shop_day, today);
    EXPECT_EQ(game->g.shop_n, Json::object());
    EXPECT_FALSE(save->is_dirty());  // the daily reset marks nothing
    EXPECT_TRUE(log.events.empty());
    EXPECT_TRUE(game->shop_buy(bolts));
}

TEST_F(GameTimedTest, ShopRefusesWhenGemsAreShort) {
    test_record(*game).gems = 9;
    const Json bolts = shop_item("bolts0");
    EXPECT_FALSE(game->shop_buy(bolts));
    EXPECT_EQ(game->gems(), 9);
    EXPECT_EQ(game->bolts(), 20);
    EXPECT_EQ(game->shop_left(bolts), 3);
    test_record(*game).gems = 10;  // exactly the price
    EXPECT_TRUE(game->shop_buy(bolts));
    EXPECT_EQ(game->gems(), 0);

    // Unlimited items are bought until the gems run out.
    const Json coins = shop_item("coins_any");
    test_record(*game).gems = 3;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(game->shop_buy(coins)) << i;
    EXPECT_FALSE(game->shop_buy(coins));
    EXPECT_EQ(game->coins(), 503);
    EXPECT_EQ(game->shop_left(coins), 9999);
}
