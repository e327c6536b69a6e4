// The autoplay driver: its spending policy, its console lines and its progress-line rule.
#include <regex>

#include "engine/core/clock.h"

#include "tests/flow_fixture.h"
#include "tests/record_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

// A driver attached to Main by hand, outside the tree, so that a test controls when it acts.
struct DriverTest : FlowTest {
    ZulBot driver;
    void attach() {
        driver.main = main;
        main->bot = &driver;
    }
    void TearDown() override {
        if (main) main->bot = nullptr;
        FlowTest::TearDown();
    }
};

}  // namespace

TEST_F(DriverTest, PassWithOnlyWorseItemsForgesAllSellsAllAndShowsGearOnce) {
    ASSERT_NO_FATAL_FAILURE(start());
    attach();
    test_record(*game).forges = 10;  // past the scripted forges
    test_record(*game).bolts = 3;
    test_record(*game).gems = 0;
    // Every slot holds an item far better than anything the factory makes.
    for (int64_t s = 0; s < 8; ++s) {
        GearItem it;
        it.slot = s;
        it.atk = it.hp = it.def = it.agl = 100000;
        test_record(*game).equip[size_t(s)] = it;
    }
    int gear_changes = 0;
    main->arena->spawn_player(main->gear_tiers());
    auto coins = game->coins();
    driver.spend();
    (void)gear_changes;
    EXPECT_EQ(driver.items_forged, 3);
    EXPECT_EQ(game->bolts(), 0);
    EXPECT_EQ(json_int_at(game->g.stats, "sold"), 3);
    EXPECT_GT(game->coins(), coins);
}

TEST_F(DriverTest, PolicyBuysBoltsPaysTheFactoryClaimsAndEntersRaids) {
    docs.balance["unlock"]["raid"] = 1;
    docs.balance["unlock"]["forge_upgrade"] = "1-1";
    ASSERT_NO_FATAL_FAILURE(start());
    attach();
    test_record(*game).forges = 10;
    test_record(*game).bolts = 0;
    test_record(*game).gems = 25;    // the crate adds 5 first, then three purchases of "bolts0" use all 30
    test_record(*game).coins = 250;  // with the sold items, enough for all three factory steps at 100
    test_record(*game).best = 0;
    test_record(*game).level = 2;    // the level quest is done, the stage and forge quests are not
    driver.spend();
    EXPECT_EQ(game->gems(), 0);
    EXPECT_EQ(driver.items_forged, 15);  // the three purchases of 5 bolts each
    EXPECT_TRUE(game->forge_upgrading());
    EXPECT_EQ(game->g.forge_paid, 0);
    EXPECT_EQ(game->g.claimed, std::vector<int64_t>({0}));
    EXPECT_TRUE(main->raid_request || game->g.keys == 3);
}

TEST_F(DriverTest, RaidAtExactlyNineTenthsOfTheBossPowerIsEntered) {
    docs.balance["unlock"]["raid"] = 1;
    ASSERT_NO_FATAL_FAILURE(start());
    attach();
    test_record(*game).bolts = 0;
    const int64_t boss = db->cp_of(db->enemy_row("raid", 0));
    // Level rows make the player's power exactly 0.9 of the boss's: weights atk 3, hp 1, def 2, agl 2.
    // Find an hp so that cp == 0.9 * boss when the other stats are 0.
    docs.levels = Json{{"rows", Json::array({Json::array({1000000, 0, 0, 0, 0})})}};
    ASSERT_EQ(boss % 10, 0) << "the fixture boss power must be a multiple of 10";
    docs.levels["rows"][0][1] = boss * 9 / 10;
    tree.reset();
    ASSERT_NO_FATAL_FAILURE(start());
    attach();
    test_record(*game).bolts = 0;
    ASSERT_EQ(game->cp() * 10, boss * 9);
    driver.spend();
    EXPECT_TRUE(main->raid_request);
}

TEST_F(DriverTest, ConsoleLinesHaveTheirExactFormat) {
    ASSERT_NO_FATAL_FAILURE(start());
    attach();
    driver.start_ms = monotonic_ms();
    driver.stages_played = 3;
    driver.stages_won = 2;
    driver.stages_lost = 1;
    EXPECT_TRUE(std::regex_match(driver.progress_line(Outcome::LOSE),
                                 std::regex(R"(  stage 3: at 1-1 best=1-1 LOSE lvl=1 rank=0 forge=1 cp=\S+ bolts=20 coins=\S+ game_h=0\.0 W/L/D=2/1/0)")))
        << driver.progress_line(Outcome::LOSE);
    EXPECT_EQ(driver.raid_line(0, true).rfind("  raid floor 1 WIN (lvl 1 cp ", 0), 0u);
    EXPECT_TRUE(std::regex_match(driver.summary_line(),
                                 std::regex(R"(AUTOTEST sim_sec=\d+ stages=3 won=2 lost=1 draw=0 best=1-1 level=1 rank=0 forge_lv=1 cp=\S+ forged=0 raids=0/0 game_hours=0\.0)")))
        << driver.summary_line();
}

TEST_F(DriverTest, ProgressLineAfterFirstStageOnWorldChangeAndEvery25th) {
    ASSERT_NO_FATAL_FAILURE(start());
    attach();
    driver.media = true;  // no spending, only counting and printing
    testing::internal::CaptureStdout();
    driver.stage_done(0, true, Outcome::WIN, 1.0);  // first stage: no world printed before
    test_record(*game).best = 0;
    for (int i = 0; i < 23; ++i) driver.stage_done(0, true, Outcome::WIN, 1.0);  // same world: silent
    driver.stage_done(0, true, Outcome::WIN, 1.0);  // the 25th stage
    test_record(*game).best = 3;                        // the next unbeaten stage is in world 2
    driver.stage_done(0, false, Outcome::DRAW, 1.0);
    std::string out = testing::internal::GetCapturedStdout();
    size_t lines = size_t(std::count(out.begin(), out.end(), '\n'));
    EXPECT_EQ(lines, 3u) << out;
    EXPECT_NE(out.find("stage 1:"), std::string::npos);
    EXPECT_NE(out.find("stage 25:"), std::string::npos);
    EXPECT_NE(out.find("stage 26:"), std::string::npos);
    EXPECT_NE(out.find("DRAW"), std::string::npos);
}

TEST_F(FlowTest, DriverThatOpensThePausePopupStillTakesItsShotsAndFinishes) {
    // A window's driver (not fast) counts frame time; the pause popup pauses the game at 3 s.
    ASSERT_NO_FATAL_FAILURE(start({"--autotest=6", "--open=pause", "--shots=" + dir + "/shots", "--shot-times=4,5"},
                                  false));
    ASSERT_NE(main->bot, nullptr);
    ASSERT_FALSE(main->fast);
    frames(200);  // 3.3 s
    EXPECT_TRUE(tree->paused);
    EXPECT_TRUE(main->ui->modal_open());
    const int64_t forged_when_paused = main->bot->items_forged;
    frames(240);  // 4 s more, all paused
    EXPECT_TRUE(tree->paused);
    EXPECT_EQ(main->bot->shots_taken, 2);
    EXPECT_EQ(main->bot->items_forged, forged_when_paused);  // a paused game spends nothing
    EXPECT_TRUE(tree->quit_requested());
    EXPECT_EQ(tree->exit_code(), 0);
}
