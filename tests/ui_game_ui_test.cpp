// The kit's widget factory and the simulated rewarded advertisement, headless: button colours
// and presses, the theme, the animations on the interface clock (also while paused), the
// count-up, the studio address and the sponsor card's countdown and single completion.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "addons/vemo_core/ads.h"
#include "addons/vemo_core/game_ui.h"
#include "engine/core/res.h"
#include "engine/core/scene_tree.h"

using namespace zul;

namespace {

// Builds a scene tree with one themed canvas, then creates controls through the GameUI factory and
// checks their looks, texts and sizes as simulated time passes. No real time is involved: run()
// feeds the tree fixed steps of 1/60 second, and animations advance only through those frames. The
// sponsor tests add a RewardedAds service on a hand-set clock, published through the global Ads,
// so the card's countdown runs on frames while cooldowns are read from that clock. The resource
// root and Ads are shared beyond a single test, so the tests that change them put them back.
struct GameUiTest : ::testing::Test {
    void SetUp() override {
        set_res_root(ZUL_SOURCE_DIR);
        canvas = tree.root()->make_child<UiCanvas>();
        canvas->set_theme(GameUI::make_theme(Color::from_hex("#ffb52e"), 34, "yellow"));
    }
    void run(double seconds) {
        // Adding 0.5 rounds to the nearest whole frame, so a product just under an integer does
        // not lose one: 0.5 seconds gives 30 frames.
        for (int i = 0; i < int(seconds * 60.0 + 0.5); ++i) tree.frame(1.0 / 60.0);
    }
    SceneTree tree;
    // Owned by the tree's root; valid only as long as tree is.
    UiCanvas* canvas = nullptr;
};

}  // namespace

TEST_F(GameUiTest, ButtonColoursGiveDistinctLooksAndPressCallsBack) {
    std::vector<Color> fills;
    int presses = 0;
    for (const char* c : {"green", "blue", "yellow", "red"}) {
        auto b = GameUI::button("PLAY", [&] { ++presses; }, 400, c);
        // Collected in the order of the list above, which the restyling check below relies on.
        fills.push_back(b->style(ButtonLook::NORMAL).bg);
        EXPECT_NE(b->style(ButtonLook::HOVER).bg, b->style(ButtonLook::NORMAL).bg) << c;
        EXPECT_GT(b->style(ButtonLook::NORMAL).radius[0], 0) << c;
        b->press();
        EXPECT_TRUE(GameUI::is_button_color(c));
    }
    EXPECT_EQ(presses, 4);
    for (size_t i = 0; i < fills.size(); ++i)
        for (size_t j = i + 1; j < fills.size(); ++j) EXPECT_NE(fills[i], fills[j]);
    // Restyling keeps the button and changes its look; an unknown name changes nothing.
    auto* b = canvas->add_child(GameUI::button("GO", nullptr, 0, "blue"));
    GameUI::apply_button_color(*b, "red");
    // Index 3 is "red", the last name in the loop's list; reordering that list would break this
    // check.
    EXPECT_EQ(b->style(ButtonLook::NORMAL).bg, fills[3]);
    GameUI::apply_button_color(*b, "purple");
    EXPECT_EQ(b->style(ButtonLook::NORMAL).bg, fills[3]);
    EXPECT_FALSE(GameUI::is_button_color("purple"));
    // Minimum width 0 keeps the natural width, more widens it.
    auto* natural = canvas->add_child(GameUI::button("GO", nullptr, 0, "green"));
    EXPECT_LT(natural->minimum_size().x, 300);
    EXPECT_FLOAT_EQ(canvas->add_child(GameUI::button("GO", nullptr, 500, "green"))->minimum_size().x, 500);
}

TEST_F(GameUiTest, ThemeCarriesFontSizeAndButtonTextLooks) {
    auto theme = GameUI::make_theme(Color::from_hex("#ffb52e"), 40, "blue");
    theme->button_font_disabled_color = Color(0.32f, 0.34f, 0.4f, 1);
    canvas->set_theme(theme);
    auto* l = canvas->add_child(GameUI::label("x"));
    // Size 0 means no size of its own, so the label takes the theme's 40.
    l->set_font_size(0);
    EXPECT_FLOAT_EQ(l->font_size(), 40);
    auto* b = canvas->make_child<Button>("x");
    EXPECT_EQ(b->font_color(ButtonLook::DISABLED), Color(0.32f, 0.34f, 0.4f, 1));
    // Dark text on the bright fills: no outline needed.
    EXPECT_EQ(theme->button_outline_size, 0);
    // The theme's floors lift small text and small buttons.
    theme->min_font = 33;
    theme->min_target = 122;
    // The floors were written straight into a theme already set on the canvas, so a new layout is
    // requested before sizes are read.
    Control::queue_layout();
    l->set_font_size(20);
    EXPECT_FLOAT_EQ(l->font_size(), 33);
    // With no caption and no requested width, it is the 122 floor that has to show in both
    // directions.
    auto* small = canvas->add_child(GameUI::button("", nullptr, 0, "red"));
    EXPECT_GE(small->minimum_size().x, 122);
    EXPECT_GE(small->minimum_size().y, 122);
    EXPECT_EQ(theme->progress_fill.bg, Color::from_hex("#ffb52e"));
    EXPECT_EQ(std::string(GameUI::FONT_PATH), "assets/fonts/InterVariable.ttf");
    EXPECT_TRUE(res_exists(GameUI::FONT_PATH));
}

TEST_F(GameUiTest, PopInAndPulseRunWhileTheGameIsPaused) {
    auto* panel = canvas->make_child<Panel>();
    panel->set_offsets(0, 0, 100, 100);
    // Paused before the first animation starts, so everything below runs in a paused tree.
    tree.paused = true;
    GameUI::pop_in(panel);
    // Checked before any frame: pop_in itself must put the panel into its small, transparent
    // starting state, or it would flash at full size.
    EXPECT_LT(panel->scale().x, 0.7f);
    EXPECT_LT(panel->opacity(), 0.01f);
    run(0.5);
    EXPECT_NEAR(panel->scale().x, 1.0f, 1e-4);
    EXPECT_NEAR(panel->opacity(), 1.0f, 1e-4);
    // The pulse keeps going and ends with its control.
    auto* b = canvas->add_child(GameUI::button("FORGE", nullptr, 0, "yellow"));
    GameUI::pulse(b);
    // The scale swings, so the peak over 180 frames (three seconds) is kept instead of whatever
    // the last frame happens to show.
    float biggest = 1.0f;
    for (int i = 0; i < 180; ++i) {
        tree.frame(1.0 / 60.0);
        biggest = std::max(biggest, b->scale().x);
    }
    EXPECT_GT(biggest, 1.04f);
    // Taken while the pulse still runs, so the drop after the button is freed shows that its tween
    // went with it.
    const size_t tweens = tree.tween_count();
    EXPECT_GE(tweens, 1u);
    b->queue_free();
    run(0.1);
    EXPECT_LT(tree.tween_count(), tweens);
}

TEST_F(GameUiTest, CountUpEndsExactlyOnTheTarget) {
    auto* l = canvas->add_child(GameUI::label("", 40));
    GameUI::count_up(l, 0, 12345, 1.0, "+");
    // The starting value is written by the call itself, before any frame.
    EXPECT_EQ(l->text(), "+0");
    run(0.5);
    EXPECT_NE(l->text(), "+0");
    EXPECT_NE(l->text(), "+12.3K");
    // Together with the first half second this makes 1.1 seconds, just past the end of the count;
    // 12345 is then shown shortened as 12.3K.
    run(0.6);
    EXPECT_EQ(l->text(), "+12.3K");
}

TEST_F(GameUiTest, SiteUrlMarksTheSourceSafely) {
    const std::string u = GameUI::site_url("settings");
    // rfind limited to position 0 is a test for a prefix.
    EXPECT_EQ(u.rfind("https://", 0), 0u);
    EXPECT_NE(u.find("settings"), std::string::npos);
    const std::string odd = GameUI::site_url("a b&c=d/../\"x");
    EXPECT_EQ(odd.find(' '), std::string::npos);
    EXPECT_EQ(odd.find('"'), std::string::npos);
    // Left raw, this part of the name would start a query parameter of its own.
    EXPECT_EQ(odd.find("&c="), std::string::npos);
    // Space, &, =, / and the quote become %20, %26, %3D, %2F and %22, while letters and dots stay
    // as they are.
    EXPECT_NE(odd.find("a%20b%26c%3Dd%2F..%2F%22x"), std::string::npos);
}

TEST_F(GameUiTest, SiteUrlNamesTheGameFromTheProjectSettings) {
    // This project names no source of its own: the game's folder name is the default.
    EXPECT_NE(GameUI::site_url("menu").find("?utm_source=zultanks&utm_medium=menu"), std::string::npos);
    // Another project's setting is used, encoded like the medium.
    const std::string dir = testing::TempDir() + "zul_site_source";
    std::filesystem::create_directories(dir);
    {
        // The inner scope closes the stream, so the file is fully written before site_url reads
        // the setting.
        std::ofstream out(dir + "/project.json");
        out << R"({"vemo_core/site_source": "other game&x=1"})";
    }
    const std::string saved = res_root();
    set_res_root(dir);
    const std::string u = GameUI::site_url("menu");
    // Restored right after the call and before the check, so the root shared with other tests
    // never stays on the temporary folder.
    set_res_root(saved);
    EXPECT_NE(u.find("?utm_source=other%20game%26x%3D1&utm_medium=menu"), std::string::npos) << u;
}

TEST_F(GameUiTest, BrandTagShowsTheStudio) {
    auto tag = GameUI::brand_tag(26);
    auto* t = canvas->add_child(std::move(tag));
    EXPECT_GT(t->minimum_size().x, 100);
    std::string text;
    bool has_badge = false;
    // Joins the text of every label in the tag, so the name is found even if it is split over
    // several.
    for_each_control(t, [&](Control& c) {
        if (auto* l = dynamic_cast<Label*>(&c)) text += l->text();
        if (auto* i = dynamic_cast<TextureRect*>(&c)) has_badge = i->image() != nullptr;
    });
    EXPECT_NE(text.find("KORVETH"), std::string::npos);
    EXPECT_TRUE(has_badge);
    EXPECT_EQ(canvas->hit_test(t->rect().center()), nullptr) << "the brand line lets presses through";
}

struct SponsorTest : GameUiTest {
    void SetUp() override {
        GameUiTest::SetUp();
        ads = std::make_unique<RewardedAds>();
        Json cfg;
        json_parse(R"({"placements": {"free_bolts": {"cooldown_sec": 300, "amount": 30}}})", cfg);
        ads->configure(cfg);
        now = 1000.0;
        // Reads now at each call. No test here moves it, so a cooldown that has started still
        // reads its full 300 seconds however many frames run.
        ads->clock = [this] { return now; };
        Ads = ads.get();
        GameUI::install_sponsor_card(canvas);
    }
    // Runs before the fixture's members are destroyed, so the global never points at a dead
    // service. ads goes before the base's tree, and a card still open is torn down with Ads
    // already null.
    void TearDown() override { Ads = nullptr; }
    // Looked up afresh each time because a card exists only while an advertisement is showing;
    // null means none is.
    Node* card() { return canvas->find("SponsorCard", false); }
    std::unique_ptr<RewardedAds> ads;
    double now = 0.0;
};

TEST_F(SponsorTest, CountdownEndEarnsOnceAndCoversEverything) {
    int under_presses = 0;
    auto* under = canvas->add_child(GameUI::button("UNDER", [&] { ++under_presses; }, 0, "green"));
    // Fills the whole 1080 by 1920 area, so a press that got past the card anywhere would be
    // counted.
    under->set_offsets(0, 0, 1080, 1920);
    std::vector<bool> results;
    ads->show_rewarded("free_bolts", [&](bool earned) { results.push_back(earned); });
    ASSERT_NE(card(), nullptr);
    // Presses anywhere go to the card, never to the interface below it.
    canvas->pointer_down({20, 1900});
    canvas->pointer_up({20, 1900});
    EXPECT_EQ(under_presses, 0);
    // Stops half a second short of the end; the next run goes half a second beyond it, so the
    // reward must fall between the two.
    run(GameUI::SPONSOR_SECONDS - 0.5);
    EXPECT_TRUE(results.empty());
    run(1.0);
    EXPECT_EQ(results, std::vector<bool>{true});
    run(0.2);
    EXPECT_EQ(card(), nullptr);
    // Removing the card must not report a second result.
    EXPECT_EQ(results.size(), 1u);
    EXPECT_EQ(ads->seconds_until("free_bolts"), 300);
}

TEST_F(SponsorTest, ClosingEarlyEarnsNothing) {
    std::vector<bool> results;
    ads->show_rewarded("free_bolts", [&](bool earned) { results.push_back(earned); });
    run(1.0);
    // Escape presses the close button (as a click on the red cross would).
    EXPECT_TRUE(canvas->key_back());
    // Runs past the full countdown, so a timer that survived the close would show up as an extra
    // result.
    run(GameUI::SPONSOR_SECONDS + 1.0);
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(ads->seconds_until("free_bolts"), 0) << "no cooldown without a reward";
    EXPECT_EQ(card(), nullptr);
}

TEST_F(SponsorTest, CardFreedUnfinishedCompletesOnceNotEarned) {
    std::vector<bool> results;
    ads->show_rewarded("free_bolts", [&](bool earned) { results.push_back(earned); });
    ASSERT_NE(card(), nullptr);
    // Goes round both the close button and the countdown: the card's removal alone has to report
    // false, or the caller would wait forever.
    card()->queue_free();
    run(0.1);
    EXPECT_EQ(results, std::vector<bool>{false});
    // The service is free for the next advertisement.
    ads->show_rewarded("free_bolts", [&](bool earned) { results.push_back(earned); });
    // A new card proves the first request was cleared and that its false result started no
    // cooldown.
    EXPECT_NE(card(), nullptr);
}
