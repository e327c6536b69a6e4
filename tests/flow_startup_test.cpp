// Start-up and the command line: precedence of the developer modes, the fast-mode rule, the
// driver's options, and the income popup rule on entering play.
#include "tests/flow_fixture.h"
#include "tests/record_fixture.h"

using namespace zul;
using namespace zul::testdata;

TEST_F(FlowTest, NoArgumentsShowTheMenu) {
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(main->state, Main::State::MENU);
    EXPECT_EQ(main->ui->screen(), "menu");
    EXPECT_EQ(main->bot, nullptr);
    EXPECT_TRUE(main->arena->portrait_cam);
    EXPECT_NE(main->arena->player.get(), nullptr);
}

TEST_F(FlowTest, CommandLineModes) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        bool headless;
        bool quits;      // the self-check quit at once
        bool driver;     // the autoplay driver runs
        bool fast;
    };
    const std::vector<Case> cases = {
        {"simtest wins over autotest", {"--autotest=5", "--simtest"}, true, true, false, false},
        {"autotest before menushot", {"--autotest=5", "--menushot=/tmp/x.png"}, true, false, true, true},
        {"menushot before autotest", {"--menushot=/tmp/x.png", "--autotest=5"}, true, false, false, false},
        {"headless autotest is fast", {"--autotest"}, true, false, true, true},
        {"media turns fast mode off", {"--autotest", "--media"}, true, false, true, false},
        {"shots turn fast mode off", {"--autotest", "--shots=/tmp/zul_shots"}, true, false, true, false},
        {"a window is never fast", {"--autotest"}, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.reset();
        ASSERT_NO_FATAL_FAILURE(start(c.args, c.headless));
        EXPECT_EQ(tree->quit_requested(), c.quits);
        if (c.quits) {
            EXPECT_EQ(tree->exit_code(), 0);
        }
        EXPECT_EQ(main->bot != nullptr, c.driver);
        EXPECT_EQ(main->fast, c.fast);
        EXPECT_EQ(main->arena->fast, c.fast);
    }
}

TEST_F(FlowTest, DriverOptionsAreReadInOrderLaterWins) {
    ASSERT_NO_FATAL_FAILURE(start({"--autotest=12.5=9", "--shot-times=30,10", "--shot-ext=png", "--shot-prefix=a",
                                   "--shot-prefix=b", "--open=factory", "--nohud"}));
    ASSERT_NE(main->bot, nullptr);
    EXPECT_DOUBLE_EQ(main->bot->limit_sec, 12.5);
    EXPECT_EQ(main->bot->shot_times, (std::vector<double>{30.0, 10.0}));
    EXPECT_EQ(main->bot->shot_ext, "png");
    EXPECT_EQ(main->bot->shot_prefix, "b");
    EXPECT_EQ(main->bot->open_ui, "factory");
    EXPECT_TRUE(main->ui->hide_all);
    EXPECT_TRUE(main->arena->centered);
}

// The driver starts play as it enters the tree; it must see that very first stage, and in media
// mode (an hour of income waiting) no income popup may open under it.
TEST_F(FlowTest, DriverSeesTheFirstStageAndNoIncomePopup) {
    ASSERT_NO_FATAL_FAILURE(start({"--autotest=5"}));
    ASSERT_NE(main->bot, nullptr);
    ASSERT_TRUE(main->fast);
    frames(3);
    // The record was wiped when the driver started: it counts every stage since, the first too.
    const int64_t recorded = json_int_at(game->g.stats, "wins") + json_int_at(game->g.stats, "losses");
    EXPECT_GE(recorded, 1);
    EXPECT_EQ(main->bot->stages_played, recorded);
    EXPECT_EQ(main->bot->stages_won + main->bot->stages_lost + main->bot->stages_drawn, recorded);

    tree.reset();
    ASSERT_NO_FATAL_FAILURE(start({"--autotest=5", "--media"}));
    ASSERT_NE(main->bot, nullptr);
    EXPECT_TRUE(game->passive_unlocked());
    EXPECT_GE(game->passive_seconds(), 3600.0 - 1.0);
    EXPECT_EQ(main->state, Main::State::PLAY);
    EXPECT_FALSE(main->ui->modal_open());
}

TEST_F(FlowTest, AutotestValueThatIsNotANumberCountsAsZero) {
    ASSERT_NO_FATAL_FAILURE(start({"--autotest=soon"}));
    ASSERT_NE(main->bot, nullptr);
    EXPECT_DOUBLE_EQ(main->bot->limit_sec, 0.0);
}

TEST_F(FlowTest, NohudWithoutAutotestChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(start({"--nohud"}));
    EXPECT_FALSE(main->ui->hide_all);
    EXPECT_FALSE(main->arena->centered);
}

TEST_F(FlowTest, CaptureSizeChoosesTheCamera) {
    ASSERT_NO_FATAL_FAILURE(start({"--capture-size=800x600"}));
    EXPECT_FALSE(main->arena->portrait_cam);
    tree.reset();
    ASSERT_NO_FATAL_FAILURE(start({"--capture-size=600x800"}));
    EXPECT_TRUE(main->arena->portrait_cam);
}

TEST_F(FlowTest, IncomePopupOpensOnEnteringPlayOnlyWithEnoughIncomeAndNoDriver) {
    ASSERT_NO_FATAL_FAILURE(start());
    test_record(*game).passive_t = clock - 599.0;  // the popup needs 600 s
    main->start_play();
    EXPECT_FALSE(main->ui->modal_open());
    main->to_menu();
    test_record(*game).passive_t = clock - 600.0;
    main->start_play();
    EXPECT_EQ(main->ui->modal_name(), "income");
}

// Past the data's minimum time away the popup still waits for income worth ten minutes at the
// rank's rate (5 coins a minute here: 50 coins); less only lights the HUD income button's dot.
TEST_F(FlowTest, IncomeLessThanTenMinutesWorthWaitsOnTheHudButtonWithItsDot) {
    ASSERT_NO_FATAL_FAILURE(start());
    const struct {
        double away;
        bool greets, dot;
    } cases[] = {{30.0, false, false}, {120.0, false, true}, {599.0, false, true}, {600.0, true, true}};
    for (const auto& c : cases) {
        main->to_menu();
        test_record(*game).level = 20;
        test_record(*game).passive_t = clock - c.away;
        main->start_play();
        frames(1);
        EXPECT_EQ(main->ui->modal_name() == "income", c.greets) << c.away;
        main->ui->close_modal();
        frames(1);
        EXPECT_EQ(main->ui->hud().income_dot->visible(), c.dot) << c.away;
    }
}

TEST_F(FlowTest, FactoryUpgradeThatRanOutCompletesOnTheFirstFrameWithAToast) {
    ASSERT_NO_FATAL_FAILURE(start());
    test_record(*game).forge_end = clock - 5.0;
    frames(1);
    EXPECT_EQ(game->forge_lv(), 2);
    ASSERT_FALSE(main->ui->toasts().empty());
    EXPECT_NE(main->ui->toasts().back().find('2'), std::string::npos);
}
