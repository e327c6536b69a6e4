// The interface's button styles: a named look gives the button its kit colour, and a style's
// width and font size reach the button; a style left at 0 keeps the text's width and the
// theme's font size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addons/vemo_core/game_ui.h"
#include "engine/core/res.h"
#include "engine/core/scene_tree.h"
#include "scripts/ui_widgets.h"

using namespace zul;

namespace {

// Checks that a button built from a named style ends up with the same fills as a plain kit button
// of the matching colour, and that width and font overrides reach it. Both tests put their buttons
// on one themed canvas under the fixture's scene tree. GoogleTest builds a fresh fixture for each
// test, so no buttons carry over between them.
struct ButtonStyleTest : ::testing::Test {
    void SetUp() override {
        set_res_root(ZUL_SOURCE_DIR);
        canvas = tree.root()->make_child<UiCanvas>();
        canvas->set_theme(GameUI::make_theme(Color::from_hex("#ffb52e"), 34, "yellow"));
    }
    SceneTree tree;
    UiCanvas* canvas = nullptr;
};

TEST_F(ButtonStyleTest, AStyleGivesItsColourWidthAndFontSize) {
    struct Case {
        widgets::ButtonStyle style;
        const char* kit_color;
        float min_width;  // 0: the text's
        float font_size;  // 0: the theme's
    };
    // The last two rows chain width and font in opposite orders, so neither call may drop what the
    // other set.
    const std::vector<Case> cases = {
        {widgets::PRIMARY, "green", 0.0f, 0.0f},
        {widgets::SECONDARY.width(330.0f), "blue", 330.0f, 0.0f},
        {widgets::SPECIAL.font(28.0f), "yellow", 0.0f, 28.0f},
        {widgets::DANGER.width(200.0f).font(48.0f), "red", 200.0f, 48.0f},
        {widgets::PRIMARY.font(48.0f).width(620.0f), "green", 620.0f, 48.0f},
    };
    // Read from a kit button under the same theme, so the expected default follows the theme
    // instead of repeating its number.
    const float theme_font = canvas->add_child(GameUI::button("OK", nullptr, 0.0f, "green"))->font_size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kit_color);
        int presses = 0;
        // The callback holds a reference to this pass's counter while the button stays on the
        // canvas, so press it only within the same pass.
        Button* b = canvas->add_child(widgets::btn("OK", [&] { ++presses; }, c.style));
        Button* kit = canvas->add_child(GameUI::button("OK", nullptr, 0.0f, c.kit_color));
        EXPECT_EQ(b->style(ButtonLook::NORMAL).bg, kit->style(ButtonLook::NORMAL).bg);
        EXPECT_EQ(b->style(ButtonLook::HOVER).bg, kit->style(ButtonLook::HOVER).bg);
        EXPECT_FLOAT_EQ(b->font_size(), c.font_size > 0.0f ? c.font_size : theme_font);
        // With no width set, "OK" must stay under 300; a stray 330 or 620 would fail.
        if (c.min_width > 0.0f)
            EXPECT_FLOAT_EQ(b->minimum_size().x, c.min_width);
        else
            EXPECT_LT(b->minimum_size().x, 300.0f);
        b->press();
        EXPECT_EQ(presses, 1);
    }
}

TEST_F(ButtonStyleTest, TheNamedLooksDiffer) {
    const std::vector<widgets::ButtonStyle> looks = {widgets::PRIMARY, widgets::SECONDARY, widgets::SPECIAL,
                                                     widgets::DANGER};
    std::vector<Color> fills;
    for (const widgets::ButtonStyle& s : looks) {
        EXPECT_TRUE(GameUI::is_button_color(s.color)) << s.color;
        fills.push_back(canvas->add_child(widgets::btn("OK", nullptr, s))->style(ButtonLook::NORMAL).bg);
    }
    // Starting j after i compares each pair once and no fill with itself: four looks give six
    // checks.
    for (size_t i = 0; i < fills.size(); ++i)
        for (size_t j = i + 1; j < fills.size(); ++j) EXPECT_NE(fills[i], fills[j]) << i << " " << j;
}

}  // namespace
