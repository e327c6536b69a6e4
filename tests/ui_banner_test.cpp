// Result banners as the player sees them: head, sub line, colour, reward row with its count-up,
// the tip after a loss, the hold that follows the speed and stands still while paused, the fade,
// and fast play that shows nothing.
#include "addons/vemo_core/fmt.h"
#include "tests/ui_fixture.h"
#include "tests/record_fixture.h"
#include "scripts/ui_colors.h"

using namespace zul;
using namespace zul::testdata;

namespace {

class UiBannerTest : public UiTest {
protected:
    bool done = false;

    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(start_ui());
        ui->show_hud();
        frames(1);
    }

    // Starts the banner as the run loop does and notes when the caller would go on.
    void run(Task<void> banner) {
        done = false;
        spawn([](Task<void> t, bool* flag) -> Task<void> {
            co_await std::move(t);
            *flag = true;
        }(std::move(banner), &done));
    }
    std::string text(const std::string& name) {
        Control* p = ui->banner_panel();
        auto* l = p ? dynamic_cast<Label*>(p->find(name)) : nullptr;
        return l ? l->text() : std::string("<none>");
    }
    // Frames until the banner has gone; the seconds it took.
    double seconds_until_done(int limit = 600) {
        int n = 0;
        while (!done && n < limit) {
            frames(1);
            ++n;
        }
        return n / 60.0;
    }
};

}  // namespace

TEST_F(UiBannerTest, EachResultShowsItsHeadSubLineAndReward) {
    const struct {
        const char* what;
        bool raid;
        bool won;
        Outcome result;
        RewardMap reward;  // stage: coins only
        std::string head;
        bool tip;
    } cases[] = {
        {"stage won", false, true, Outcome::WIN, {{"coins", 250}}, "VICTORY", false},
        {"stage won, no coins", false, true, Outcome::WIN, {{"coins", 0}}, "VICTORY", false},
        {"stage lost", false, false, Outcome::LOSE, {{"coins", 40}}, "DEFEAT", true},
        {"stage drawn", false, false, Outcome::DRAW, {}, "DRAW", true},
        {"raid first clear", true, true, Outcome::WIN, {{"gems", 30}, {"keys", 2}, {"exp", 500}}, "VICTORY", false},
        {"raid lost", true, false, Outcome::LOSE, {}, "DEFEAT", true},
        {"raid drawn", true, false, Outcome::DRAW, {}, "DEFEAT", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_record(*game).stage = 3;  // where a loss has put the player
        const int64_t coins = c.reward.empty() ? 0 : c.reward.front().second;
        if (c.raid)
            run(ui->raid_result(4, c.won, c.reward));
        else
            run(ui->stage_result(5, c.won, c.result, coins));
        frames(2);
        ASSERT_NE(ui->banner_panel(), nullptr);
        EXPECT_EQ(text("banner_head"), tr(c.head));
        const std::string sub = c.raid ? trf("FLOOR", 5)
                                : c.won ? trf("STAGE_CLEARED", DB->stage_label(5))
                                        : trf("FALL_BACK", DB->stage_label(3));
        EXPECT_EQ(text("banner_sub"), sub);
        auto* head = dynamic_cast<Label*>(ui->banner_panel()->find("banner_head"));
        const Color want = Color::from_hex(c.won ? ui_colors::GOLD : ui_colors::BAD);
        EXPECT_NEAR(head->color().g, want.g, 1e-5);
        EXPECT_EQ(text("banner_tip"), c.tip ? tr("TIP_FORGE") : std::string("<none>"));
        // A stage shows only the coins of a win; a raid shows the reward it is given.
        const bool has_reward = c.raid ? !c.reward.empty() : (c.won && coins > 0);
        Node* row = ui->banner_panel()->find("reward_row");
        EXPECT_EQ(row != nullptr, has_reward);
        if (has_reward) {
            // The first amount counts up from 0; the others stand at once.
            const std::string early = text("amount0");
            EXPECT_NE(early, "+" + Fmt::big(double(c.reward.front().second)));
            for (size_t i = 1; i < c.reward.size(); ++i)
                EXPECT_EQ(text("amount" + std::to_string(i)), Fmt::big(double(c.reward[i].second)));
            frames(40);  // past the 0.6 s count
            EXPECT_EQ(text("amount0"), "+" + Fmt::big(double(c.reward.front().second)));
        }
        // The banner is shown to the player (also in the interface tree of a screenshot).
        EXPECT_TRUE(ui_shows(*canvas, tr(c.head)));
        seconds_until_done();
        EXPECT_TRUE(done);
        frames(1);
        EXPECT_EQ(ui->banner_panel(), nullptr);
        EXPECT_FALSE(ui_shows(*canvas, tr(c.head)));
    }
}

// A loss moves the player one stage back, except at the first stage, which is played again: the
// banner says so instead of "falling back" to the stage just lost.
TEST_F(UiBannerTest, DefeatSaysWhereThePlayerStandsNow) {
    const struct {
        int64_t played, now;
        Outcome result;
        std::string sub;
    } cases[] = {
        {0, 0, Outcome::LOSE, trf("STAY_AT_STAGE", DB->stage_label(0))},
        {0, 0, Outcome::DRAW, trf("STAY_AT_STAGE", DB->stage_label(0))},
        {1, 0, Outcome::LOSE, trf("FALL_BACK", DB->stage_label(0))},
        {7, 6, Outcome::DRAW, trf("FALL_BACK", DB->stage_label(6))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.played) + " " + outcome_key(c.result));
        test_record(*game).stage = c.now;
        run(ui->stage_result(c.played, false, c.result, 0));
        frames(2);
        EXPECT_EQ(text("banner_sub"), c.sub);
        seconds_until_done();
        frames(1);
    }
    EXPECT_NE(trf("STAY_AT_STAGE", "1-1"), trf("FALL_BACK", "1-1"));
}

TEST_F(UiBannerTest, HoldFollowsTheSpeedAndStandsStillWhilePaused) {
    const struct {
        int64_t speed;
        double hold;
    } cases[] = {{1, 1.5}, {2, 1.0}, {3, 2.0 / 3.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        main->set_speed(c.speed);  // as the speed button does: the game, the arena and the interface
        run(ui->stage_result(1, true, Outcome::WIN, 10));
        const double took = seconds_until_done();
        EXPECT_NEAR(took, c.hold + ZulUI::BANNER_FADE_SEC, 3.0 / 60.0);
    }
    // Paused for a second in the middle of the hold: the banner lasts a second longer.
    main->set_speed(1);
    run(ui->stage_result(1, false, Outcome::LOSE, 0));
    frames(30);
    tree->paused = true;
    frames(60);
    EXPECT_FALSE(done);
    EXPECT_NE(ui->banner_panel(), nullptr);
    tree->paused = false;
    const double rest = seconds_until_done();
    EXPECT_NEAR(0.5 + rest, 1.5 + ZulUI::BANNER_FADE_SEC, 3.0 / 60.0);
}

TEST_F(UiBannerTest, BannerOutlivesAChangeOfScreenAndFastPlayShowsNone) {
    run(ui->stage_result(2, true, Outcome::WIN, 5));
    frames(5);
    ui->show_menu();
    frames(1);
    EXPECT_NE(ui->banner_panel(), nullptr);
    EXPECT_TRUE(ui_shows(*canvas, tr("VICTORY")));
    seconds_until_done();
    EXPECT_TRUE(done);

    main->fast = true;
    const int64_t shown = ui->banners_shown();
    run(ui->stage_result(2, false, Outcome::DRAW, 0));
    EXPECT_TRUE(done);  // at once
    run(ui->raid_result(0, true, {{"gems", 5}}));
    EXPECT_TRUE(done);
    EXPECT_EQ(ui->banners_shown(), shown);
    EXPECT_EQ(ui->banner_panel(), nullptr);
}
