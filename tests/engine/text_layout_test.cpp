// Text shaping and layout: the font's weight axis, word wrap, line breaks, alignment,
// Vietnamese glyph coverage and the glyph atlas.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/res.h"
#include "engine/text/font.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/text_layout.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/widgets.h"

using namespace zul;

namespace {

// Measures text laid out in the game's own font, then checks two users of that font: labels on a
// canvas and the glyph atlas. The helpers fetch the font and reduce a layout to its width, so
// widths are mostly compared with each other, not with fixed numbers. Tests that hold the font
// stop at once if it is null, since the lines after that dereference it.
std::shared_ptr<Font> game_font() {
    set_res_root(ZUL_SOURCE_DIR);
    return Font::shared("assets/fonts/InterVariable.ttf");
}

float text_width(Font& f, const std::string& s, float size, float weight = 700) {
    TextParams p;
    p.size = size;
    p.weight = weight;
    return layout_text(f, s, p).width;
}

}  // namespace

TEST(TextFont, HasWeightAxisAndHeavierIsWider) {
    auto f = game_font();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->has_weight_axis());
    EXPECT_LE(f->min_weight(), 400);
    EXPECT_GE(f->max_weight(), 800);
    // The lightest and heaviest weights the game draws (those are baked; others use the nearest).
    const float w700 = text_width(*f, "DAMAGE 1250", 40, 700);
    const float w900 = text_width(*f, "DAMAGE 1250", 40, 900);
    // Asks for a clear 2 % gain: a text 300 wide at 700 must pass 306 at 900.
    EXPECT_GT(w900, w700 * 1.02f) << w900 / w700;
    // Widths scale with the size.
    EXPECT_NEAR(text_width(*f, "DAMAGE", 80), 2 * text_width(*f, "DAMAGE", 40), 0.01);
    EXPECT_FALSE(Font::load("/nonexistent/font.ttf"));
}

TEST(TextFont, KerningTightensPairs) {
    auto f = game_font();
    ASSERT_TRUE(f);
    // "AV" is kerned closer than its two letters apart.
    const float pair = text_width(*f, "AV", 100);
    // Laid out one at a time, the letters have no neighbour to be kerned against, so this sum is
    // the unkerned width.
    const float apart = text_width(*f, "A", 100) + text_width(*f, "V", 100);
    EXPECT_LT(pair, apart - 1.0f);
}

TEST(TextFont, VietnameseHasEveryGlyph) {
    auto f = game_font();
    ASSERT_TRUE(f);
    const char32_t text[] = U"Tiếng Việt Nâng cấp nhà máy ĐƯỜNG ỐNG ữ ợ ỹ";
    for (const char32_t* p = text; *p; ++p) {
        if (*p == U' ') continue;
        EXPECT_NE(f->glyph_index(uint32_t(*p)), 0u) << "U+" << std::hex << uint32_t(*p);
    }
    // The shaped text has no missing-glyph boxes (glyph 0).
    std::vector<ShapedGlyph> g;
    f->shape("Nâng cấp nhà máy", 700, g);
    // The loop below would pass on an empty result without checking anything.
    ASSERT_FALSE(g.empty());
    for (const ShapedGlyph& s : g) EXPECT_NE(s.glyph, 0u);
}

TEST(TextLayoutWrap, LineCountsForWidths) {
    auto f = game_font();
    ASSERT_TRUE(f);
    const std::string text = "Forge better gear to beat the boss of this world";
    const float one_line = text_width(*f, text, 34);
    struct Case { float width; int min_lines; int max_lines; };
    // A width of 0 means no wrapping. At 0.3 of the full width, 1 / 0.3 = 3.3 calls for at least 4
    // lines, and a fifth is allowed for room lost at line ends. At 1 no word fits, and as words
    // aren't split, each of the ten gets its own line.
    const Case cases[] = {{0, 1, 1}, {one_line + 1, 1, 1}, {one_line * 0.6f, 2, 2}, {one_line * 0.3f, 4, 5}, {1, 10, 10}};
    for (const Case& c : cases) {
        TextParams p;
        p.size = 34;
        p.wrap_width = c.width;
        const TextLayout l = layout_text(*f, text, p);
        EXPECT_GE(l.line_count(), c.min_lines) << c.width;
        EXPECT_LE(l.line_count(), c.max_lines) << c.width;
        // Leaves out 0, which sets no limit, and 1, where the words are wider than the limit.
        if (c.width > 30) {
            for (float w : l.line_widths) EXPECT_LE(w, c.width + 0.01f) << c.width;
        }
        EXPECT_NEAR(l.height, l.line_count() * f->line_height() * 34, 0.01);
    }
}

TEST(TextLayoutWrap, LineBreaksAndAlignment) {
    auto f = game_font();
    ASSERT_TRUE(f);
    TextParams p;
    p.size = 30;
    p.align = HAlign::CENTER;
    const TextLayout l = layout_text(*f, "WIDE LINE HERE\nX\n\nEND", p);
    EXPECT_EQ(l.line_count(), 4);
    EXPECT_FLOAT_EQ(l.line_widths[2], 0.0f);
    // The short centred line starts near the middle of the block.
    float x_of_x = -1;
    // Finds the X by its height: at size 30 the second line lies within 40 of the first. The third
    // line has no glyphs and END is three lines down, outside that range. With no match, x_of_x
    // stays -1.
    for (const PlacedGlyph& g : l.glyphs)
        if (g.y > l.glyphs.front().y + 1 && g.y < l.glyphs.front().y + 40) x_of_x = g.x;
    EXPECT_NEAR(x_of_x, (l.width - l.line_widths[1]) / 2, 0.5);
    p.align = HAlign::RIGHT;
    const TextLayout r = layout_text(*f, "WIDE LINE HERE\nX", p);
    EXPECT_NEAR(r.glyphs.back().x, r.width - r.line_widths[1], 0.5);
    // Empty text has no lines at all, while the blank line inside the text above counts as one.
    EXPECT_EQ(layout_text(*f, "", p).line_count(), 0);
}

TEST(TextLabel, WrappingLabelHeightFollowsItsWidth) {
    set_res_root(ZUL_SOURCE_DIR);
    UiCanvas canvas;
    auto* label = canvas.make_child<Label>("Forge better gear to beat the boss of this world and win");
    label->set_autowrap(true);
    label->set_font_size(34);
    // Top and bottom offsets are equal, so the height can only come from the wrapped text.
    label->set_offsets(0, 0, 300, 0);
    const int narrow = label->line_count();
    EXPECT_GE(narrow, 3);
    EXPECT_NEAR(label->rect().h, label->text_layout().height, 1.0);
    label->set_offsets(0, 0, 2000, 0);
    EXPECT_EQ(label->line_count(), 1);
}

TEST(TextAtlas, GlyphsAreSharedAcrossSizesAndBlanksTakeNoRoom) {
    auto f = game_font();
    ASSERT_TRUE(f);
    GlyphAtlas atlas;
    const uint32_t a = f->glyph_index('A');
    const AtlasGlyph& g1 = atlas.get(*f, a, 700);
    ASSERT_TRUE(g1.has_image);
    const size_t n = atlas.glyph_count();
    atlas.get(*f, a, 700);
    EXPECT_EQ(atlas.glyph_count(), n);
    EXPECT_FALSE(atlas.get(*f, f->glyph_index(' '), 700).has_image);
    // Another weight is another image; its stem is thicker (at 64 px per em, Inter's I is about
    // 10 px wide at 700 and 13 px at 900).
    const AtlasGlyph& heavy = atlas.get(*f, f->glyph_index('I'), 900);
    const AtlasGlyph& light = atlas.get(*f, f->glyph_index('I'), 700);
    ASSERT_TRUE(heavy.has_image && light.has_image);
    auto inside = [&](const AtlasGlyph& g) {
        int n_in = 0;
        const int y = g.y + g.height / 2;
        for (int x = g.x; x < g.x + g.width; ++x) n_in += atlas.pixels()[size_t(y) * GlyphAtlas::SIZE + x] > 128;
        return n_in;
    };
    EXPECT_GT(inside(heavy), inside(light) + 1);
    EXPECT_GT(atlas.dirty_bottom(), atlas.dirty_top());
}

TEST(TextLabel, MissingFontGivesEmptyTextNotACrash) {
    set_res_root(ZUL_SOURCE_DIR);
    UiCanvas canvas;
    auto theme = std::make_shared<Theme>();
    theme->font_path = "assets/fonts/no_such_font.ttf";
    canvas.set_theme(theme);
    auto* label = canvas.make_child<Label>("Hello");
    EXPECT_EQ(label->minimum_size(), (Vec2{0, 0}));
    EXPECT_EQ(label->line_count(), 0);
    DrawList list;
    canvas.build_draw_list(list);
    EXPECT_TRUE(list.cmds.empty());
}
