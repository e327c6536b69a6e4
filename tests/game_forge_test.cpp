// Forging, the bonus forge, equipping and selling, the factory unlocks, its paid steps, timer,
// turbo items and skips, and the order of forge_upgraded against the change notification.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "addons/vemo_core/save.h"
#include "tests/game_fixture.h"
#include "tests/record_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

class GameForgeTest : public GameTest {
protected:
    // Opens the factory upgrade (stage 1-3 won) and leaves enough coins for several steps.
    void open_factory() {
        // best is a zero-based stage index, so 2 stands for stage 1-3; the unlock cases below show
        // that 1 is not enough.
        test_record(*game).best = 2;
        test_record(*game).coins = 10000;
    }
    // Pays the three steps of level 2, which starts its 600-second timer.
    void start_level_two_timer() {
        open_factory();
        // A failed ASSERT leaves this helper, not the test that called it, so callers wrap the
        // call in ASSERT_NO_FATAL_FAILURE. The three steps cost 100 each and leave 9700 of the
        // 10000 coins.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(game->forge_pay());
        ASSERT_TRUE(game->forge_upgrading());
    }
};

// Builds the item that a row of the scripted forge table should yield. The sale price does not
// come from the row: callers pass sell_price(1) for the first two rows and sell_price(2) for the
// third. Fields not set here, such as sub, keep their defaults.
GearItem scripted(const Json& row, int64_t sell) {
    GearItem it;
    it.rarity = json_int(row["rarity"]);
    it.slot = json_int(row["slot"]);
    it.lv = json_int(row["level"]);
    it.hp = json_int(row["hp"]);
    it.atk = json_int(row["atk"]);
    it.def = json_int(row["def"]);
    it.agl = json_int(row["agl"]);
    it.sell = sell;
    return it;
}

}  // namespace

TEST_F(GameForgeTest, FirstForgesAreScriptedAndTakeNoDraw) {
    // Copied before the forges: had either of them drawn a number, the copy and the game's
    // generator would give different next values in the comparison below.
    Rng untouched = game->rng;
    auto first = game->forge_one();
    auto second = game->forge_one();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, scripted(docs.forge["ftue"][0], db->sell_price(1)));
    EXPECT_EQ(*second, scripted(docs.forge["ftue"][1], db->sell_price(1)));
    EXPECT_EQ(game->rng.randu32(), untouched.randu32());
    // Each forge takes one bolt and gives 10 experience, so 20 bolts at the start become 18 and
    // the experience goes from 0 to 20.
    EXPECT_EQ(game->bolts(), 18);
    EXPECT_EQ(game->g.forges, 2);
    EXPECT_EQ(game->xp(), 20);
}

TEST_F(GameForgeTest, ForgePassesTheCountBeforeThisForgeAndTheFlag) {
    struct Case {
        int64_t forges;
        bool flag;
    };
    // Counts 0 and 1 are the scripted first forges, 2 and 5 lie past them, and the last two cases
    // raise the flag. The expected item comes from gen_gear with the same arguments, so the cases
    // check what the game passes on, not which rule wins.
    const Case cases[] = {{0, false}, {1, false}, {2, false}, {5, false}, {2, true}, {0, true}};
    for (const Case& c : cases) {
        test_record(*game).forges = c.forges;
        test_record(*game).first_after_up = c.flag;
        test_record(*game).bolts = 1;
        // The expected item is drawn before forging, because the forge advances the game's
        // generator and adds experience. The six cases give 60 experience together, below the 100
        // of the first level, so the level does not move between them.
        Rng copy = game->rng;
        GearItem expected = db->gen_gear(copy, game->forge_lv(), game->level(), c.forges, c.flag);
        auto got = game->forge_one();
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, expected) << "forges " << c.forges << " flag " << c.flag;
        EXPECT_EQ(game->g.forges, c.forges + 1);
        EXPECT_FALSE(game->g.first_after_up);  // cleared whether or not a scripted item came out
        EXPECT_EQ(game->bolts(), 0);
    }
}

TEST_F(GameForgeTest, ForgeWithoutBoltChangesNothing) {
    test_record(*game).bolts = 0;
    test_record(*game).first_after_up = true;
    Rng untouched = game->rng;
    EXPECT_FALSE(game->can_forge());
    EXPECT_FALSE(game->forge_one().has_value());
    EXPECT_EQ(game->g.forges, 0);
    EXPECT_EQ(game->xp(), 0);
    EXPECT_TRUE(game->g.first_after_up);
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(game->rng.randu32(), untouched.randu32());
}

TEST_F(GameForgeTest, ForgeExperienceCanLevelUpAfterTheBoltIsSpent) {
    // 95 plus the forge's 10 is 105, past the 100 that level 1 asks for. A count of 10 keeps the
    // forge away from the scripted rows.
    test_record(*game).exp = 95;
    test_record(*game).forges = 10;
    ASSERT_TRUE(game->forge_one());
    EXPECT_EQ(game->level(), 2);
    EXPECT_EQ(log.events, (std::vector<std::string>{"changed", "leveled:2", "changed"}));
}

TEST_F(GameForgeTest, BonusForgeDrawsThreeFactoryLevelsHigherCappedAtTheTop) {
    struct Case {
        int64_t forge_lv;
        int64_t drawn_lv;
        int64_t rarity;
    };
    // Three levels up, held at the fifth and last: 1 + 3 = 4, while 4 + 3 = 7 and 5 + 3 = 8 both
    // become 5.
    const Case cases[] = {{1, 4, 1}, {4, 5, 2}, {5, 5, 2}};
    for (const Case& c : cases) {
        test_record(*game).forge_lv = c.forge_lv;
        test_record(*game).forges = 0;  // a bonus forge is never scripted, even at count 0
        test_record(*game).first_after_up = true;
        const int64_t bolts = game->bolts();
        const int64_t exp = game->xp();
        Rng copy = game->rng;
        // 999 is the forge count handed to gen_gear, far past the scripted rows, and false keeps
        // the flag out. The record's own values, 0 and true, would have asked for a scripted item.
        GearItem expected = db->gen_gear(copy, c.drawn_lv, game->level(), 999, false);
        GearItem got = game->forge_bonus();
        EXPECT_EQ(got, expected) << "factory level " << c.forge_lv;
        EXPECT_EQ(got.rarity, c.rarity);
        EXPECT_EQ(game->bolts(), bolts);
        EXPECT_EQ(game->g.forges, 1);
        EXPECT_EQ(game->xp(), exp + 10);
        EXPECT_TRUE(game->g.first_after_up);
    }
}

TEST_F(GameForgeTest, EquipSellsOnlyTheItemItReplaces) {
    GearItem first = item(2, 5, 40);
    game->equip(first);
    EXPECT_EQ(game->coins(), 500);
    EXPECT_EQ(game->g.stats["sold"], 0);
    EXPECT_EQ(log.events.size(), 1u);
    ASSERT_TRUE(game->gear(2));
    EXPECT_EQ(*game->gear(2), first);

    GearItem better = item(2, 9, 70);
    log.clear();
    game->equip(better);
    // 500 + 40: the price of the item taken off, not the 70 of the one put on.
    EXPECT_EQ(game->coins(), 540);
    EXPECT_EQ(game->g.stats["sold"], 1);
    EXPECT_EQ(*game->gear(2), better);
    EXPECT_EQ(log.events.size(), 2u);

    GearItem nowhere = item(8, 1, 1);  // no such slot: refused
    game->equip(nowhere);
    EXPECT_EQ(game->coins(), 540);
}

// A stored counter of another number type or a text is read by the tolerant rule and stored back
// as a whole number; one at the top of the range stays there.
TEST_F(GameForgeTest, SellCountsOnFromWhateverTheCounterHolds) {
    struct Case {
        Json stored;
        Json want;
    };
    // The stored value becomes a whole number before one is added: 2.9 is cut to 2 and gives 3,
    // while text and null count as 0 and give 1. At the 64-bit maximum one more would overflow, so
    // the counter stays.
    const Case cases[] = {
        {Json(4), Json(5)},
        {Json(7u), Json(8)},
        {Json(2.9), Json(3)},
        {Json("x"), Json(1)},
        {Json(nullptr), Json(1)},
        {Json(std::numeric_limits<int64_t>::max()), Json(std::numeric_limits<int64_t>::max())},
    };
    for (const Case& c : cases) {
        test_record(*game).stats = Json{{"wins", 2}, {"sold", c.stored}, {"kills", 1}};
        game->sell(item(0, 1, 25));
        EXPECT_EQ(game->g.stats, (Json{{"wins", 2}, {"sold", c.want}, {"kills", 1}})) << c.stored.dump();
        EXPECT_TRUE(game->g.stats["sold"].is_number_integer()) << c.stored.dump();
    }
}

TEST_F(GameForgeTest, SellPaysAndCountsEvenWithoutAStoredCounter) {
    test_record(*game).stats = Json{{"wins", 2}};
    game->sell(item(0, 1, 25));
    EXPECT_EQ(game->coins(), 525);
    EXPECT_EQ(game->g.stats, (Json{{"wins", 2}, {"sold", 1}}));
    EXPECT_EQ(log.events, (std::vector<std::string>{"changed"}));
}

TEST_F(GameForgeTest, UnlockTestsFollowBestStageAndFactoryLevel) {
    struct Case {
        const char* label;
        int64_t best;
        bool open;
    };
    // A label names the stage that must be won: 1-3 opens at index 2. A label that cannot be read
    // as a stage leaves the upgrade open even at best -1, and 9-9 lies beyond the seven stages, so
    // even the highest best, 6, does not open it.
    const Case cases[] = {{"1-3", 1, false}, {"1-3", 2, true}, {"1-3", 6, true},
                          {"abc", -1, true}, {"9-9", 6, false}, {"2-1", 4, true}};
    for (const Case& c : cases) {
        docs.balance["unlock"]["forge_upgrade"] = c.label;
        ASSERT_NO_FATAL_FAILURE(start());
        test_record(*game).best = c.best;
        EXPECT_EQ(game->forge_unlocked(), c.open) << c.label << " at best " << c.best;
    }
    test_record(*game).forge_lv = 2;
    EXPECT_FALSE(game->auto_unlocked());
    EXPECT_EQ(game->hammers(), 1);
    test_record(*game).forge_lv = 3;
    EXPECT_TRUE(game->auto_unlocked());
    EXPECT_EQ(game->hammers(), 2);
    EXPECT_FALSE(game->forge_maxed());
    test_record(*game).forge_lv = 5;
    EXPECT_TRUE(game->forge_maxed());
}

TEST_F(GameForgeTest, NextLevelRowIsClampedAtTheTop) {
    EXPECT_EQ(json_int_at(game->forge_next(), "cost"), 100);
    test_record(*game).forge_lv = 5;
    EXPECT_EQ(game->forge_next(), docs.forge["levels"][4]);
}

TEST_F(GameForgeTest, StepsArePaidInFullThenTheTimerRuns) {
    open_factory();
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(game->forge_pay()) << "step " << i;
        EXPECT_EQ(game->coins(), 10000 - 100 * i);
    }
    // The third step sets the count of paid steps back to 0 as it starts the timer.
    EXPECT_EQ(game->g.forge_paid, 0);
    EXPECT_DOUBLE_EQ(game->g.forge_end, clock + 600.0);
    EXPECT_DOUBLE_EQ(game->forge_time_left(), 600.0);
    log.clear();
    EXPECT_FALSE(game->forge_pay());  // no step while the timer runs
    EXPECT_EQ(game->coins(), 9700);
    EXPECT_TRUE(log.events.empty());

    clock += 599.0;
    game->forge_tick();
    EXPECT_EQ(game->forge_lv(), 1);
    EXPECT_TRUE(log.events.empty());
    clock += 5.0;  // a timer that ran out while away completes at the next tick
    game->forge_tick();
    EXPECT_EQ(game->forge_lv(), 2);
    EXPECT_FALSE(game->forge_upgrading());
    EXPECT_DOUBLE_EQ(game->forge_time_left(), 0.0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"forge_upgraded:2", "changed"}));
}

TEST_F(GameForgeTest, PaymentIsRefusedWhenLockedShortOrMaxed) {
    struct Case {
        int64_t best;
        int64_t coins;
        int64_t forge_lv;
        const char* what;
    };
    // Each case fails one condition and meets the others: no stage won, one coin short of the 100
    // a step costs, or the top level with the last stage won.
    const Case cases[] = {{-1, 10000, 1, "locked"}, {2, 99, 1, "coins short"}, {6, 10000, 5, "maxed"}};
    for (const Case& c : cases) {
        test_record(*game).best = c.best;
        test_record(*game).coins = c.coins;
        test_record(*game).forge_lv = c.forge_lv;
        log.clear();
        EXPECT_FALSE(game->can_pay_factory()) << c.what;  // what the screens show
        EXPECT_FALSE(game->forge_pay()) << c.what;
        EXPECT_EQ(game->coins(), c.coins) << c.what;
        EXPECT_EQ(game->g.forge_paid, 0) << c.what;
        EXPECT_TRUE(log.events.empty()) << c.what;
    }
    test_record(*game).best = 2;
    test_record(*game).forge_lv = 1;
    test_record(*game).coins = 100;
    EXPECT_EQ(game->factory_cost(), 100);
    EXPECT_TRUE(game->can_pay_factory());
    EXPECT_TRUE(game->forge_pay());  // exactly the cost
    EXPECT_EQ(game->coins(), 0);
    EXPECT_FALSE(game->can_pay_factory());
    // While the timer of a paid level runs, neither the screens nor the payment take a step.
    test_record(*game).coins = 10000;
    while (!game->forge_upgrading()) ASSERT_TRUE(game->forge_pay());
    // Money is not what refuses here: the loop paid the two steps still open, 200 of 10000 coins.
    EXPECT_FALSE(game->can_pay_factory());
    EXPECT_FALSE(game->forge_pay());
}

TEST_F(GameForgeTest, ZeroSecondLevelCompletesInsideTheLastPayment) {
    open_factory();
    test_record(*game).forge_lv = 2;  // level 3 costs one step of 200 and has no timer
    log.clear();
    ASSERT_TRUE(game->forge_pay());
    EXPECT_EQ(game->forge_lv(), 3);
    EXPECT_FALSE(game->forge_upgrading());
    EXPECT_EQ(log.events, (std::vector<std::string>{"changed", "changed", "forge_upgraded:3", "changed"}));
}

TEST_F(GameForgeTest, ZeroSecondLevelCompletesEvenOnAClockAtZero) {
    // With the clock at 0 a zero-second level ends at 0, the same value that means no upgrade is
    // running. Completion therefore cannot depend on forge_end being above zero.
    clock = 0.0;
    open_factory();
    test_record(*game).forge_lv = 2;
    ASSERT_TRUE(game->forge_pay());
    EXPECT_EQ(game->forge_lv(), 3);
}

TEST_F(GameForgeTest, FirstAfterUpIsSetOnlyByReachingLevelTwo) {
    ASSERT_NO_FATAL_FAILURE(start_level_two_timer());
    clock += 600.0;
    game->forge_tick();
    ASSERT_EQ(game->forge_lv(), 2);
    EXPECT_TRUE(game->g.first_after_up);

    // Seven is past the counts with scripted items, so the third scripted row can come out here
    // through the flag alone.
    test_record(*game).forges = 7;
    auto special = game->forge_one();
    ASSERT_TRUE(special);
    EXPECT_EQ(*special, scripted(docs.forge["ftue"][2], db->sell_price(2)));
    EXPECT_FALSE(game->g.first_after_up);

    ASSERT_TRUE(game->forge_pay());  // level 3: no timer
    ASSERT_EQ(game->forge_lv(), 3);
    EXPECT_FALSE(game->g.first_after_up);
}

TEST_F(GameForgeTest, SkipShortensARunningTimerOnly) {
    game->forge_skip(100.0);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(game->forge_upgrading());

    ASSERT_NO_FATAL_FAILURE(start_level_two_timer());
    log.clear();
    game->forge_skip(100.0);
    EXPECT_DOUBLE_EQ(game->forge_time_left(), 500.0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"changed"}));

    log.clear();
    // Taking 1e12 seconds off would carry the end below zero, where it could pass for no upgrade
    // at all. The skip must still finish the level, and its own change is told after the
    // completion's events.
    game->forge_skip(1e12);  // far more than left, even beyond the clock's own value
    EXPECT_EQ(game->forge_lv(), 2);
    EXPECT_EQ(log.events, (std::vector<std::string>{"forge_upgraded:2", "changed", "changed"}));
}

TEST_F(GameForgeTest, TurboUsesOnlyWhatTheTimerNeeds) {
    ASSERT_NO_FATAL_FAILURE(start_level_two_timer());
    clock += 539.0;  // 61 seconds left
    test_record(*game).turbo = 5;
    // An item is worth 60 seconds and a started minute needs a whole one: 61 / 60 rounds up to 2.
    // Offering 5 therefore uses 2 and leaves 3.
    EXPECT_EQ(game->turbo_needed(), 2);
    EXPECT_TRUE(game->forge_use_turbo(5));
    EXPECT_EQ(game->turbo(), 3);
    EXPECT_EQ(game->forge_lv(), 2);
    EXPECT_EQ(game->turbo_needed(), 0);
    EXPECT_FALSE(game->forge_use_turbo(3));  // no timer runs
    EXPECT_EQ(game->turbo(), 3);
}

TEST_F(GameForgeTest, TurboIsRefusedWhenFewerAreOwnedThanAsked) {
    ASSERT_NO_FATAL_FAILURE(start_level_two_timer());  // 600 s: 10 turbo items would finish it
    test_record(*game).turbo = 5;
    log.clear();
    // Eight is within the 10 the timer needs but above the 5 owned. The request is refused whole,
    // not cut down to 5, unlike an offer above the need, which is cut.
    EXPECT_FALSE(game->forge_use_turbo(8));
    EXPECT_EQ(game->turbo(), 5);
    EXPECT_TRUE(log.events.empty());
    EXPECT_FALSE(game->forge_use_turbo(0));
    EXPECT_TRUE(game->forge_use_turbo(5));  // all five: 300 s off, still running
    EXPECT_EQ(game->turbo(), 0);
    EXPECT_DOUBLE_EQ(game->forge_time_left(), 300.0);
    EXPECT_EQ(game->turbo_needed(), 5);
}

TEST_F(GameForgeTest, AChangeBatchTellsOnceAndLevelsStillComeFirst) {
    test_record(*game).exp = 95;
    test_record(*game).bolts = 5;
    {
        // Batches nest by scope. Each inner one closes inside the loop without telling, because
        // the outer is still open; the one change is told when the outer block ends. Level events
        // are not held back, and the record itself changes at once, as the bolts show.
        ChangeBatch outer(*game);
        for (int i = 0; i < 3; ++i) {
            std::optional<GearItem> it = game->forge_one();
            ASSERT_TRUE(it);
            ChangeBatch inner(*game);
            game->equip(*it);
        }
        EXPECT_EQ(log.events, (std::vector<std::string>{"leveled:2"})) << "nothing until the outer batch closes";
        EXPECT_EQ(game->bolts(), 2);
    }
    EXPECT_EQ(log.events, (std::vector<std::string>{"leveled:2", "changed"}));

    log.clear();
    { ChangeBatch idle(*game); }
    EXPECT_TRUE(log.events.empty()) << "a batch without a change tells nothing";
    game->sell(item(1, 1, 1));
    EXPECT_EQ(log.events, (std::vector<std::string>{"changed"})) << "outside a batch every operation tells";
    game->end_changes();  // unbalanced close: ignored
    { ChangeBatch again(*game); game->sell(item(1, 1, 1)); }
    EXPECT_EQ(log.events, (std::vector<std::string>{"changed", "changed"}));
}

namespace {

// Decisions of the player's ask for a prompt write; a routine change does not.
class GameDecisionSaveTest : public GameForgeTest {
protected:
    std::unique_ptr<SaveData> save;
    // Save points at this save before the base SetUp runs, so that the game set up there uses it.
    // mkdtemp fills in the X characters in place, which is why the template is a writable array.
    void SetUp() override {
        char tmpl[] = "/tmp/zul_decision_save_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        save = std::make_unique<SaveData>(dir);
        Save = save.get();
        GameForgeTest::SetUp();
    }
    // Goes back in reverse: the base while the save still exists, then the save, then its
    // directory. The error_code overload reports a failed removal instead of throwing.
    void TearDown() override {
        GameForgeTest::TearDown();
        save.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Writes what is pending, so that the next mark is the one under test.
    void settle() {
        ASSERT_TRUE(save->flush()) << save->last_error();
        ASSERT_FALSE(save->is_urgent());
    }
    std::string dir;
};

TEST_F(GameDecisionSaveTest, ForgeEquipSellAndPaymentAreUrgentRoutineChangesAreNot) {
    test_record(*game).bolts = 5;
    open_factory();
    struct Case {
        const char* what;
        std::function<void()> act;
        bool urgent;
    };
    // The cases run in this order on one game: equip puts on the item that the forge case stored
    // here, so the forge must come first.
    std::optional<GearItem> forged;
    const std::vector<Case> cases = {
        {"forge", [&] { forged = game->forge_one(); }, true},
        {"equip", [&] { game->equip(*forged); }, true},
        {"sell", [&] { game->sell(item(0, 1, 5)); }, true},
        {"factory payment", [&] { ASSERT_TRUE(game->forge_pay()); }, true},
        {"daily crate", [&] { game->claim_crate(); }, true},
        {"battle speed", [&] { game->set_speed(2); }, false},
        {"coins from a fight", [&] { game->add("coins", 3); }, false},
    };
    for (const Case& c : cases) {
        // Without this the urgent mark of an earlier case would still stand, and a routine change
        // would look urgent.
        ASSERT_NO_FATAL_FAILURE(settle());
        c.act();
        EXPECT_TRUE(save->is_dirty()) << c.what;
        EXPECT_EQ(save->is_urgent(), c.urgent) << c.what;
    }
}

}  // namespace
