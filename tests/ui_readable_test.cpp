// Readable and pressable on a phone, for every screen and popup the interface can show: each
// state of the player record below is combined with every screen and popup that opens by name,
// the comparison popup and the gear popup of every slot, in both languages and in portrait and
// landscape windows. For every control then on the screen:
//   - a control that takes a press has a press area of at least 44 CSS px on a phone, and no
//     two press areas overlap;
//   - no text is smaller than 12 CSS px, nor drawn below 80 % of its size, nor wider or taller
//     than its rectangle;
//   - every text on a filled control (a button, a panel, a card) reaches 4.5:1 against that
//     fill, enabled or disabled.
// Nothing here lists controls: the walk reads whatever the interface built, so a line that a
// later change adds to a popup is held to the same rules.
#include <cmath>
#include <functional>
#include <optional>

#include "addons/vemo_core/game_ui.h"
#include "engine/ui/readability.h"
#include "engine/ui/ui_snapshot.h"
#include "scripts/popups/popup.h"
#include "scripts/ui_colors.h"
#include "tests/record_fixture.h"
#include "tests/ui_popup_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

// What a text is drawn on: the nearest filled button or panel above it, translucent fills
// laid over what lies below them. Empty when the text sits straight on the 3D scene.
std::optional<Color> fill_behind(Control* c, const std::function<Color()>& scene) {
    std::vector<Color> layers;
    for (Control* p = c; p; p = p->parent_control()) {
        Color bg(0, 0, 0, 0);
        if (auto* b = dynamic_cast<Button*>(p)) {
            const StyleBox& s = b->style(b->current_look());
            if (s.draw_center) bg = s.bg;
        } else if (auto* panel = dynamic_cast<Panel*>(p)) {
            const StyleBox& s = panel->style();
            if (s.draw_center) bg = s.bg;
        }
        if (bg.a <= 0.0f) continue;
        layers.push_back(bg);
        if (bg.a >= 0.999f) break;
    }
    if (layers.empty()) return std::nullopt;
    Color out = layers.back().a >= 0.999f ? layers.back() : composite_over(layers.back(), scene());
    for (auto it = layers.rbegin() + 1; it != layers.rend(); ++it) out = composite_over(*it, out);
    return out;
}

Color text_color(Control& c) {
    if (auto* b = dynamic_cast<Button*>(&c)) return b->font_color(b->current_look());
    return dynamic_cast<Label&>(c).color();
}

bool is_ancestor(Control* a, Control* b) {
    for (Control* p = b ? b->parent_control() : nullptr; p; p = p->parent_control())
        if (p == a) return true;
    return false;
}

std::string rect_text(const Rect2& r) {
    return "[" + std::to_string(int(r.x)) + "," + std::to_string(int(r.y)) + "," + std::to_string(int(r.w)) + "," +
           std::to_string(int(r.h)) + "]";
}

class ReadableTest : public PopupTest {
protected:
    void load_game_data() {
        const char* names[] = {"campaign", "enemies", "forge", "levels", "ranks", "raid", "balance"};
        Json* into[] = {&docs.campaign, &docs.enemies, &docs.forge, &docs.levels, &docs.ranks, &docs.raid, &docs.balance};
        for (size_t i = 0; i < 7; ++i)
            ASSERT_TRUE(json_read_file(std::string(ZUL_SOURCE_DIR) + "/data/" + names[i] + ".json", *into[i])) << names[i];
    }

    struct Findings {
        float smallest_target = 1e9f;
        float smallest_font = 1e9f;
        float lowest_contrast = 1e9f;
        int screens = 0;
        int controls = 0;
    };

    // Checks every control on the screen now against the rules above.
    void check_screen(const std::string& where, Findings& seen) {
        const Vec2 screen = canvas->canvas_size();
        const ReadableMinimums floor = readable_minimums(screen);
        const std::vector<UiControlInfo> shown = visible_controls(*ui->root);
        std::vector<const UiControlInfo*> presses;
        ++seen.screens;
        seen.controls += int(shown.size());
        for (const UiControlInfo& info : shown) {
            Control* c = info.control;
            const std::string what = where + ": '" + info.name + "' \"" + info.text + "\" " + rect_text(info.rect);
            if (info.pressable) {
                // The dim behind a popup takes the presses of the whole screen: not a target.
                const bool backdrop = info.rect.w >= screen.x - 1 && info.rect.h >= screen.y - 1;
                // Reachable only when a press at its middle lands on it (not under a popup).
                const bool reachable = canvas->hit_test(info.hit.center()) == c;
                if (!backdrop && reachable) {
                    presses.push_back(&info);
                    // A target partly scrolled out of its list is pressed once scrolled in.
                    const bool whole = std::abs(info.hit.w - info.rect.w) < 0.5f && std::abs(info.hit.h - info.rect.h) < 0.5f;
                    if (whole) {
                        seen.smallest_target = std::min({seen.smallest_target, info.hit.w, info.hit.h});
                        EXPECT_GE(info.hit.w + 0.5f, floor.target) << what << " too narrow to press";
                        EXPECT_GE(info.hit.h + 0.5f, floor.target) << what << " too low to press";
                    }
                }
            }
            if (info.font <= 0.0f) continue;
            seen.smallest_font = std::min(seen.smallest_font, info.font);
            EXPECT_GE(info.font + 0.01f, floor.text) << what << " text of " << info.font << " units";
            EXPECT_GE(info.scale, MIN_TEXT_SCALE) << what << " text squeezed";
            if (auto* l = dynamic_cast<Label*>(c)) {
                const TextLayout& t = l->text_layout();
                const Rect2 r = l->current_rect();
                EXPECT_LE(t.width, r.w + 1.0f) << what << " text wider than its label (" << t.width << ")";
                EXPECT_LE(t.height, r.h + 1.0f) << what << " text taller than its label (" << t.height << ")";
            } else if (auto* b = dynamic_cast<Button*>(c)) {
                const Vec2 need = b->content_minimum_size();
                const Rect2 r = b->current_rect();
                EXPECT_LE(need.x, r.w + 1.0f) << what << " text wider than its button";
                EXPECT_LE(need.y, r.h + 1.0f) << what << " text taller than its button";
            }
            EXPECT_GE(info.rect.x, -1.0f) << what << " off the screen";
            EXPECT_LE(info.rect.x + info.rect.w, screen.x + 1.0f) << what << " off the screen";
            // Over the 3D scene a translucent fill is judged over black and over white.
            for (Color scene : {Color(0, 0, 0, 1), Color(1, 1, 1, 1)}) {
                const std::optional<Color> bg = fill_behind(c, [scene] { return scene; });
                if (!bg) break;
                // A translucent text colour shows blended with its fill; a faded control (its
                // own or an ancestor's opacity) blends both with what lies behind.
                float opacity = 1.0f;
                for (Control* p = c; p; p = p->parent_control()) opacity *= p->modulate().a;
                Color text = composite_over(text_color(*c), *bg);
                Color under = *bg;
                text = composite_over(Color(text.r, text.g, text.b, opacity), scene);
                under = composite_over(Color(under.r, under.g, under.b, opacity), scene);
                const float ratio = contrast_ratio(text, under);
                seen.lowest_contrast = std::min(seen.lowest_contrast, ratio);
                EXPECT_GE(ratio, MIN_TEXT_CONTRAST) << what << " contrast " << ratio << " on " << under.to_hex_rgba()
                                                    << (info.disabled ? " (disabled)" : "");
            }
        }
        // A popup's panel stays wholly in the window; what does not fit scrolls inside it.
        if (Control* panel = ui->popup_panel()) {
            const Rect2 r = panel->visual_rect();
            EXPECT_TRUE(r.x >= -1 && r.y >= -1 && r.x + r.w <= screen.x + 1 && r.y + r.h <= screen.y + 1)
                << where << ": the panel " << rect_text(r) << " leaves the window";
        }
        for (size_t i = 0; i < presses.size(); ++i)
            for (size_t j = i + 1; j < presses.size(); ++j) {
                const UiControlInfo& a = *presses[i];
                const UiControlInfo& b = *presses[j];
                if (is_ancestor(a.control, b.control) || is_ancestor(b.control, a.control)) continue;
                const Rect2 both = a.hit.intersect(b.hit);
                EXPECT_FALSE(both.w > 0.5f && both.h > 0.5f)
                    << where << ": press areas of '" << a.name << "' " << rect_text(a.hit) << " and '" << b.name
                    << "' " << rect_text(b.hit) << " overlap";
            }
    }
};

}  // namespace

// Every look of every button colour the kit draws: its text on its own fill.
TEST(ButtonContrast, EveryLookOfEveryButtonColourReadsAtFourAndAHalfToOne) {
    const auto theme = GameUI::make_theme(Color::from_hex(ui_colors::ACCENT), 34.0f, "yellow");
    Control holder;
    holder.set_theme(theme);
    const ButtonLook looks[] = {ButtonLook::NORMAL, ButtonLook::HOVER, ButtonLook::PRESSED, ButtonLook::DISABLED};
    const char* names[] = {"theme", "yellow", "blue", "green", "red"};
    for (const char* color : names) {
        Button* b = holder.add_child(GameUI::button("X", nullptr, 0.0f, color));
        for (ButtonLook look : looks) {
            const float ratio = contrast_ratio(b->font_color(look), composite_over(b->style(look).bg, Color(0, 0, 0, 1)));
            EXPECT_GE(ratio, MIN_TEXT_CONTRAST) << color << " look " << int(look) << ": " << ratio;
        }
        // A disabled button must look different from an enabled one of the same colour.
        EXPECT_GT(contrast_ratio(b->style(ButtonLook::NORMAL).bg, b->style(ButtonLook::DISABLED).bg), 2.0f) << color;
    }
}

TEST(ReadableMinimums, FortyFourAndTwelveCssPixelsAlongThePhonesShortSide) {
    struct Case {
        Vec2 canvas;
        float target, text;
    };
    const Case cases[] = {{{1080, 1920}, 122, 33}, {{1080, 2340}, 122, 33}, {{2276, 1280}, 144, 39}, {{1280, 1280}, 144, 39}};
    for (const Case& c : cases) {
        const ReadableMinimums m = readable_minimums(c.canvas);
        EXPECT_EQ(m.target, c.target) << c.canvas.x << "x" << c.canvas.y;
        EXPECT_EQ(m.text, c.text) << c.canvas.x << "x" << c.canvas.y;
    }
    EXPECT_NEAR(contrast_ratio(Color(1, 1, 1), Color(0, 0, 0)), 21.0f, 0.01f);
    EXPECT_NEAR(contrast_ratio(Color::from_hex("#767676"), Color(1, 1, 1)), 4.54f, 0.01f);
}

TEST_F(ReadableTest, EveryControlOfEveryScreenAndPopupInBothLanguagesAndOrientations) {
    ASSERT_NO_FATAL_FAILURE(load_game_data());
    ASSERT_NO_FATAL_FAILURE(start_ui(R"({"placements": {"forge_skip": {"cooldown_sec": 240},
        "free_bolts": {"cooldown_sec": 300}, "bonus_forge": {"cooldown_sec": 360}, "double_coins": {"cooldown_sec": 300}}})"));
    Rng rng;
    rng.seed(7);
    struct Record {
        const char* what;
        std::function<void(PlayerState&)> set;
        bool ads_waiting = false;
    };
    const std::vector<Record> records = {
        {"new player", [](PlayerState&) {}},
        {"mid game", [&](PlayerState& r) {
             r.level = 20; r.best = 40; r.stage = 40; r.forge_lv = 3; r.coins = 99999; r.gems = 500; r.bolts = 80;
             r.turbo = 3; r.raid_best = 1; r.keys = 1; r.rank = 2; r.claimed = {0};
             r.passive_t = clock - 7200;
             for (int64_t s = 0; s < 8; s += 2) r.equip[size_t(s)] = DB->make_gear(rng, 5, s, 20);
         }},
        {"waiting", [&](PlayerState& r) {
             r.level = 30; r.best = 60; r.stage = 60; r.forge_lv = 4; r.forge_end = clock + 40000; r.turbo = 99;
             r.keys = 0; r.raid_best = int64_t(DB->raid_floors().size()); r.crate_day = today; r.passive_t = clock - 60;
             for (int64_t s = 0; s < 8; ++s) r.equip[size_t(s)] = DB->make_gear(rng, 9, s, 30);
         }, true},
        {"last levels", [&](PlayerState& r) {
             r.level = 200; r.best = 500; r.stage = 500; r.forge_lv = DB->forge_max(); r.rank = 99;
             r.coins = 0; r.gems = 0; r.bolts = 0;
         }},
    };
    Findings seen;
    for (const Vec2 v : {Vec2{540, 960}, Vec2{1080, 1920}, Vec2{960, 540}, Vec2{1280, 720}})
        for (const char* code : {"en", "vi"}) {
            canvas->set_viewport(int(v.x), int(v.y));
            lang->set_language(code);
            for (const Record& rec : records) {
                test_record(*Game) = PlayerState{};
                rec.set(test_record(*Game));
                if (rec.ads_waiting)
                    for (const char* ad : {"free_bolts", "bonus_forge", "forge_skip", "double_coins"})
                        if (Ads->seconds_until(ad) == 0) {
                            ads->show_rewarded(ad, [](bool) {});
                            ASSERT_TRUE(finish_ad(true));
                        }
                std::vector<std::pair<std::string, std::function<void()>>> opens;
                for (const std::string& n : ZulUI::screen_names())
                    opens.push_back({n, [this, n] {
                                         if (n != "menu") ui->show_hud();
                                         ui->show_by_name(n);
                                     }});
                opens.push_back({"compare", [&] {
                                     ui->show_hud();
                                     ui->show_compare(DB->make_gear(rng, 3, 0, 10));
                                 }});
                for (int64_t s = 0; s < 8; ++s)
                    opens.push_back({"gear " + std::to_string(s), [this, s] {
                                         ui->show_hud();
                                         ui->show_gear_info(s);
                                     }});
                for (const auto& [name, open] : opens) {
                    open();
                    frames(30);
                    check_screen(std::to_string(int(v.x)) + "x" + std::to_string(int(v.y)) + " " + code + " " +
                                     rec.what + " " + name,
                                 seen);
                    ui->close_modal();
                    frames(1);
                }
            }
        }
    // The measurements of the walk, for whoever reads the log.
    std::printf("%d screens, %d controls: smallest press target %.1f, smallest text %.1f, lowest contrast %.2f\n",
                seen.screens, seen.controls, seen.smallest_target, seen.smallest_font, seen.lowest_contrast);
    // The walk must have seen the screens and their controls, not an empty canvas.
    EXPECT_GT(seen.controls, seen.screens * 20);
}
