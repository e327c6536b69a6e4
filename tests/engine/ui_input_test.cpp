// Input into the interface, headless: touch and mouse events mapped to the same presses, a
// second finger ignored, keys; tweens on controls running while paused; images kept in aspect;
// the current canvas. (How the window's own events become these is tested with the window.)
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/input_event.h"
#include "engine/core/res.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_tweens.h"
#include "engine/ui/widgets.h"

using namespace zul;

namespace {

// A finger at a fraction of a 540 x 960 window (the size of the test's viewport).
InputEvent finger(InputKind kind, int64_t id, float x, float y) {
    InputEvent e;
    e.kind = kind;
    e.pointer = PointerType::TOUCH;
    e.pointer_id = id;
    e.view_w = 540.0f;
    e.view_h = 960.0f;
    e.x = x * e.view_w;
    e.y = y * e.view_h;
    return e;
}

// The mouse at a point, with no window size known: positions count as viewport pixels.
InputEvent mouse(InputKind kind, int x, int y) {
    InputEvent e;
    e.kind = kind;
    e.x = float(x);
    e.y = float(y);
    return e;
}

InputEvent key(Key k, bool repeat = false) {
    InputEvent e;
    e.kind = InputKind::KEY_DOWN;
    e.key = k;
    e.repeat = repeat;
    return e;
}

struct InputTest : ::testing::Test {
    void SetUp() override {
        set_res_root(ZUL_SOURCE_DIR);
        canvas.set_viewport(540, 960);  // half-size window: canvas stays 1080 x 1920
        left = canvas.make_child<Button>("L");
        left->set_offsets(0, 0, 540, 960);
        left->on_pressed = [this] { log.push_back("left"); };
        right = canvas.make_child<Button>("R");
        right->set_offsets(540, 0, 1080, 960);
        right->on_pressed = [this] { log.push_back("right"); };
    }
    UiCanvas canvas;
    Button* left = nullptr;
    Button* right = nullptr;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(InputTest, FingersPressLikeTheMouseAndOnlyTheFirstFingerCounts) {
    EXPECT_TRUE(ui_input_event(finger(InputKind::POINTER_DOWN, 1, 0.75f, 0.25f)));
    // A second finger meanwhile does nothing.
    EXPECT_FALSE(ui_input_event(finger(InputKind::POINTER_DOWN, 2, 0.25f, 0.25f)));
    EXPECT_FALSE(ui_input_event(finger(InputKind::POINTER_UP, 2, 0.25f, 0.25f)));
    EXPECT_TRUE(ui_input_event(finger(InputKind::POINTER_MOVE, 1, 0.7f, 0.3f)));
    EXPECT_TRUE(ui_input_event(finger(InputKind::POINTER_UP, 1, 0.7f, 0.3f)));
    EXPECT_EQ(log, std::vector<std::string>{"right"});
    // Lifting the finger leaves nothing hovered (phones have no pointer at rest).
    EXPECT_FALSE(right->hovered());
    // Below the buttons the touch reaches the scene.
    EXPECT_FALSE(ui_input_event(finger(InputKind::POINTER_DOWN, 3, 0.5f, 0.9f)));
    ui_input_event(finger(InputKind::POINTER_UP, 3, 0.5f, 0.9f));
}

TEST_F(InputTest, MouseUsesWindowPixelsAndLeavingClearsTheHover) {
    // No window size here: the mapping falls back to the viewport's scale (2 canvas units per
    // pixel), so x = 400 is canvas 800, on the right button.
    EXPECT_TRUE(canvas.handle_input(mouse(InputKind::POINTER_MOVE, 100, 100)));
    EXPECT_TRUE(left->hovered());
    EXPECT_TRUE(canvas.handle_input(mouse(InputKind::POINTER_DOWN, 100, 100)));
    EXPECT_TRUE(canvas.handle_input(mouse(InputKind::POINTER_UP, 100, 100)));
    EXPECT_TRUE(canvas.handle_input(mouse(InputKind::POINTER_MOVE, 400, 100)));
    EXPECT_TRUE(right->hovered());
    EXPECT_FALSE(left->hovered());
    // The pointer leaving the window leaves nothing hovered.
    EXPECT_FALSE(canvas.handle_input(mouse(InputKind::POINTER_LEAVE, 0, 0)));
    EXPECT_FALSE(right->hovered());
    EXPECT_EQ(log, std::vector<std::string>{"left"});
}

TEST_F(InputTest, EscapeAndSpaceReachShortcuts) {
    right->shortcut_default = true;
    bool back = false;
    canvas.on_back = [&] {
        back = true;
        return true;
    };
    EXPECT_TRUE(canvas.handle_input(key(Key::SPACE)));
    EXPECT_TRUE(canvas.handle_input(key(Key::ESCAPE)));
    EXPECT_FALSE(canvas.handle_input(key(Key::A)));
    // A held key's repeats press nothing again.
    EXPECT_FALSE(canvas.handle_input(key(Key::SPACE, true)));
    EXPECT_EQ(log, std::vector<std::string>{"right"});
    EXPECT_TRUE(back);
}

TEST(UiTweens, ControlTweensRunWhilePausedAndStopWithTheControl) {
    set_res_root(ZUL_SOURCE_DIR);
    SceneTree tree;
    auto* canvas = tree.root()->make_child<UiCanvas>();
    auto* panel = canvas->make_child<Panel>();
    panel->set_offsets(100, 100, 300, 300);
    tree.paused = true;
    Tween* t = tree.create_tween(panel);
    tween_translation(*t, panel, {0, 0}, {0, -50}, 0.5);
    t->parallel();
    tween_scale(*t, panel, 1.0f, 2.0f, 0.5);
    t->parallel();
    tween_opacity(*t, panel, 1.0f, 0.0f, 0.5);
    t->parallel();
    tween_modulate(*t, panel, Color(1, 1, 1, 1), Color(1, 0, 0, 1), 0.5);
    for (int i = 0; i < 45; ++i) tree.frame(1.0 / 60.0);
    EXPECT_FLOAT_EQ(panel->translation().y, -50);
    EXPECT_FLOAT_EQ(panel->scale().x, 2.0f);
    EXPECT_FLOAT_EQ(panel->modulate().g, 0.0f);
    // Scaled about its centre and moved up: the layout rectangle is unchanged.
    EXPECT_EQ(panel->rect(), (Rect2{100, 100, 200, 200}));
    EXPECT_EQ(panel->visual_rect(), (Rect2{0, -50, 400, 400}));
    // A pausable node's tween does stand still.
    auto* game_node = tree.root()->make_child<Node>();
    game_node->process_mode = ProcessMode::PAUSABLE;
    float v = 0;
    tree.create_tween(game_node)->method([&](double f) { v = float(f); }, 0.1);
    for (int i = 0; i < 30; ++i) tree.frame(1.0 / 60.0);
    EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST(UiImages, TextureRectKeepsAspectCentred) {
    UiCanvas canvas;
    auto img = std::make_shared<Image>(make_image(200, 100, {255, 0, 0, 255}));
    auto* r = canvas.make_child<TextureRect>();
    r->set_image(img);
    EXPECT_EQ(r->minimum_size(), (Vec2{200, 100}));
    r->set_expand(true);
    EXPECT_EQ(r->minimum_size(), (Vec2{0, 0}));
    r->set_offsets(0, 0, 300, 300);
    EXPECT_EQ(r->image_rect(), (Rect2{0, 75, 300, 150}));
    DrawList list;
    canvas.build_draw_list(list);
    ASSERT_EQ(list.cmds.size(), 1u);
    EXPECT_EQ(list.cmds[0].kind, DrawKind::IMAGE);
    EXPECT_EQ(list.cmds[0].rect, (Rect2{0, 75, 300, 150}));
}

TEST(UiCanvasCurrent, LatestLiveCanvasReceivesInput) {
    auto first = std::make_unique<UiCanvas>();
    EXPECT_EQ(UiCanvas::current(), first.get());
    {
        UiCanvas second;
        EXPECT_EQ(UiCanvas::current(), &second);
    }
    EXPECT_EQ(UiCanvas::current(), first.get());
    auto third = std::make_unique<UiCanvas>();
    first.reset();  // freed out of order
    third.reset();
    EXPECT_EQ(UiCanvas::current(), nullptr);
    EXPECT_FALSE(ui_input_event(finger(InputKind::POINTER_DOWN, 1, 0.5f, 0.5f)));
}

TEST(UiCanvasMapping, WindowPointsToCanvasThroughTheFittedFrame) {
    struct Case { int vw, vh; float ww, wh, x, y; Vec2 expect; };
    const Case cases[] = {
        {1080, 1920, 1080, 1920, 540, 960, {540, 960}},   // same size
        {1080, 1920, 540, 960, 270, 480, {540, 960}},     // window half the frame (HiDPI points)
        {540, 960, 540, 960, 54, 96, {108, 192}},         // small window: canvas is still 1080 wide
        // A 1080 x 1920 capture shown in a 1600 x 900 window: fitted to 506.25 x 900, centred
        // with 546.875 points of black at each side.
        {1080, 1920, 1600, 900, 546.875f, 0, {0, 0}},
        {1080, 1920, 1600, 900, 800, 450, {540, 960}},
        {1080, 1920, 1600, 900, 1053.125f, 900, {1080, 1920}},
    };
    for (const Case& c : cases) {
        UiCanvas canvas;
        canvas.set_viewport(c.vw, c.vh);
        const Vec2 p = canvas.window_to_canvas(c.x, c.y, c.ww, c.wh);
        EXPECT_NEAR(p.x, c.expect.x, 0.01) << c.ww << "x" << c.wh << " @" << c.x;
        EXPECT_NEAR(p.y, c.expect.y, 0.01) << c.ww << "x" << c.wh << " @" << c.y;
    }
}
