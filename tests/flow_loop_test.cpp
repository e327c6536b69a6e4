// The run loop in fast mode and in timed play: waves, health carried between waves, recording of
// stages and raids, refusals, speed, automatic forging and leaving play mid-fight.
#include "tests/flow_fixture.h"
#include "tests/record_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

// Player level rows: exp to next, hp, atk, def, agl.
Json one_level(int64_t hp, int64_t atk, int64_t def, int64_t agl) {
    return Json{{"rows", Json::array({Json::array({1000000, hp, atk, def, agl})})}};
}

}  // namespace

TEST_F(FlowTest, WaveEnemiesComeInPairOrderWithIdsAndOnlyTheLastIsBoss) {
    // Rows 3 and 5 have different health so the arena's health entries show which is which.
    docs.enemies["campaign"] = Json::array({enemy(1, 0, 0, 1), enemy(1, 0, 0, 1), enemy(1, 0, 0, 1),
                                            enemy(11, 0, 0, 1), enemy(1, 0, 0, 1), enemy(13, 0, 0, 1)});
    docs.levels = one_level(100, 1000, 0, 50);
    Json two_waves = Json::array({wave(Json::array({Json::array({0, 1})}), 5, 1),
                                  wave(Json::array({Json::array({3, 2}), Json::array({5, 1})}), 5, 1)});
    Json one_wave = Json::array({wave(Json::array({Json::array({3, 2}), Json::array({5, 1})}), 5, 1)});
    set_stages({two_waves, one_wave, one_wave});
    ASSERT_NO_FATAL_FAILURE(start());
    play_fast();  // the first stage runs at once

    Arena* arena = main->arena;
    ASSERT_EQ(arena->foes.size(), 3u);
    EXPECT_EQ(arena->hp_of(1)->second, 11);
    EXPECT_EQ(arena->hp_of(2)->second, 11);
    EXPECT_EQ(arena->hp_of(3)->second, 13);
    EXPECT_FALSE(arena->unit_model(1)->boss);
    EXPECT_FALSE(arena->unit_model(2)->boss);
    EXPECT_TRUE(arena->unit_model(3)->boss);
    EXPECT_EQ(game->stage(), 1);

    frames(1);  // stage 2: a single wave has no boss
    ASSERT_EQ(arena->foes.size(), 3u);
    EXPECT_FALSE(arena->unit_model(3)->boss);
    EXPECT_EQ(game->best(), 1);
}

TEST_F(FlowTest, HealthCarriesOverAndCoinsOfWonWavesStayAfterALoss) {
    // Each enemy dies to one shot but fires 4 damage first (it is faster): 10 -> 6 -> 2 -> dead.
    docs.enemies["campaign"] = Json::array({enemy(1, 4, 0, 100)});
    docs.levels = one_level(10, 100, 0, 1);
    Json w = wave(Json::array({Json::array({0, 1})}), 5, 7);
    set_stages({Json::array({w}), Json::array({w, w, w})});
    docs.balance["start"]["coins"] = 0;
    ASSERT_NO_FATAL_FAILURE(start());
    test_record(*game).stage = 1;  // the second stage, so that a loss moves back to the first
    play_fast();

    EXPECT_EQ(game->coins(), 14);  // two waves won
    EXPECT_EQ(game->stage(), 0);
    EXPECT_EQ(json_int_at(game->g.stats, "losses"), 1);
    EXPECT_EQ(json_int_at(game->g.stats, "kills"), 2);
    auto evs = events();
    ASSERT_EQ(evs.size(), 1u);
    EXPECT_EQ(evs[0]["stage"], "1-2");
    EXPECT_EQ(evs[0]["win"], false);
    EXPECT_EQ(evs[0]["rounds"], 3);
    EXPECT_TRUE(main->player_dirty());
}

TEST_F(FlowTest, DrawIsRecordedAsALoss) {
    docs.enemies["campaign"] = Json::array({enemy(1000, 0, 1000, 1)});
    docs.levels = one_level(100, 1, 0, 50);
    Json w = wave(Json::array({Json::array({0, 1})}), 2, 5);
    set_stages({Json::array({w}), Json::array({w})});
    ASSERT_NO_FATAL_FAILURE(start());
    test_record(*game).stage = 1;
    play_fast();
    EXPECT_EQ(game->stage(), 0);
    EXPECT_EQ(json_int_at(game->g.stats, "losses"), 1);
    EXPECT_EQ(game->best(), -1);
}

TEST_F(FlowTest, SimulatedSecondsFollowRoundsAndEnemies) {
    // Two enemies of 20 health, the player deals 10 a shot: four shots, one per round... the
    // player attacks once a round, so 4 rounds; 1.3 + 4 * 3 * 0.55 = 7.9 s, plus the driver's 2 s.
    docs.enemies["campaign"] = Json::array({enemy(20, 0, 0, 1)});
    docs.levels = one_level(100, 10, 0, 50);
    set_stages({Json::array({wave(Json::array({Json::array({0, 2})}), 10, 1)})});
    ASSERT_NO_FATAL_FAILURE(start());
    ZulBot observer;  // a driver outside the tree: it only counts
    observer.main = main;
    observer.media = true;  // media mode spends nothing
    main->bot = &observer;
    main->fast = true;
    main->arena->fast = true;
    // Media mode alone is not fast; sim_clock runs in fast mode only, which fast=true gives.
    main->start_play();
    main->bot = nullptr;
    EXPECT_NEAR(observer.sim_clock, 1.3 + 4 * 3 * 0.55 + 2.0, 1e-9);
    EXPECT_EQ(observer.stages_played, 1);
    EXPECT_EQ(observer.stages_won, 1);
}

TEST_F(FlowTest, RaidRequestedDuringAStageIsFoughtAfterIt) {
    docs.levels = one_level(1000, 1000, 0, 50);
    docs.balance["unlock"]["raid"] = 1;
    ASSERT_NO_FATAL_FAILURE(start());
    main->arena->fast = false;  // timed play: the stage waits in its drive-in
    main->start_play();
    frames(3);
    ASSERT_TRUE(main->enter_raid());
    EXPECT_EQ(game->g.keys, 2);
    EXPECT_TRUE(main->raid_request);
    EXPECT_EQ(game->raid_best(), 0);
    // Let the stage finish (drive-in, replay, banner, drive forward), then the raid floor.
    int64_t gems_before = game->gems();
    for (int i = 0; i < 60 * 20 && game->raid_best() == 0; ++i) frames(1);
    EXPECT_EQ(game->best(), 0);  // the stage was recorded first
    EXPECT_EQ(game->raid_best(), 1);
    EXPECT_EQ(game->gems(), gems_before + 5);  // the floor's first-clear reward
    EXPECT_EQ(json_int_at(game->g.stats, "wins"), 1);  // a raid counts no win of its own
}

TEST_F(FlowTest, LostRaidCostsOnlyTheKey) {
    docs.levels = one_level(10, 1, 0, 1);
    docs.balance["unlock"]["raid"] = 1;
    ASSERT_NO_FATAL_FAILURE(start());
    main->fast = true;
    main->arena->fast = true;
    ASSERT_TRUE(main->enter_raid());
    PlayerState before = game->g;
    main->start_play();  // the loop takes the raid first
    EXPECT_EQ(game->raid_best(), 0);
    EXPECT_EQ(game->g.keys, before.keys);
    EXPECT_EQ(game->gems(), before.gems);
    EXPECT_TRUE(main->player_dirty() || game->stage() != before.stage);
}

TEST_F(FlowTest, RaidEntryAndSweepRefusals) {
    docs.balance["unlock"]["raid"] = 1;
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        const char* name;
        int64_t level, raid_best, keys;
        bool enter_ok;
        bool sweep_ok;
    };
    const Case cases[] = {
        {"locked", 0, 1, 3, false, true},       // sweeping does not test the unlock
        {"all floors cleared", 1, 1, 3, false, true},
        {"no key", 1, 0, 0, false, false},
        {"nothing cleared yet", 1, 0, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test_record(*game).level = c.level;
        test_record(*game).raid_best = c.raid_best;
        test_record(*game).keys = c.keys;
        main->raid_request = false;
        EXPECT_EQ(main->enter_raid(), c.enter_ok);
        EXPECT_EQ(game->g.keys, c.keys - (c.enter_ok ? 1 : 0));
        test_record(*game).keys = c.keys;
        int64_t coins = game->coins();
        RewardMap r = main->sweep_raid();
        EXPECT_EQ(!r.empty(), c.sweep_ok);
        EXPECT_EQ(game->g.keys, c.keys - (c.sweep_ok ? 1 : 0));
        EXPECT_EQ(game->coins(), coins + (c.sweep_ok ? 10 : 0));
    }
}

TEST_F(FlowTest, StoredSpeedZeroRunsAtMultiplierOne) {
    ASSERT_NO_FATAL_FAILURE(start());
    test_record(*game).speed = 0;
    frames(1);
    EXPECT_DOUBLE_EQ(main->arena->speed_mult, 1.0);
    main->set_speed(3);
    EXPECT_TRUE(save->is_dirty());
    frames(1);
    EXPECT_DOUBLE_EQ(main->arena->speed_mult, 3.0);
}

TEST_F(FlowTest, AutomaticForgingUsesHammersThenSwitchesItselfOff) {
    ASSERT_NO_FATAL_FAILURE(start());
    test_record(*game).forge_lv = 3;  // auto forging unlocks at 3, and 2 hammers from 3
    test_record(*game).forges = 10;   // past the scripted forges
    test_record(*game).bolts = 3;
    test_record(*game).auto_forge = true;
    main->state = Main::State::PLAY;  // play without the loop: only the per-frame work runs
    ASSERT_EQ(game->hammers(), 2);

    frames(1);  // the first tick comes at once
    EXPECT_EQ(game->g.forges, 12);
    EXPECT_EQ(game->bolts(), 1);
    frames(int(0.6 * 60));
    EXPECT_EQ(game->g.forges, 12);
    frames(int(0.15 * 60));  // 0.7 s after the first tick
    EXPECT_EQ(game->g.forges, 13);
    EXPECT_EQ(game->bolts(), 0);
    EXPECT_TRUE(game->g.auto_forge);
    frames(int(0.75 * 60));  // next tick: no bolt left
    EXPECT_FALSE(game->g.auto_forge);
}

TEST_F(FlowTest, AutomaticForgingWaitsInMenuPopupPauseAndUnderTheDriver) {
    ASSERT_NO_FATAL_FAILURE(start());
    test_record(*game).forge_lv = 3;
    test_record(*game).forges = 10;
    test_record(*game).bolts = 50;
    test_record(*game).auto_forge = true;
    struct Case {
        const char* name;
        std::function<void()> arrange, undo;
    };
    ZulBot driver;
    const Case cases[] = {
        {"menu", [&] { main->state = Main::State::MENU; }, [] {}},
        {"popup", [&] { main->state = Main::State::PLAY; main->ui->show_factory(); }, [&] { main->ui->close_modal(); }},
        {"paused", [&] { main->state = Main::State::PLAY; tree->paused = true; }, [&] { tree->paused = false; }},
        {"driver", [&] { main->state = Main::State::PLAY; main->bot = &driver; }, [&] { main->bot = nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        frames(60);
        EXPECT_EQ(game->g.forges, 10);
        c.undo();
    }
}

TEST_F(FlowTest, LeavingForTheMenuDuringAReplayRecordsNothing) {
    docs.levels = one_level(1000, 1, 0, 50);
    docs.enemies["campaign"] = Json::array({enemy(100, 1, 0, 1)});
    ASSERT_NO_FATAL_FAILURE(start());
    main->start_play();  // timed play
    frames(60 * 2);      // past the drive-in, into the replay
    PlayerState before = game->g;
    main->to_menu();
    frames(60 * 30);
    EXPECT_EQ(game->stage(), before.stage);
    EXPECT_EQ(json_int_at(game->g.stats, "wins"), 0);
    EXPECT_EQ(json_int_at(game->g.stats, "losses"), 0);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(tree->scheduler().root_count(), 0u);  // the old loop has ended
}

TEST_F(FlowTest, TimedPlayHonoursDriveInReplayAndBannerWaits) {
    // One wave, one enemy that dies to the first shot: drive-in 1.15 s, round 0.12 s, one shot
    // 0.54 s, closing 0.35 s, then the banner (1.5 s hold + 0.25 s fade) and the 1 s drive.
    docs.levels = one_level(1000, 1000, 0, 50);
    ASSERT_NO_FATAL_FAILURE(start());
    main->start_play();
    const double before_record = 1.15 + 0.12 + 0.54 + 0.35;
    int frame = 0;
    while (game->best() < 0 && frame < 600) {
        frames(1);
        ++frame;
    }
    EXPECT_NEAR(frame / 60.0, before_record, 0.1);
    EXPECT_EQ(main->ui->banners_shown(), 1);
    const int recorded = frame;
    while (game->stage() == 1 && game->best() < 1 && frame < 1200) {
        frames(1);
        ++frame;
    }
    EXPECT_NEAR((frame - recorded) / 60.0, 1.5 + 0.25 + 1.0 + before_record, 0.15);
}

TEST_F(FlowTest, FastPlayWritesAboutOneRunEventASecondWithTheSkippedCount) {
    docs.enemies["campaign"] = Json::array({enemy(1, 0, 0, 1)});
    docs.levels = one_level(100, 1000, 0, 50);
    Json w = Json::array({wave(Json::array({Json::array({0, 1})}), 5, 1)});
    set_stages({w, w, w, w, w, w, w, w, w, w, w, w});
    ASSERT_NO_FATAL_FAILURE(start());
    if (stats->every_event_asked()) GTEST_SKIP() << "ZUL_EVENTS_FILE is set in this environment";
    play_fast();
    frames(5);  // six stages in well under a second
    auto evs = events();
    ASSERT_EQ(evs.size(), 1u) << "only the first stage's event";
    EXPECT_EQ(evs[0]["stage"], "1-1");
    EXPECT_FALSE(evs[0].contains("skipped"));

    main->run_log.logged_ms -= Main::FAST_RUN_LOG_MS;  // as if a second had passed
    frames(1);
    evs = events();
    ASSERT_EQ(evs.size(), 2u);
    EXPECT_EQ(evs[1]["ev"], "run");
    EXPECT_EQ(evs[1]["skipped"], 5) << "stages 2 to 6 were left out";
    EXPECT_EQ(evs[1]["stage"], DB->stage_label(game->stage() - 1));
}

TEST_F(FlowTest, FastPlayWritesEveryRunEventWhenAFileIsNamed) {
    docs.enemies["campaign"] = Json::array({enemy(1, 0, 0, 1)});
    docs.levels = one_level(100, 1000, 0, 50);
    Json w = Json::array({wave(Json::array({Json::array({0, 1})}), 5, 1)});
    set_stages({w, w, w, w, w, w, w, w});
    const std::string named = dir + "/all_events.jsonl";
    const char* before = std::getenv("ZUL_EVENTS_FILE");
    const std::string saved = before ? before : "";
    setenv("ZUL_EVENTS_FILE", named.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(start());
    if (saved.empty())
        unsetenv("ZUL_EVENTS_FILE");
    else
        setenv("ZUL_EVENTS_FILE", saved.c_str(), 1);
    ASSERT_TRUE(stats->every_event_asked());
    play_fast();
    frames(5);
    stats->flush();
    std::ifstream in(named);
    std::vector<std::string> labels;
    std::string line;
    while (std::getline(in, line)) {
        Json j;
        ASSERT_TRUE(json_parse(line, j)) << line;
        EXPECT_FALSE(j.contains("skipped"));
        labels.push_back(json_text_at(j, "stage"));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"1-1", "1-2", "1-3", "1-4", "1-5", "1-6"}));
}
