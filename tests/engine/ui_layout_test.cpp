// Interface layout and input routing, headless: containers, anchors, scroll, canvas sizing,
// presses and hover routed to controls, pointer-transparent controls, dim layers, opacity.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/res.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/widgets.h"

using namespace zul;

namespace {

// A fixed-size empty control (a stand-in for any content).
Control* block(Node* parent, float w, float h, uint8_t fh = SIZE_FILL, uint8_t fv = SIZE_FILL) {
    auto* c = parent->make_child<Control>();
    c->set_custom_minimum_size({w, h});
    c->set_size_flags(fh, fv);
    return c;
}

// The test framework builds a new fixture for each test, so controls and input state don't carry
// over. With no viewport set, the canvas measures 1080 x 1920, which the expected rectangles below
// rely on.
struct Canvas : ::testing::Test {
    void SetUp() override { set_res_root(ZUL_SOURCE_DIR); }
    UiCanvas canvas;
};

}  // namespace

TEST_F(Canvas, VBoxStacksWithGapAndSharesSpareRoomByRatio) {
    auto* box = canvas.make_child<VBox>();
    box->set_anchors_preset(AnchorPreset::FULL_RECT);
    box->set_gap(10);
    Control* a = block(box, 100, 100);
    Control* b = block(box, 200, 50, SIZE_SHRINK_CENTER, SIZE_EXPAND_FILL);
    Control* c = block(box, 50, 50, SIZE_SHRINK_END, SIZE_EXPAND_FILL);
    // The ratio divides the whole 1800, minimum heights included, so a share is the child's full
    // height and isn't added to its 50.
    c->set_stretch_ratio(3);
    // 1920 - 100 - 2 * 10 = 1800 for b and c, shared 1:3.
    EXPECT_EQ(a->rect(), (Rect2{0, 0, 1080, 100}));
    // A quarter of 1800 is 450, starting at 100 + 10. Across the box, the shrunk child keeps its
    // width of 200 and is centred at (1080 - 200) / 2 = 440.
    EXPECT_EQ(b->rect(), (Rect2{440, 110, 200, 450}));
    // Starts at 110 + 450 + 10 = 570 and takes the other 1350. Shrinking to the end puts its right
    // edge at 1080.
    EXPECT_EQ(c->rect(), (Rect2{1030, 570, 50, 1350}));
}

TEST_F(Canvas, ExpandingChildKeepsItsMinimumWhenItsShareIsSmaller) {
    auto* row = canvas.make_child<HBox>();
    row->set_offsets(0, 0, 500, 40);
    row->set_gap(0);
    Control* big = block(row, 400, 40, SIZE_EXPAND_FILL);
    Control* small = block(row, 10, 40, SIZE_EXPAND_FILL);
    // Equal shares would be 250 each, but big can't go below 400. It keeps its minimum and small
    // gets the remaining 100, so the row doesn't overflow.
    EXPECT_FLOAT_EQ(big->rect().w, 400);
    EXPECT_FLOAT_EQ(small->rect().w, 100);
    EXPECT_FLOAT_EQ(small->rect().x, 400);
}

TEST_F(Canvas, BoxAlignmentPlacesChildrenWhenNothingExpands) {
    // The two children and the gap take 300 of 1080, which leaves 780 spare: none of it goes
    // before the first child at BEGIN, half (390) at CENTER and all of it at END.
    struct Case { BoxAlign align; float first_x; };
    for (Case k : {Case{BoxAlign::BEGIN, 0}, Case{BoxAlign::CENTER, 390}, Case{BoxAlign::END, 780}}) {
        UiCanvas c;
        auto* row = c.make_child<HBox>();
        row->set_anchors_preset(AnchorPreset::TOP_WIDE);
        row->set_gap(100);
        row->set_alignment(k.align);
        Control* first = block(row, 100, 10);
        block(row, 100, 10);
        EXPECT_FLOAT_EQ(first->rect().x, k.first_x) << int(k.align);
        EXPECT_FLOAT_EQ(row->rect().h, 10);
    }
}

TEST_F(Canvas, GridFillsRowsAndExpandsColumns) {
    auto* grid = canvas.make_child<Grid>();
    grid->set_columns(3);
    grid->set_gaps(10, 20);
    grid->set_offsets(0, 0, 400, 0);  // height from content
    std::vector<Control*> cells;
    // Widths repeat by column (50, 60, 70), while heights grow by one per cell, so the last cell
    // of a row sets that row's height: 32, 35 and 36.
    for (int i = 0; i < 7; ++i) cells.push_back(block(grid, 50 + 10 * float(i % 3), 30 + float(i)));
    // One expanding cell is enough to make its whole column expand.
    cells[1]->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
    // Columns 50, 60, 70 wide + 2 gaps = 200; the middle column takes the spare 200.
    EXPECT_EQ(cells[0]->rect(), (Rect2{0, 0, 50, 32}));
    // Starts after column one and a gap, 50 + 10, and is 60 + 200 wide. The next column therefore
    // starts at 60 + 260 + 10 = 330.
    EXPECT_EQ(cells[1]->rect(), (Rect2{60, 0, 260, 32}));
    EXPECT_EQ(cells[2]->rect(), (Rect2{330, 0, 70, 32}));
    EXPECT_EQ(cells[3]->rect(), (Rect2{0, 52, 50, 35}));
    // The seventh cell is alone in the third row, at 32 + 20 + 35 + 20 = 107.
    EXPECT_EQ(cells[6]->rect(), (Rect2{0, 107, 50, 36}));
    EXPECT_FLOAT_EQ(grid->rect().h, 32 + 35 + 36 + 2 * 20);
    // Hiding a cell reflows the rest.
    cells[0]->set_visible(false);
    // A hidden cell gives up its slot instead of leaving a hole, so the second cell moves into the
    // first column.
    EXPECT_EQ(cells[1]->rect().x, 0);
}

TEST_F(Canvas, MarginCenterAndPanelInsetTheirChildren) {
    auto* margin = canvas.make_child<Margin>();
    margin->set_anchors_preset(AnchorPreset::FULL_RECT);
    // The order is left, top, right, bottom, so the child gets 1080 - 60 = 1020 by 1920 - 80 =
    // 1840.
    margin->set_margins(20, 30, 40, 50);
    auto* center = margin->make_child<Center>();
    auto* panel = center->make_child<Panel>();
    StyleBox s;
    s.set_margins(16, 8, 16, 8);
    panel->set_style(s);
    Control* inner = block(panel, 300, 100);
    EXPECT_EQ(center->rect(), (Rect2{20, 30, 1020, 1840}));
    // The panel wraps its content plus its style margins, 300 + 32 by 100 + 16, and is then
    // centred in the area left by the margin.
    EXPECT_EQ(panel->rect(), (Rect2{20 + (1020 - 332) / 2.0f, 30 + (1840 - 116) / 2.0f, 332, 116}));
    EXPECT_EQ(inner->rect(), (Rect2{panel->rect().x + 16, panel->rect().y + 8, 300, 100}));
}

TEST_F(Canvas, AnchorPresetsPlaceAndGrowAroundTheirAnchor) {
    struct Case { AnchorPreset preset; Rect2 expect; };
    const Case cases[] = {
        {AnchorPreset::FULL_RECT, {0, 0, 1080, 1920}},
        {AnchorPreset::TOP_WIDE, {0, 0, 1080, 80}},
        {AnchorPreset::BOTTOM_WIDE, {0, 1840, 1080, 80}},
        {AnchorPreset::CENTER_TOP, {440, 0, 200, 80}},
        {AnchorPreset::CENTER, {440, 920, 200, 80}},
        {AnchorPreset::BOTTOM_RIGHT, {880, 1840, 200, 80}},
    };
    for (const Case& k : cases) {
        UiCanvas c;
        auto* ctl = c.make_child<Control>();
        ctl->set_anchors_preset(k.preset);
        // The minimum is set after the preset, so the control has to grow from its anchor. The
        // preset decides the direction: BOTTOM_RIGHT grows left and up to 1080 - 200 = 880 and
        // 1920 - 80 = 1840, while CENTER grows evenly both ways.
        ctl->set_custom_minimum_size({200, 80});
        EXPECT_EQ(ctl->rect(), k.expect) << int(k.preset);
    }
    // Offsets move a top-centre control down (as the toast column sits 300 below the top).
    auto* toasts = canvas.make_child<VBox>();
    toasts->set_anchors_preset(AnchorPreset::CENTER_TOP);
    toasts->set_offsets(-450, 300, 450, 300);
    // The offsets count from the anchor at x = 540, giving 90 to 990. The column is empty and both
    // vertical offsets are 300, so its height is 0.
    EXPECT_EQ(toasts->rect(), (Rect2{90, 300, 900, 0}));
}

TEST_F(Canvas, CanvasIs1080WideInPortraitAndFollowsTheViewport) {
    struct Case { int w, h; Vec2 size; float ppu; };
    // In portrait the scale is the viewport's width / 1080, so 1170 gives 1.0833 and a height of
    // 2532 / 1.0833 = 2337.23. In landscape it is the height / 1280: 1080 / 1280 = 0.84375, and
    // 1920 / 0.84375 = 2275.56 units across.
    const Case cases[] = {
        {1080, 1920, {1080, 1920}, 1.0f},
        {540, 960, {1080, 1920}, 0.5f},
        {1170, 2532, {1080, 2337.2307f}, 1170.0f / 1080.0f},
        {1920, 1080, {2275.5556f, 1280}, 0.84375f},  // landscape: 1280 units high
        {960, 540, {2275.5556f, 1280}, 0.421875f},
    };
    for (const Case& k : cases) {
        UiCanvas c;
        // Made before the viewport is set, so the check on its height shows that a resize reaches
        // controls that already exist.
        auto* full = c.make_child<Control>();
        full->set_anchors_preset(AnchorPreset::FULL_RECT);
        c.set_viewport(k.w, k.h);
        EXPECT_NEAR(c.canvas_size().x, k.size.x, 0.01) << k.w << "x" << k.h;
        EXPECT_NEAR(c.canvas_size().y, k.size.y, 0.01) << k.w << "x" << k.h;
        EXPECT_NEAR(c.pixels_per_unit(), k.ppu, 1e-4);
        EXPECT_NEAR(full->rect().h, k.size.y, 0.01) << "the layout follows the new size";
    }
    // Turning a 540 x 960 window on its side keeps text at 80 % of its pixel height or more.
    UiCanvas upright, turned;
    upright.set_viewport(540, 960);
    turned.set_viewport(960, 540);
    // 0.421875 against 0.5 is a ratio of 0.84.
    EXPECT_GE(turned.pixels_per_unit(), 0.8f * upright.pixels_per_unit());
    EXPECT_GE(turned.canvas_size().x, 1080.0f + 1080.0f) << "room for the interface column and the stage";
}

TEST_F(Canvas, PressGoesToTheButtonUnderThePointer) {
    auto* row = canvas.make_child<HBox>();
    row->set_anchors_preset(AnchorPreset::TOP_WIDE);
    row->set_gap(0);
    std::vector<std::string> log;
    for (const char* name : {"a", "b", "c"}) {
        auto* b = row->make_child<Button>(name);
        b->set_custom_minimum_size({100, 100});
        // The name is captured by value because the loop variable is gone by the time a press runs
        // this. The log outlives the buttons' use of it and is taken by reference.
        b->on_pressed = [&log, name] { log.push_back(name); };
    }
    EXPECT_TRUE(canvas.pointer_down({150, 50}));
    // The release is 10 units from the press but still on b, so it counts as a click.
    EXPECT_TRUE(canvas.pointer_up({160, 60}));
    EXPECT_TRUE(canvas.pointer_down({250, 50}));
    EXPECT_TRUE(canvas.pointer_up({250, 50}));
    // A press that slides off the button before release is no click.
    EXPECT_TRUE(canvas.pointer_down({50, 50}));
    // The release still returns true, because the button that took the press also takes its end,
    // even without a click.
    EXPECT_TRUE(canvas.pointer_up({250, 50}));
    // Nothing there: the press reaches the scene below.
    EXPECT_FALSE(canvas.pointer_down({500, 500}));
    EXPECT_EQ(log, (std::vector<std::string>{"b", "c"}));
}

TEST_F(Canvas, LabelOverButtonLetsThePressThrough) {
    auto* b = canvas.make_child<Button>();
    b->set_offsets(100, 100, 400, 200);
    int presses = 0;
    b->pressed.connect([&] { ++presses; });
    // Added after the button, so it lies on top of it and would be hit first if it took presses.
    auto* over = canvas.make_child<Label>("1,250");
    over->set_offsets(100, 100, 400, 200);
    auto* icon = canvas.make_child<TextureRect>();
    icon->set_offsets(120, 120, 180, 180);
    EXPECT_EQ(canvas.hit_test({150, 150}), b);
    canvas.pointer_down({150, 150});
    canvas.pointer_up({150, 150});
    EXPECT_EQ(presses, 1);
    // The same label made to take presses blocks the button.
    over->mouse_filter = MouseFilter::STOP;
    // x = 300 is right of the icon, which ends at 180, so only the label can be in the way here.
    canvas.pointer_down({300, 150});
    canvas.pointer_up({300, 150});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(canvas.hit_test({300, 150}), over);
}

TEST_F(Canvas, DimLayerTakesPressesOutsideItsPanel) {
    int scene_button = 0;
    auto* under = canvas.make_child<Button>("under");
    under->set_anchors_preset(AnchorPreset::FULL_RECT);
    under->on_pressed = [&] { ++scene_button; };

    auto* modal = canvas.make_child<Layer>();
    // A plain control takes presses by default, so filling the layer with one shields everything
    // below. The Center added after it covers the same area but lets presses through, otherwise
    // dim would not get the press at (40, 40).
    auto* dim = modal->make_child<Control>();
    dim->set_anchors_preset(AnchorPreset::FULL_RECT);
    int dim_downs = 0;
    // Counts only DOWN, since the release is an input event too and must not raise the number.
    dim->on_gui_input = [&](const PointerEvent& ev) { dim_downs += ev.action == PointerAction::DOWN ? 1 : 0; };
    auto* center = modal->make_child<Center>();
    center->set_anchors_preset(AnchorPreset::FULL_RECT);
    auto* panel = center->make_child<Panel>();
    // Centred on the canvas, 900 x 600 covers x 90 to 990 and y 660 to 1260. That leaves (40, 40)
    // outside and (540, 1100) inside, below the button at the top of the column.
    panel->set_custom_minimum_size({900, 600});
    auto* col = panel->make_child<VBox>();
    auto* ok = col->make_child<Button>("ok");
    ok->set_custom_minimum_size({0, 100});
    int ok_presses = 0;
    ok->on_pressed = [&] { ++ok_presses; };

    // Outside the panel: the dim layer, not the button under it.
    canvas.pointer_down({40, 40});
    canvas.pointer_up({40, 40});
    EXPECT_EQ(dim_downs, 1);
    EXPECT_EQ(scene_button, 0);
    // On the panel but not on a button: the panel takes it (nothing closes).
    canvas.pointer_down({540, 1100});
    canvas.pointer_up({540, 1100});
    EXPECT_EQ(dim_downs, 1);
    // On the button inside the panel.
    const Rect2 r = ok->rect();
    canvas.pointer_down(r.center());
    canvas.pointer_up(r.center());
    EXPECT_EQ(ok_presses, 1);
    // Hidden, the layer takes nothing and the button below is reached again.
    modal->set_visible(false);
    canvas.pointer_down({40, 40});
    canvas.pointer_up({40, 40});
    EXPECT_EQ(scene_button, 1);
}

TEST_F(Canvas, DisabledButtonNeitherFiresNorHolds) {
    auto* b = canvas.make_child<Button>("x");
    b->set_offsets(0, 0, 100, 100);
    int n = 0;
    b->on_pressed = [&] { ++n; };
    canvas.pointer_move({50, 50});
    EXPECT_EQ(b->current_look(), ButtonLook::HOVER);
    canvas.pointer_down({50, 50});
    EXPECT_EQ(b->current_look(), ButtonLook::PRESSED);
    canvas.pointer_up({50, 50});
    EXPECT_EQ(n, 1);
    b->set_disabled(true);
    EXPECT_EQ(b->current_look(), ButtonLook::DISABLED);
    canvas.pointer_down({50, 50});
    canvas.pointer_up({50, 50});
    // Pressing from code obeys the disabled state as well, so n stays 1 without a pointer being
    // involved.
    b->press();
    EXPECT_EQ(n, 1);
    // A disabled button still takes the press, so nothing below it reacts.
    EXPECT_EQ(canvas.hit_test({50, 50}), b);
}

TEST_F(Canvas, ScaleAboutCentreAndTranslationMoveHitsNotLayout) {
    auto* b = canvas.make_child<Button>();
    b->set_offsets(100, 100, 300, 200);
    b->set_scale({0.5f, 0.5f});
    EXPECT_EQ(b->rect(), (Rect2{100, 100, 200, 100}));
    // Half size about the centre (200, 150) gives 100 x 50 starting at (150, 125). The layout
    // rectangle keeps its size, so neighbours in a container wouldn't shift.
    EXPECT_EQ(b->visual_rect(), (Rect2{150, 125, 100, 50}));
    // This point is inside the layout rectangle but outside the scaled one, which shows that hits
    // follow what is drawn.
    EXPECT_EQ(canvas.hit_test({120, 110}), nullptr);
    EXPECT_EQ(canvas.hit_test({200, 150}), b);
    b->set_scale({1, 1});
    b->set_translation({500, 0});
    EXPECT_EQ(canvas.hit_test({200, 150}), nullptr);
    EXPECT_EQ(canvas.hit_test({700, 150}), b);
}

TEST_F(Canvas, ScrollClipsAndScrollsProgrammatically) {
    auto* scroll = canvas.make_child<Scroll>();
    scroll->set_offsets(0, 0, 500, 400);
    auto* col = scroll->make_child<VBox>();
    col->set_gap(0);
    std::vector<Button*> rows;
    for (int i = 0; i < 10; ++i) {
        rows.push_back(col->make_child<Button>("row"));
        rows.back()->set_custom_minimum_size({0, 100});
    }
    // Ten rows of 100 make 1000, less the visible 400.
    EXPECT_FLOAT_EQ(scroll->max_scroll(), 600);
    EXPECT_EQ(canvas.hit_test({250, 50}), rows[0]);
    // The fifth row is laid out from 400 to 500, so only the clipping keeps it from being hit.
    EXPECT_EQ(canvas.hit_test({250, 450}), nullptr) << "clipped below the scroll area";
    scroll->set_scroll(250);
    // 50 on screen is 250 + 50 = 300 in the list, exactly the top edge of the fourth row, and a
    // top edge belongs to its own row.
    EXPECT_EQ(canvas.hit_test({250, 50}), rows[3]);
    EXPECT_EQ(rows[3]->visual_rect().y, 50);
    // Values past the end are clamped to the maximum of 600, which puts the last row at 300 to 400
    // in the view.
    scroll->set_scroll(5000);
    EXPECT_FLOAT_EQ(scroll->scroll(), 600);
    EXPECT_EQ(canvas.hit_test({250, 350}), rows[9]);
    // A positive wheel step moves back towards the top. Only the direction is checked, not the
    // distance.
    canvas.pointer_wheel({250, 200}, 1.0f);
    EXPECT_LT(scroll->scroll(), 600);
}

TEST_F(Canvas, OpacityMultipliesDownTheTreeAndHiddenLayersDrawNothing) {
    auto* layer = canvas.make_child<Layer>();
    layer->set_opacity(0.5f);
    auto* panel = layer->make_child<Panel>();
    StyleBox s;
    s.bg = Color(1, 0, 0, 0.8f);
    panel->set_style(s);
    panel->set_offsets(0, 0, 100, 100);
    panel->set_modulate(Color(1, 1, 1, 0.5f));
    DrawList list;
    canvas.build_draw_list(list);
    ASSERT_EQ(list.cmds.size(), 1u);
    // The colour's own alpha, the layer's opacity and the panel's modulate multiply to 0.2.
    EXPECT_FLOAT_EQ(list.cmds[0].style.bg.a, 0.8f * 0.5f * 0.5f);
    layer->set_visible(false);
    // The list still holds the command from before, so this also shows that building starts by
    // emptying it.
    canvas.build_draw_list(list);
    EXPECT_TRUE(list.cmds.empty());
}

TEST_F(Canvas, KeysPressTheTopMostShortcutButtons) {
    std::vector<std::string> log;
    auto* play = canvas.make_child<Button>("play");
    play->shortcut_default = true;
    play->on_pressed = [&] { log.push_back("play"); };
    auto* popup = canvas.make_child<Layer>();
    auto* close = popup->make_child<Button>("x");
    close->shortcut_back = true;
    close->on_pressed = [&] { log.push_back("close"); };
    auto* ok = popup->make_child<Button>("ok");
    ok->shortcut_default = true;
    ok->on_pressed = [&] { log.push_back("ok"); };
    // Called only when no visible button takes the back key: the first key_back presses close and
    // logs no pause, and the second, with the popup hidden, gets here.
    canvas.on_back = [&] {
        log.push_back("pause");
        return true;
    };
    EXPECT_TRUE(canvas.key_accept());
    EXPECT_TRUE(canvas.key_back());
    popup->set_visible(false);
    EXPECT_TRUE(canvas.key_accept());
    EXPECT_TRUE(canvas.key_back());
    // With the popup open its buttons win over play, which was added earlier. Hiding the popup
    // takes its shortcuts out of the search.
    EXPECT_EQ(log, (std::vector<std::string>{"ok", "close", "play", "pause"}));
}

TEST_F(Canvas, ButtonMinimumWidthAndNaturalWidth) {
    auto* natural = canvas.make_child<Button>("PLAY");
    auto* wide = canvas.make_child<Button>("PLAY");
    wide->set_custom_minimum_size({600, 0});
    const float w = natural->minimum_size().x;
    // Loose bounds, because the natural width depends on the font and the theme's padding.
    EXPECT_GT(w, 60.0f);
    EXPECT_LT(w, 300.0f);
    EXPECT_FLOAT_EQ(wide->minimum_size().x, 600.0f);
    // The 0 in the custom minimum sets no limit, so the height still comes from the content.
    EXPECT_FLOAT_EQ(wide->minimum_size().y, natural->minimum_size().y);
}

TEST_F(Canvas, ButtonWithStretchedContentGrowsToFitIt) {
    // A navigation-style button: an icon above a label, in a column stretched over the button
    // with a margin of 10; the dot pinned outside the top-right corner does not count.
    auto* row = canvas.make_child<HBox>();
    row->set_anchors_preset(AnchorPreset::BOTTOM_WIDE);
    row->set_gap(0);
    auto* b = row->make_child<Button>();
    b->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
    auto* col = b->make_child<VBox>();
    col->set_anchors_preset(AnchorPreset::FULL_RECT);
    col->set_offsets(10, 10, -10, -10);
    // Plain controls take presses by default, and without this the block would keep them from the
    // button.
    block(col, 80, 80)->mouse_filter = MouseFilter::IGNORE;  // as icons and labels do
    block(col, 120, 40)->mouse_filter = MouseFilter::IGNORE;
    auto* dot = b->make_child<Panel>();
    dot->set_anchors_preset(AnchorPreset::TOP_RIGHT);
    dot->set_offsets(-20, -10, 10, 20);
    row->make_child<Button>()->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
    // Both blocks, the column's default gap of 8 and the margins of 10 above and below: 148 in
    // all.
    EXPECT_FLOAT_EQ(b->minimum_size().y, 80 + 8 + 40 + 20);
    EXPECT_FLOAT_EQ(b->rect().w, 540);
    EXPECT_FLOAT_EQ(row->rect().y, 1920 - 148);
    // Pinned to the button's top-right corner at (540, 1772): 20 to the left and 10 up from there,
    // and it sticks out 10 past the edge.
    EXPECT_EQ(dot->rect(), (Rect2{520, 1920 - 148 - 10, 30, 30}));
    // Presses on the icon or label inside reach the button.
    EXPECT_EQ(canvas.hit_test(col->rect().center()), b);
}

TEST_F(Canvas, DraggingARowScrollsTheListAndCancelsTheRowsPress) {
    auto* scroll = canvas.make_child<Scroll>();
    scroll->set_offsets(0, 0, 500, 400);
    auto* col = scroll->make_child<VBox>();
    col->set_gap(0);
    int presses = 0;
    for (int i = 0; i < 10; ++i) {
        auto* b = col->make_child<Button>("row");
        b->set_custom_minimum_size({0, 100});
        b->on_pressed = [&] { ++presses; };
    }
    // A small wobble is still a tap.
    canvas.pointer_down({250, 250});
    canvas.pointer_move({252, 260});
    canvas.pointer_up({252, 260});
    EXPECT_EQ(presses, 1);
    EXPECT_FLOAT_EQ(scroll->scroll(), 0);
    // A drag upward by 150 scrolls by 150 and presses nothing.
    canvas.pointer_down({250, 300});
    canvas.pointer_move({250, 250});
    // The second move brings the total to 150, counted from where the pointer went down. The
    // distance used up in telling a drag from a tap isn't lost, so the list stays under the
    // finger.
    canvas.pointer_move({250, 150});
    canvas.pointer_up({250, 150});
    EXPECT_EQ(presses, 1);
    EXPECT_FLOAT_EQ(scroll->scroll(), 150);
}
