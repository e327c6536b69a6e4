// The first-session guide as a new player meets it, through the canvas's own input routing:
// Play leads into the HUD with the hand over Forge, the first forge shows its rarity before the
// comparison, the hand then points at Equip, and the end is saved for good. Any other press skips
// it; keys work as presses do; the driver and fast play never see it.
#include <string>
#include <vector>

#include "addons/vemo_core/lang.h"
#include "engine/ui/widgets.h"
#include "scripts/ui_guide.h"
#include "tests/record_fixture.h"
#include "tests/ui_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

class UiGuideTest : public UiTest {
protected:
    ZulBot driver;  // attached to Main by hand, outside the tree
    void TearDown() override {
        if (main) main->bot = nullptr;
        UiTest::TearDown();
    }
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(start_ui());
        canvas->set_viewport(540, 960);
        test_record(*game).bolts = 5;
        frames(2);
    }
    // From the menu's Play into the HUD, as a new player arrives.
    void play() {
        ASSERT_TRUE(ui_press(*canvas, tr("PLAY")));
        frames(3);
        ASSERT_EQ(ui->screen(), "hud");
    }
    // A new player on a new save (the record is written into the save as it is flushed), after a
    // restart, with bolts for a few forges.
    void new_player() {
        test_record(*game) = PlayerState{};
        Save->data = Json::object();
        ASSERT_NO_FATAL_FAILURE(restart());
        test_record(*game).bolts = 5;
    }
    Control* hand() { return ui_find(*canvas, "guide_hand"); }
    bool saved_done() {
        return Save->data.contains(UiGuide::SAVE_KEY) && Save->data[UiGuide::SAVE_KEY] == true;
    }
    // The hand's fingertip (the finger's end away from the palm) lies over the control.
    ::testing::AssertionResult points_at(const std::string& name) {
        Control* finger = ui_find(*canvas, "guide_finger");
        Control* palm = ui_find(*canvas, "guide_palm");
        Control* target = ui_find(*canvas, name);
        if (!finger || !palm || !target) return ::testing::AssertionFailure() << "no hand or no " << name;
        const Rect2 fr = finger->visual_rect(), pr = palm->visual_rect(), tr_ = target->visual_rect();
        const float tip_x = fr.x + fr.w * 0.5f;
        const float tip_y = fr.center().y > pr.center().y ? fr.bottom() : fr.y;
        if (tip_x < tr_.x || tip_x > tr_.x + tr_.w || tip_y < tr_.y - 20.0f || tip_y > tr_.y + tr_.h)
            return ::testing::AssertionFailure() << "the fingertip (" << tip_x << ", " << tip_y << ") is off '" << name
                                                 << "' (" << tr_.x << ", " << tr_.y << ", " << tr_.w << " x " << tr_.h << ")";
        return ::testing::AssertionSuccess();
    }
    // The game restarted on the same save: the save read back from its file, a new record, a
    // new scene with a new interface.
    void restart() {
        ASSERT_TRUE(Save->flush());
        tree.reset();
        save = std::make_unique<SaveData>(dir, "save.json");
        Save = save.get();
        Save->load();
        game = std::make_unique<Progression>([this] { return clock; }, [this] { return today; });
        Game = game.get();
        game->reload();
        tree = std::make_unique<SceneTree>();
        canvas = tree->root()->make_child<UiCanvas>();
        canvas->set_viewport(540, 960);
        auto m = std::make_unique<Main>();
        m->headless_display = true;
        main = tree->root()->add_child(std::move(m));
        ui = main->ui;
        frames(2);
    }
};

}  // namespace

TEST_F(UiGuideTest, LeadsFromForgeThroughTheRevealToEquipAndEndsForGood) {
    // Nothing in the menu.
    EXPECT_EQ(hand(), nullptr);
    ASSERT_NO_FATAL_FAILURE(play());
    EXPECT_TRUE(points_at("forge"));
    EXPECT_TRUE(ui_shows(*canvas, tr("GUIDE_FORGE")));
    EXPECT_NE(ui_find(*canvas, "guide_line"), nullptr);

    // The hand lets the press through to Forge. The comparison waits while the rarity shows.
    ASSERT_TRUE(ui_press(*canvas, "forge"));
    EXPECT_EQ(game->g.forges, 1);
    EXPECT_EQ(ui->guide->step(), UiGuide::Step::REVEAL);
    EXPECT_EQ(hand(), nullptr);
    frames(int(UiGuide::REVEAL_SEC * 60.0) - 10);
    EXPECT_FALSE(ui->modal_open());
    frames(20);
    ASSERT_EQ(ui->modal_name(), "compare");
    frames(30);  // the pop-in
    EXPECT_TRUE(points_at("equip"));
    EXPECT_TRUE(ui_shows(*canvas, tr("GUIDE_EQUIP")));
    EXPECT_FALSE(saved_done());

    const GearItem item = *ui->compare_item();
    ASSERT_TRUE(ui_press(*canvas, "equip"));
    frames(2);
    ASSERT_TRUE(game->gear(item.slot).has_value());
    EXPECT_EQ(game->gear(item.slot)->to_json(), item.to_json());
    EXPECT_EQ(ui->guide->step(), UiGuide::Step::DONE);
    EXPECT_EQ(hand(), nullptr);
    EXPECT_TRUE(saved_done());

    // The next forge opens its comparison at once, with no hand.
    ASSERT_TRUE(ui_press(*canvas, "forge"));
    EXPECT_EQ(ui->modal_name(), "compare");
    frames(30);
    EXPECT_EQ(hand(), nullptr);
}

// Every text of the comparison (labels, and the buttons other than Equip) and what of it the
// rectangle covers.
static void covered_texts(Node* n, const Control* target, const Rect2& r, std::vector<std::string>& out) {
    for (const auto& child : n->children()) {
        auto* c = dynamic_cast<Control*>(child.get());
        if (c && !c->is_visible_in_tree()) continue;
        const bool text = c && c != target && (dynamic_cast<const Label*>(c) || dynamic_cast<const Button*>(c));
        if (text && c->visual_rect().intersect(r).w * c->visual_rect().intersect(r).h > 0.0f) {
            const auto* l = dynamic_cast<const Label*>(c);
            out.push_back((c->name.empty() ? std::string("?") : c->name) + (l ? " '" + l->text() + "'" : std::string()));
        }
        if (c != target) covered_texts(child.get(), target, r, out);
    }
}

TEST_F(UiGuideTest, InTheComparisonTheHandAndItsLineCoverNoTextInEitherOrientationOrLanguage) {
    const struct {
        int w, h;
    } sizes[] = {{540, 960}, {960, 540}};
    for (const char* code : {"en", "vi"}) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(::testing::Message() << code << " " << size.w << "x" << size.h);
            Lang->set_language(code);
            ASSERT_NO_FATAL_FAILURE(new_player());
            canvas->set_viewport(size.w, size.h);
            frames(2);
            ASSERT_NO_FATAL_FAILURE(play());
            ASSERT_TRUE(ui_press(*canvas, "forge"));
            frames(int(UiGuide::REVEAL_SEC * 60.0) + 40);
            ASSERT_EQ(ui->modal_name(), "compare");
            ASSERT_NE(ui->popup_panel(), nullptr);
            Control* equip = ui_find(*canvas, "equip");
            ASSERT_NE(equip, nullptr);
            // Through a whole bob of the hand.
            for (int f = 0; f < 80; f += 8) {
                frames(8);
                ASSERT_TRUE(points_at("equip"));
                // The hand and its line apart.
                const Rect2 apart = ui_find(*canvas, "guide_hand")->visual_rect().intersect(
                    ui_find(*canvas, "guide_line")->visual_rect());
                EXPECT_EQ(apart.w * apart.h, 0.0f) << "the hand covers its line";
                for (const char* part : {"guide_hand", "guide_line"}) {
                    Control* c = ui_find(*canvas, part);
                    ASSERT_NE(c, nullptr);
                    std::vector<std::string> covered;
                    covered_texts(ui->popup_panel(), equip, c->visual_rect(), covered);
                    EXPECT_TRUE(covered.empty()) << part << " covers " << ::testing::PrintToString(covered);
                    // On the screen, whole.
                    const Rect2 r = c->visual_rect();
                    const Vec2 screen = canvas->canvas_size();
                    EXPECT_TRUE(r.x >= 0.0f && r.y >= 0.0f && r.right() <= screen.x && r.bottom() <= screen.y)
                        << part << " leaves the screen";
                }
            }
            ui->close_modal();
            frames(2);
        }
    }
    Lang->set_language("en");
}

TEST_F(UiGuideTest, AnyOtherPressSkipsItAndItNeverComesBackAfterARestart) {
    const struct {
        const char* what;
        std::function<void()> press;
    } cases[] = {
        {"the rank button in the HUD", [this] { ASSERT_TRUE(ui_press(*canvas, "rank_btn")); }},
        {"the scene behind the HUD", [this] {
             // The middle of the screen, where the tank drives: no control takes it.
             const Vec2 mid = canvas->canvas_size() * 0.5f;
             ASSERT_EQ(canvas->hit_test(mid), nullptr);
             ui_click_at(*canvas, mid);
         }},
        {"Sell in the first comparison", [this] {
             ASSERT_TRUE(ui_press(*canvas, "forge"));
             frames(int(UiGuide::REVEAL_SEC * 60.0) + 40);
             ASSERT_EQ(ui->modal_name(), "compare");
             ASSERT_TRUE(ui_press(*canvas, "sell"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(new_player());
        ASSERT_NO_FATAL_FAILURE(play());
        ASSERT_NE(hand(), nullptr);
        ASSERT_NO_FATAL_FAILURE(c.press());
        frames(2);
        EXPECT_EQ(ui->guide->step(), UiGuide::Step::DONE);
        EXPECT_EQ(hand(), nullptr);
        EXPECT_TRUE(saved_done());
        ui->close_modal();
        frames(2);
        EXPECT_EQ(hand(), nullptr);
    }
    // Skipped before any forge: after a restart on that save the guide stays away.
    ASSERT_NO_FATAL_FAILURE(new_player());
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NE(hand(), nullptr);
    ASSERT_TRUE(ui_press(*canvas, "rank_btn"));
    frames(2);
    ASSERT_TRUE(saved_done());
    ASSERT_EQ(game->g.forges, 0);
    ASSERT_NO_FATAL_FAILURE(restart());
    ASSERT_NO_FATAL_FAILURE(play());
    frames(10);
    EXPECT_EQ(hand(), nullptr);
    EXPECT_NE(ui->guide->step(), UiGuide::Step::FORGE);
}

TEST_F(UiGuideTest, KeysPressWhatTheHandPointsAt) {
    ASSERT_NO_FATAL_FAILURE(play());
    ASSERT_NE(hand(), nullptr);
    // Enter (or Space) forges while the hand is over Forge ...
    ASSERT_TRUE(canvas->key_accept());
    EXPECT_EQ(game->g.forges, 1);
    frames(int(UiGuide::REVEAL_SEC * 60.0) + 40);
    ASSERT_EQ(ui->modal_name(), "compare");
    EXPECT_TRUE(points_at("equip"));
    // ... and then equips.
    const GearItem item = *ui->compare_item();
    ASSERT_TRUE(canvas->key_accept());
    frames(2);
    ASSERT_TRUE(game->gear(item.slot).has_value());
    EXPECT_EQ(game->gear(item.slot)->to_json(), item.to_json());
    EXPECT_TRUE(saved_done());
    // Forge is no longer the HUD's key default.
    frames(2);
    ASSERT_FALSE(canvas->key_accept());
    EXPECT_EQ(game->g.forges, 1);
}

TEST_F(UiGuideTest, NeverShownToTheDriverOrInFastPlayOrToAPlayerWhoHasForged) {
    const struct {
        const char* what;
        std::function<void()> set;
    } cases[] = {
        {"driver", [this] {
             driver.main = main;
             main->bot = &driver;
         }},
        {"fast play", [this] { main->fast = true; }},
        {"interface hidden", [this] { ui->hide_all = true; }},
        {"a save that has forged", [this] { test_record(*game).forges = 3; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_record(*game) = PlayerState{};
        test_record(*game).bolts = 5;
        ui->show_menu();
        frames(2);
        c.set();
        main->start_play();
        frames(5);
        EXPECT_FALSE(Save->data.contains(UiGuide::SAVE_KEY));
        Control* layer = dynamic_cast<Control*>(ui->root->find("guide"));
        ASSERT_NE(layer, nullptr);
        EXPECT_FALSE(layer->is_visible_in_tree());
        main->bot = nullptr;
        main->fast = false;
        ui->hide_all = false;
        main->to_menu();
        frames(2);
    }
}
