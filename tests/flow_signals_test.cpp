// What the run loop tells its listeners: a won wave's pay and a stage's end, once each, with what
// the player got and where the player stands, in fast and in timed play.
#include <functional>
#include <string>
#include <utility>

#include "tests/flow_fixture.h"
#include "tests/record_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

// Player level rows: exp to next, hp, atk, def, agl.
Json one_level(int64_t hp, int64_t atk, int64_t def, int64_t agl) {
    return Json{{"rows", Json::array({Json::array({1000000, hp, atk, def, agl})})}};
}

struct Heard {
    std::vector<std::pair<int64_t, int64_t>> paid;  // wave index, coins
    std::vector<StageEnded> ended;
    int64_t coins_when_paid = -1;  // the player's coins as the last wave's pay was told
    int64_t waves_begun = 0;
};

class FlowSignalsTest : public FlowTest {
protected:
    Heard heard;

    // Enemy 0 fires 4 first and dies to one shot (health 10 -> 6 -> 2 -> dead); enemy 1 can be
    // neither hurt nor kill in two rounds. Stage 0: two waves won; stage 1: lost on its third
    // wave; stage 2: a draw.
    void start_listening() {
        docs.enemies["campaign"] = Json::array({enemy(1, 4, 0, 100), enemy(1000, 0, 1000, 1)});
        docs.levels = one_level(10, 100, 0, 1);
        auto weak = [](int64_t coins) { return wave(Json::array({Json::array({0, 1})}), 5, coins); };
        set_stages({Json::array({weak(3), weak(5)}), Json::array({weak(7), weak(7), weak(7)}),
                    Json::array({wave(Json::array({Json::array({1, 1})}), 2, 9)})});
        docs.balance["start"]["coins"] = 0;
        ASSERT_NO_FATAL_FAILURE(start());
        main->wave_paid.connect([this](const WavePaid& p) {
            heard.paid.emplace_back(p.wave, p.coins);
            heard.coins_when_paid = game->coins();
        });
        main->stage_ended.connect([this](const StageEnded& e) { heard.ended.push_back(e); });
        main->wave_began.connect([this](int64_t, int64_t, const std::vector<Unit>&) { ++heard.waves_begun; });
    }
};

}  // namespace

TEST_F(FlowSignalsTest, EachWavePaidAndEachStageEndIsToldOnceWithWhatItBrought) {
    ASSERT_NO_FATAL_FAILURE(start_listening());
    const struct {
        const char* what;
        int64_t stage;
        std::vector<std::pair<int64_t, int64_t>> paid;
        Outcome result;
        int64_t coins;
        int64_t now_at;
    } cases[] = {
        {"both waves won", 0, {{0, 3}, {1, 5}}, Outcome::WIN, 8, 1},
        {"lost on the third wave", 1, {{0, 7}, {1, 7}}, Outcome::LOSE, 14, 0},
        {"a draw pays nothing", 2, {}, Outcome::DRAW, 0, 1},
    };
    main->fast = true;
    main->arena->fast = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main->to_menu();
        test_record(*game).stage = c.stage;
        test_record(*game).coins = 0;
        heard = Heard{};
        main->start_play();  // fast play runs the first stage at once

        EXPECT_EQ(heard.paid, c.paid);
        // A wave's pay is told once the coins are the player's.
        if (!c.paid.empty()) EXPECT_EQ(heard.coins_when_paid, c.coins);
        ASSERT_EQ(heard.ended.size(), 1u);
        const StageEnded& e = heard.ended[0];
        EXPECT_EQ(e.stage, c.stage);
        EXPECT_EQ(e.result, c.result);
        EXPECT_EQ(e.won(), c.result == Outcome::WIN);
        EXPECT_EQ(e.coins, c.coins);
        EXPECT_EQ(e.now_at, c.now_at);
        EXPECT_EQ(e.now_at, game->stage());  // told after the stage was recorded
        EXPECT_EQ(game->coins(), c.coins);
        EXPECT_EQ(main->ui->banners_shown(), 0);  // fast play shows no banner
    }
}

TEST_F(FlowSignalsTest, TimedPlayTellsTheSameAndTheLoopWaitsForTheBannerItStarts) {
    ASSERT_NO_FATAL_FAILURE(start_listening());
    main->start_play();
    int frame = 0;
    while (heard.ended.empty() && frame < 900) {
        frames(1);
        ++frame;
    }
    ASSERT_EQ(heard.ended.size(), 1u);
    EXPECT_EQ(heard.paid, (std::vector<std::pair<int64_t, int64_t>>{{0, 3}, {1, 5}}));
    EXPECT_EQ(heard.ended[0].result, Outcome::WIN);
    EXPECT_EQ(heard.ended[0].coins, 8);
    EXPECT_EQ(heard.ended[0].now_at, 1);
    EXPECT_EQ(main->ui->banners_shown(), 1);
    ASSERT_NE(main->ui->banner_panel(), nullptr);

    // The next stage's first wave begins only after the banner has gone (1.5 s hold and the fade).
    const int64_t begun = heard.waves_begun;
    const int recorded = frame;
    while (heard.waves_begun == begun && frame < 900) {
        frames(1);
        ++frame;
    }
    EXPECT_EQ(heard.waves_begun, begun + 1);
    EXPECT_EQ(heard.ended.size(), 1u);
    EXPECT_GE((frame - recorded) / 60.0, 1.5 + ZulUI::BANNER_FADE_SEC - 2.0 / 60.0);
    EXPECT_EQ(main->ui->banners_shown(), 1);
}

TEST_F(FlowTest, ANewLevelAndANewFactoryLevelAreEachCheeredOnceByTheInterface) {
    ASSERT_NO_FATAL_FAILURE(start());
    const struct {
        const char* what;
        std::function<void()> act;
        std::string toast;
    } cases[] = {
        {"a level", [this] { game->add_exp(DB->exp_to_next(game->level())); }, trf("LEVEL_UP", 2)},
        {"a factory level",
         [this] {
             test_record(*game).forge_end = 1.0;  // an upgrade that is due
             game->forge_tick();
         },
         trf("FACTORY_UP", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> before = main->ui->toasts();
        c.act();
        std::vector<std::string> after = main->ui->toasts();
        ASSERT_EQ(after.size(), before.size() + 1);
        EXPECT_EQ(after.back(), c.toast);
    }
}
