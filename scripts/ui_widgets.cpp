/*
 * Builds the interface's small parts and hands them over in two ways: builders that take a parent
 * append to it and return a raw pointer the tree owns, while lbl, icon, btn and reward_row return
 * a unique_ptr the caller must add somewhere. The larger builders are made of the smaller ones, so
 * a change to lbl, box or row shows in pills, cards and item lines alike. Game, DB and Ads are
 * globals that may be null, and the code tests them before use. Apart from the advertisement
 * button, whose callbacks run later, each builder finishes its work in the call.
 */
#include "scripts/ui_widgets.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/printf.h>

#include "addons/vemo_core/ads.h"
#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/game_ui.h"
#include "addons/vemo_core/lang.h"
#include "engine/ui/readability.h"
#include "scripts/db.h"
#include "scripts/ui.h"

namespace zul::widgets {

namespace {

// The free-bolts advertisement's placement and its amount when the kit's configuration names none.
constexpr const char* FREE_BOLTS = "free_bolts";
constexpr int64_t FREE_BOLTS_DEFAULT = 30;

std::string upper(std::string s) {
    // The unsigned char parameter matters: toupper is undefined for negative values, which a plain
    // char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

// A name on the left, free space, and a right-aligned value, as one line of a card.
HBox* value_line(VBox* col, const std::string& name, Color name_color, const std::string& value, Color value_color,
                 float size) {
    // The name's label expands and so pushes the value to the right edge. The row is returned so
    // that callers can name it or append to it, as stat_lines does with the change.
    HBox* r = row(col);
    Label* n = r->add_child(lbl(name, size, name_color, HAlign::LEFT));
    n->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
    r->add_child(lbl(value, size, value_color, HAlign::RIGHT))->set_size_flags(SIZE_FILL, SIZE_SHRINK_CENTER);
    return r;
}

}  // namespace

std::string chance_text(double p) {
    // The forge data's weights shown as percentages: fine steps only where the chance is small.
    if (!(p > 0.0)) return "-";
    // The limits test the fraction, not the percentage: 0.0004 gives "0.04%", 0.025 gives "2.5%"
    // and 0.1 already gives "10%". Whole percents are rounded before the cast, because 0.29 * 100
    // is slightly below 29 in a double and the cast alone would give 28.
    const double v = p * 100.0;
    if (p < 0.001) return fmt::format("{:.2f}%", v);
    if (p < 0.1) return fmt::format("{:.1f}%", v);
    return fmt::format("{}%", int64_t(std::round(v)));
}

std::unique_ptr<Label> lbl(const std::string& text, float size, Color color, HAlign align) {
    auto l = GameUI::label(text, size, color);
    l->set_align(align);
    l->mouse_filter = MouseFilter::IGNORE;
    return l;
}

std::unique_ptr<TextureRect> icon(const IconSet& tex, const std::string& name, float size) {
    auto t = std::make_unique<TextureRect>();
    t->set_lazy_image(tex.lazy(name));
    t->set_expand(true);
    t->set_custom_minimum_size({size, size});
    t->set_size_flags(SIZE_SHRINK_CENTER, SIZE_SHRINK_CENTER);
    t->mouse_filter = MouseFilter::IGNORE;
    return t;
}

StyleBox box(Color fill, float radius, Color border, float border_w) {
    StyleBox s;
    s.bg = fill;
    s.set_radius(radius);
    s.border_color = border;
    s.border_width = border_w;
    // Default margins; the style is returned by value, so pill and gear_head replace them on their
    // own copy.
    s.set_margins(16, 8, 16, 8);
    return s;
}

Label* pill(Node* parent, const IconSet& tex, const std::string& icon_name, const std::string& text, Color color) {
    auto* p = parent->make_child<Panel>();
    StyleBox s = box(Color(0.03f, 0.04f, 0.07f, 0.72f), 40.0f);
    s.set_margins(12, 6, 26, 6);
    p->set_style(s);
    p->mouse_filter = MouseFilter::IGNORE;
    p->set_size_flags(SIZE_SHRINK_BEGIN, SIZE_SHRINK_CENTER);
    auto* r = p->make_child<HBox>();
    r->mouse_filter = MouseFilter::IGNORE;
    r->set_gap(10);
    r->add_child(icon(tex, icon_name, 52.0f));
    Label* l = r->add_child(lbl(text, 38.0f, color, HAlign::LEFT));
    l->name = "label";
    l->set_outline(4, Color(0, 0, 0, 0.6f));
    l->set_size_flags(SIZE_FILL, SIZE_SHRINK_CENTER);
    return l;
}

Label* currency_pill(Node* parent, const IconSet& tex, const Currency& currency, const std::string& text) {
    return pill(parent, tex, currency.icon, text, Color::from_hex(currency.color));
}

Control* spacer(Node* parent, bool vertical) {
    auto* c = parent->make_child<Control>();
    c->mouse_filter = MouseFilter::IGNORE;
    if (vertical)
        c->set_size_flags(SIZE_FILL, SIZE_EXPAND_FILL);
    else
        c->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
    return c;
}

std::unique_ptr<Button> btn(const std::string& text, std::function<void()> on_press, ButtonStyle style) {
    auto b = GameUI::button(text, std::move(on_press), style.min_width, style.color);
    if (style.font_size > 0.0f) b->set_font_size(style.font_size);
    return b;
}

Button* free_bolts_ad(Node* parent, ZulUI& ui, ButtonStyle style, std::function<void()> after) {
    // A missing Ads counts as -1, the same as a placement that is off, so one test covers both and
    // Ads is not null below it.
    const int64_t wait_sec = Ads ? Ads->seconds_until(FREE_BOLTS) : -1;
    if (wait_sec < 0) return nullptr;
    // Read once, so the button's text, the bolts added and the toast all name the same amount.
    const int64_t n = Ads->amount(FREE_BOLTS, FREE_BOLTS_DEFAULT);
    const std::string text = wait_sec == 0 ? trf("AD_FREE_BOLTS", n) : trf("AD_WAIT", Fmt::clock(double(wait_sec)));
    ZulUI* u = &ui;
    Button* b = parent->add_child(btn(text, [u, n, after] {
        if (!Ads) return;
        // The advertisement ends some time after the press, when the interface may be gone. The
        // raw pointer u is used only after this weak reference has been found alive.
        WeakRef<Node> alive(u);
        Ads->show_rewarded(FREE_BOLTS, [u, alive, n, after](bool earned) {
            if (!earned || !alive.get()) return;
            // The bolts are added before `after` runs, so a screen it rebuilds reads the new
            // total.
            if (Game) Game->add("bolts", n);
            const Currency& bolts = currency("bolts");
            u->toast(fmt::sprintf("+%d %s", n, tr(bolts.text_key)), Color::from_hex(bolts.color));
            if (after) after();
        });
    }, style));
    b->name = "ad_free_bolts";
    b->set_disabled(wait_sec > 0);
    // Hands over the text of the offer, even while the button itself still shows the wait.
    ui.track_ad_button(b, FREE_BOLTS, trf("AD_FREE_BOLTS", n));
    return b;
}

RewardLook reward_look(const std::string& key) {
    if (const Currency* c = find_currency(key)) return {c->icon, Color::from_hex(c->color)};
    return {"star", Color(1, 1, 1, 1)};
}

std::unique_ptr<HBox> reward_row(const IconSet& tex, const RewardMap& reward, float size) {
    auto r = std::make_unique<HBox>();
    r->name = "reward_row";
    r->mouse_filter = MouseFilter::IGNORE;
    r->set_alignment(BoxAlign::CENTER);
    r->set_gap(12);
    int i = 0;
    for (const auto& [key, amount] : reward) {
        const RewardLook look = reward_look(key);
        // Icons are 1.4 times the text size: 56 units at the default 40.
        r->add_child(icon(tex, look.icon, size * 1.4f));
        Label* l = r->add_child(lbl(Fmt::big(double(amount)), size, look.color));
        l->name = "amount" + std::to_string(i++);
        l->set_outline(4, Color(0, 0, 0, 0.5f));
        l->set_size_flags(SIZE_FILL, SIZE_SHRINK_CENTER);
    }
    return r;
}

Control* dot(Control* parent) {
    // Anchored to the parent's top-right corner, so it follows the parent's size by itself.
    auto* d = parent->make_child<Panel>();
    d->name = "dot";
    d->set_style(box(Color::from_hex("#ff3b3b"), 14.0f, Color(1, 1, 1, 1), 3.0f));
    d->set_anchors(1, 0, 1, 0);
    // Measured from the corner, the dot spans -22 to 6 across and -10 to 18 down: 28 by 28, which
    // the radius of 14 turns into a circle.
    d->set_offsets(-22, -10, 6, 18);
    d->mouse_filter = MouseFilter::IGNORE;
    d->set_visible(false);
    return d;
}

HBox* row(Node* parent) {
    auto* r = parent->make_child<HBox>();
    r->set_gap(12);
    r->mouse_filter = MouseFilter::IGNORE;
    return r;
}

VBox* card(Node* parent, Color color) {
    auto* p = parent->make_child<Panel>();
    p->set_style(box(color, 24.0f, Color(1, 1, 1, 0.08f), 2.0f));
    p->mouse_filter = MouseFilter::IGNORE;
    // The column must stay a direct child of the panel: gear_head looks at the column's parent to
    // find the card's colour.
    auto* col = p->make_child<VBox>();
    col->set_gap(8);
    col->mouse_filter = MouseFilter::IGNORE;
    return col;
}

Color readable_on(Color text, Color fill) {
    // Contrast needs opaque colours, so a translucent fill is first laid over black and the text
    // then over that result.
    const Color bg = composite_over(fill, Color(0, 0, 0, 1));
    // At a luminance of about 0.18 black and white text contrast equally: (0.18 + 0.05) / 0.05 =
    // 4.6 against 1.05 / 0.23, about 4.57. Above it darkening gains more, below it lightening.
    const bool light_fill = relative_luminance(bg) > 0.18f;
    Color c = composite_over(text, bg);
    // Steps stop as soon as the contrast suffices, which keeps the colour near its original; the
    // limit of 20 guarantees an end.
    for (int i = 0; i < 20 && contrast_ratio(c, bg) < MIN_TEXT_CONTRAST; ++i)
        c = light_fill ? c.darkened(0.1f) : c.lightened(0.1f);
    c.a = 1.0f;
    return c;
}

void gear_head(VBox* col, const IconSet& tex, const GearItem* x, int64_t slot) {
    HBox* r = row(col);
    r->name = "gear_head";
    auto* square = r->make_child<Panel>();
    // An empty slot, or a missing DB, gets a neutral grey instead of a rarity colour.
    const Color fill = x && DB ? DB->rarity_color(x->rarity).darkened(0.2f) : Color(0.25f, 0.28f, 0.34f, 1.0f);
    StyleBox s = box(fill, 18.0f, Color(1, 1, 1, 0.18f), 3.0f);
    s.set_margins(8, 8, 8, 8);
    square->set_style(s);
    square->mouse_filter = MouseFilter::IGNORE;
    square->set_size_flags(SIZE_SHRINK_BEGIN, SIZE_SHRINK_CENTER);
    // The icon's file is named after the slot's own name, not its translation.
    const std::string slot_key = slot >= 0 && slot < int64_t(SLOTS.size()) ? SLOTS[size_t(slot)] : "";
    square->add_child(icon(tex, "slot_" + slot_key, 84.0f));
    auto* lines = r->make_child<VBox>();
    lines->mouse_filter = MouseFilter::IGNORE;
    lines->set_gap(2);
    lines->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
    // The square and slot icon are already in place, so an empty slot still shows which slot it
    // is.
    if (!x || !DB) {
        lines->add_child(lbl(tr("EMPTY"), 34.0f, Color(1, 1, 1, 0.6f), HAlign::LEFT))->set_autowrap(true);
        return;
    }
    // The tier colours are data: lift the name until it reads on the card it sits on.
    Color card_fill = Color(0.17f, 0.2f, 0.27f, 1.0f);
    // Uses the real fill of the panel around the column; the value above, equal to card's default
    // colour, serves when the parent is no Panel.
    if (auto* panel = dynamic_cast<Panel*>(col->parent_control())) card_fill = panel->style().bg;
    Label* name = lines->add_child(lbl(DB->rarity_name(x->rarity), 34.0f,
                                       readable_on(DB->rarity_color(x->rarity).lightened(0.2f), card_fill), HAlign::LEFT));
    name->set_autowrap(true);
    name->set_outline(4, Color(0, 0, 0, 0.5f));
    lines->add_child(lbl(trf("LV_SHORT", x->lv), 28.0f, Color(1, 1, 1, 0.85f), HAlign::LEFT));
}

void stat_lines(VBox* col, const GearItem* x, const GearItem* other, bool deltas) {
    struct Stat {
        const char* key;
        int64_t GearItem::*field;
    };
    // Each key serves twice: "atk" gives the translation key "ST_ATK" and the row name "stat_atk".
    // The member pointer lets one loop read all four fields from both items.
    const Stat four[] = {{"atk", &GearItem::atk}, {"hp", &GearItem::hp}, {"def", &GearItem::def}, {"agl", &GearItem::agl}};
    const float size = 30.0f;
    for (const Stat& st : four) {
        const int64_t value = x ? x->*st.field : 0;
        HBox* r = value_line(col, tr("ST_" + upper(st.key)), Color(1, 1, 1, 0.75f), Fmt::big(double(value)),
                             Color(1, 1, 1, 1), size);
        r->name = std::string("stat_") + st.key;
        if (!deltas) continue;
        // A missing item counts as 0 on either side: 120 against 150 gives -30, and 120 against
        // nothing gives +120. An unchanged stat gets no label.
        const int64_t d = value - (other ? other->*st.field : 0);
        if (d == 0) continue;
        // The sign is written by hand and the amount negated, so Fmt::big gets a positive number.
        const std::string text = d > 0 ? "+" + Fmt::big(double(d)) : "-" + Fmt::big(double(-d));
        Label* dl = r->add_child(lbl(text, size * 0.85f, Color::from_hex(d > 0 ? ui_colors::GOOD : ui_colors::BAD), HAlign::RIGHT));
        dl->name = "delta";
        dl->set_size_flags(SIZE_FILL, SIZE_SHRINK_CENTER);
    }
    if (!x || !DB) return;
    for (const auto& [key, value] : x->sub) {
        HBox* r = value_line(col, DB->sub_name(key), Color::from_hex("#c9a6ff"), "+" + Fmt::pct(value),
                             Color::from_hex("#e6d4ff"), size * 0.9f);
        r->name = "sub_" + key.name();
    }
}

}  // namespace zul::widgets
