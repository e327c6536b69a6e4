// The interface's health bars from the marks the battle tells: each bar's bottom edge centred
// on its mark (window pixels to the layer's canvas units), its fill and figure from the health
// marked, hidden while off screen or beaten, gone once no longer marked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/res.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_canvas.h"
#include "scripts/ui_health_bars.h"

using namespace zul;

namespace {

// Drives HealthBars with hand-made marks on a real canvas and layer held in a scene tree. A test
// passes its marks to place, looks bars up by id with bar_of, then checks their position,
// visibility, fill and figure. Expected positions come from dividing the mark's pixels by
// pixels_per_unit and subtracting the layer's origin. SetUp gives the bars their layer before a
// test body runs, and tests run tree.frame before counting children after a removal.
struct HealthBarsTest : ::testing::Test {
    void SetUp() override {
        set_res_root(ZUL_SOURCE_DIR);
        canvas = tree.root()->make_child<UiCanvas>();
        canvas->set_viewport(540, 960);
        layer = canvas->add_child(std::make_unique<Layer>());
        bars.set_layer(layer);
    }
    TankMark mark(int64_t id, float x, float y, int64_t hp, int64_t max_hp, bool alive = true, bool on_screen = true) {
        TankMark m;
        m.id = id;
        m.x = x;
        m.y = y;
        m.hp = hp;
        m.max_hp = max_hp;
        m.alive = alive;
        m.on_screen = on_screen;
        return m;
    }
    // Both helpers rely on child order: index 1 is the fill and index 2 the Label with the figure,
    // so reordering a bar's children means changing them too.
    static float fill_w(Control* bar) { return dynamic_cast<Control*>(bar->child(1))->rect().w; }
    static std::string figure(Control* bar) { return dynamic_cast<Label*>(bar->child(2))->text(); }
    // Members are destroyed in reverse order, so bars goes before the tree that holds the layer it
    // was given.
    SceneTree tree;
    UiCanvas* canvas = nullptr;
    Control* layer = nullptr;
    HealthBars bars;
};

TEST_F(HealthBarsTest, EachBarSitsOnItsMarkAndShowsItsHealth) {
    // fill_share and figure are compared only for visible bars, so the 0.0f and "" in the last two
    // rows are never read.
    struct Case {
        const char* what;
        TankMark m;
        bool has_bar, visible;
        float fill_share;
        const char* figure;
    };
    // A full fill is 6 units narrower than the bar. The share is capped at 1: 150 of 100 fills
    // exactly this width while the figure still reads 150.
    const float full = HealthBars::BAR_W - 6.0f;
    const std::vector<Case> cases = {
        {"the player at half", mark(0, 120.0f, 400.0f, 50, 100), true, true, 0.5f, "50"},
        {"an enemy at full", mark(1, 400.0f, 380.0f, 300, 300), true, true, 1.0f, "300"},
        {"a maximum of 0 counts 1", mark(2, 300.0f, 390.0f, 7, 0), true, true, 1.0f, "7"},
        {"more than the maximum fills it", mark(3, 250.0f, 390.0f, 150, 100), true, true, 1.0f, "150"},
        {"off screen: made, hidden", mark(4, 10.0f, 10.0f, 20, 100, true, false), true, false, 0.0f, ""},
        {"beaten before a bar: none", mark(5, 200.0f, 300.0f, 0, 100, false), false, false, 0.0f, ""},
    };
    std::vector<TankMark> marks;
    // The marks go in together because place drops the bars of ids its list leaves out; one call
    // per case would keep only the last.
    for (const Case& c : cases) marks.push_back(c.m);
    const float room = bars.place(marks);
    const float ppu = canvas->pixels_per_unit();
    ASSERT_GT(ppu, 0.0f);
    EXPECT_FLOAT_EQ(room, (HealthBars::BAR_H + HealthBars::TEXT_AIR) * ppu);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Control* bar = bars.bar_of(c.m.id);
        ASSERT_EQ(bar != nullptr, c.has_bar);
        if (!bar) continue;
        EXPECT_EQ(bar->visible(), c.visible);
        if (!c.visible) continue;
        // position() is the top-left corner, so half the width is added to reach the centre. With
        // 2 pixels per unit and the layer at x 0, a mark at 120 expects a centre of 60.
        EXPECT_NEAR(bar->position().x + HealthBars::BAR_W * 0.5f, c.m.x / ppu - layer->rect().x, 1e-3);
        EXPECT_NEAR(bar->position().y + HealthBars::BAR_H, c.m.y / ppu - layer->rect().y, 1e-3);
        EXPECT_NEAR(fill_w(bar), full * c.fill_share, 1e-3);
        EXPECT_EQ(figure(bar), c.figure);
    }
    // Six cases less the one beaten before it had a bar give five children; the hidden off-screen
    // bar still counts.
    EXPECT_EQ(layer->child_count(), cases.size() - 1);
}

TEST_F(HealthBarsTest, BarsFollowNewMarksHideWhenBeatenAndGoWhenUnmarked) {
    bars.place({mark(0, 100.0f, 500.0f, 80, 100), mark(1, 400.0f, 500.0f, 60, 100)});
    Control* mine = bars.bar_of(0);
    Control* foe = bars.bar_of(1);
    ASSERT_TRUE(mine && foe);
    const float ppu = canvas->pixels_per_unit();
    // The tank moved and took damage: the same bar follows and shows the new figure.
    bars.place({mark(0, 160.0f, 520.0f, 30, 100), mark(1, 400.0f, 500.0f, 0, 100, false)});
    EXPECT_EQ(bars.bar_of(0), mine);
    EXPECT_NEAR(mine->position().x + HealthBars::BAR_W * 0.5f, 160.0f / ppu - layer->rect().x, 1e-3);
    EXPECT_NEAR(mine->position().y + HealthBars::BAR_H, 520.0f / ppu - layer->rect().y, 1e-3);
    EXPECT_EQ(figure(mine), "30");
    EXPECT_NEAR(fill_w(mine), (HealthBars::BAR_W - 6.0f) * 0.3f, 1e-3);
    EXPECT_EQ(bars.bar_of(1), foe) << "beaten: hidden, not removed";
    EXPECT_FALSE(foe->visible());
    // A new wave: the enemy is no longer marked, so its bar goes at the frame's end.
    bars.place({mark(0, 160.0f, 520.0f, 30, 100)});
    // The id is forgotten as soon as place returns, while the control itself leaves the layer
    // during the next frame.
    EXPECT_EQ(bars.bar_of(1), nullptr);
    tree.frame(0.016);
    EXPECT_EQ(layer->child_count(), 1u);
    // Nothing marked (a new fight forgot every unit): no bars left.
    bars.place({});
    tree.frame(0.016);
    EXPECT_EQ(bars.bar_of(0), nullptr);
    EXPECT_EQ(layer->child_count(), 0u);
}

TEST_F(HealthBarsTest, ABarFreedElsewhereIsMadeAgainOnce) {
    bars.place({mark(0, 100.0f, 500.0f, 80, 100)});
    Control* first = bars.bar_of(0);
    ASSERT_TRUE(first);
    // The free is carried out by the frame below, after which first dangles and must not be used.
    first->queue_free();
    tree.frame(0.016);
    // Repeated calls would push the child count above 1 if each made another bar for the same id.
    for (int i = 0; i < 3; ++i) bars.place({mark(0, 100.0f, 500.0f, 70, 100)});
    ASSERT_TRUE(bars.bar_of(0));
    EXPECT_EQ(figure(bars.bar_of(0)), "70");
    EXPECT_EQ(layer->child_count(), 1u);
}

TEST_F(HealthBarsTest, WithoutACanvasNothingShowsAndNoRoomIsTold) {
    Layer loose;
    HealthBars alone;
    alone.set_layer(&loose);
    // The mark is alive and on screen, so the missing canvas alone accounts for the hidden bar and
    // the 0 returned.
    EXPECT_EQ(alone.place({mark(0, 100.0f, 500.0f, 80, 100)}), 0.0f);
    ASSERT_TRUE(alone.bar_of(0));
    EXPECT_FALSE(alone.bar_of(0)->visible());
}

}  // namespace
