/*
 * Builds the interface's widgets, theme and small animations, and the sponsor card through which
 * rewarded advertisements are shown. A colour name is looked up in one table, and button_looks
 * turns the result into the style boxes that single buttons and the theme both use. Animations are
 * tweens that hold their control weakly. install_sponsor_card places a presenter in Ads, so Ads
 * must exist before it is called; a show then adds a card to the canvas, and the countdown, the
 * close button or the card's destruction reports the outcome back.
 */
#include "addons/vemo_core/game_ui.h"

#include <cctype>
#include <cmath>
#include <map>
#include <mutex>

#include "addons/vemo_core/ads.h"
#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/sfx.h"
#include "engine/core/res.h"
#include "engine/core/scene_tree.h"
#include "engine/os/project_settings.h"

namespace zul::GameUI {

namespace {

// site_url appends its own "?" and parameters, so this address must not contain a query.
constexpr const char* STUDIO_GAMES_URL = "https://korveth.com/games";
// The project setting that names the game in the studio site's addresses.
constexpr const char* SITE_SOURCE_SETTING = "vemo_core/site_source";

// The two colours from which button_looks derives the borders, shades and shadows of a button.
struct ButtonColors {
    Color fill;
    Color lip;  // the darker edge under the button
};

// One text colour for every button fill: near-black, which reads at 5.7:1 or better on all
// four fills and on their hover and pressed shades.
constexpr Color BUTTON_TEXT = Color(0.082f, 0.071f, 0.047f, 1.0f);
// A disabled button keeps a trace of its colour on a dark fill and a light label.
constexpr Color DISABLED_BASE = Color(0.149f, 0.169f, 0.212f, 1.0f);
constexpr Color DISABLED_TEXT = Color(0.9f, 0.914f, 0.937f, 1.0f);
// 0 would leave the fill as it is and 1 would give DISABLED_BASE itself.
constexpr float DISABLED_DIM = 0.8f;  // how far the fill moves toward DISABLED_BASE

// Names must match exactly, including case. On an unknown name out is left untouched, so a caller
// must test the result before using it.
bool colors_for(const std::string& name, ButtonColors& out) {
    static const std::map<std::string, ButtonColors> table = {
        {"green", {Color::from_hex("#36c75a"), Color::from_hex("#1f8a3b")}},
        {"blue", {Color::from_hex("#3a8dff"), Color::from_hex("#2359b8")}},
        {"yellow", {Color::from_hex("#ffb52e"), Color::from_hex("#c4770c")}},
        {"red", {Color::from_hex("#ff5252"), Color::from_hex("#b32a2a")}},
    };
    auto it = table.find(name);
    if (it == table.end()) return false;
    out = it->second;
    return true;
}

// The four looks of a rounded game button with a darker lip below it.
void button_looks(const ButtonColors& c, StyleBox looks[4]) {
    // The other three looks are copies of this one with a few changes, so radius, border width and
    // margins stay equal and a button does not change its size between states.
    StyleBox n;
    n.bg = c.fill;
    n.set_radius(26);
    n.border_width = 4;
    n.border_color = c.fill.lightened(0.25f);
    n.shadow_color = c.lip;
    n.shadow_size = 1;
    n.shadow_offset = {0, 8};
    // The bottom margin is 4 larger than the top one, which lifts the text a little above the
    // middle.
    n.set_margins(30, 14, 30, 18);
    StyleBox h = n;
    h.bg = c.fill.lightened(0.12f);
    StyleBox p = n;
    p.bg = c.fill.darkened(0.08f);
    // The lip shrinks from 8 to 3, so the button appears pushed down onto it.
    p.shadow_offset = {0, 3};
    StyleBox d = n;
    d.bg = c.fill.lerp(DISABLED_BASE, DISABLED_DIM);
    // The border moves less far toward the dark base than the fill does, so more of the button's
    // colour survives there.
    d.border_color = c.fill.lerp(DISABLED_BASE, 0.55f);
    d.shadow_color = DISABLED_BASE.darkened(0.4f);
    // The order is normal, hover, pressed, disabled; apply_button_color and make_theme both read
    // the array by these positions.
    looks[0] = n;
    looks[1] = h;
    looks[2] = p;
    looks[3] = d;
}

// A control that has not been added yet has no tree, so the current one is used. That may be null
// as well, which is why the callers test the result. The control itself must not be null.
SceneTree* tree_of(Control* c) { return c->tree() ? c->tree() : SceneTree::current(); }

}  // namespace

// The caller owns the label until it hands it to a parent. Mouse input is ignored so that a press
// on the text reaches the control behind it.
std::unique_ptr<Label> label(const std::string& text, float font_size, Color color) {
    auto l = std::make_unique<Label>(text);
    l->set_font_size(font_size);
    l->set_color(color);
    l->mouse_filter = MouseFilter::IGNORE;
    return l;
}

bool is_button_color(const std::string& color) {
    ButtonColors c;
    return colors_for(color, c);
}

// An unknown name changes nothing, so the button keeps the styles it had.
void apply_button_color(Button& b, const std::string& color) {
    ButtonColors c;
    if (!colors_for(color, c)) return;
    StyleBox looks[4];
    button_looks(c, looks);
    b.set_style(ButtonLook::NORMAL, looks[0]);
    b.set_style(ButtonLook::HOVER, looks[1]);
    b.set_style(ButtonLook::PRESSED, looks[2]);
    b.set_style(ButtonLook::DISABLED, looks[3]);
    for (ButtonLook l : {ButtonLook::NORMAL, ButtonLook::HOVER, ButtonLook::PRESSED}) b.set_font_color(l, BUTTON_TEXT);
    b.set_font_color(ButtonLook::DISABLED, DISABLED_TEXT);
}

std::unique_ptr<Button> button(const std::string& text, std::function<void()> on_press, float min_width,
                               const std::string& color) {
    auto b = std::make_unique<Button>(text);
    // The click sound is part of this handler, so code that assigns on_pressed anew also removes
    // the sound. An empty on_press is allowed and leaves a button that just clicks.
    b->on_pressed = [cb = std::move(on_press)] {
        if (Sfx) Sfx->play("click", -4.0, 0.05);
        if (cb) cb();
    };
    if (min_width > 0.0f) b->set_custom_minimum_size({min_width, 0.0f});
    apply_button_color(*b, color);
    return b;
}

// A font size of zero or less, or NaN, becomes 34. The accent colours the progress bar in any
// case, but the buttons only when button_color is not in the table.
std::shared_ptr<Theme> make_theme(Color accent, float font_size, const std::string& button_color) {
    auto t = std::make_shared<Theme>();
    t->font_path = FONT_PATH;
    t->font_size = font_size > 0.0f ? font_size : 34.0f;
    t->font_weight = 700.0f;
    t->font_color = Color(1, 1, 1, 1);

    t->panel.bg = Color(0.11f, 0.13f, 0.17f, 0.96f);
    t->panel.set_radius(28);
    t->panel.border_width = 3;
    t->panel.border_color = Color(1, 1, 1, 0.12f);
    t->panel.shadow_color = Color(0, 0, 0, 0.45f);
    t->panel.shadow_size = 18;
    t->panel.shadow_offset = {0, 8};
    t->panel.set_margins(24, 20, 24, 20);

    ButtonColors c;
    // An unknown name falls back to the accent, with a lip 35 % darker to keep the raised look.
    if (!colors_for(button_color, c)) c = {accent, accent.darkened(0.35f)};
    StyleBox looks[4];
    button_looks(c, looks);
    t->button_normal = looks[0];
    t->button_hover = looks[1];
    t->button_pressed = looks[2];
    t->button_disabled = looks[3];
    t->button_font_color = BUTTON_TEXT;
    t->button_font_hover_color = BUTTON_TEXT;
    t->button_font_pressed_color = BUTTON_TEXT;
    t->button_font_disabled_color = DISABLED_TEXT;
    // Dark text on a bright fill needs no outline; the disabled label's trace of one is dark.
    t->button_font_outline_color = Color(0.05f, 0.05f, 0.12f, 0.85f);
    t->button_outline_size = 0;

    t->progress_bg.bg = Color(0, 0, 0, 0.5f);
    t->progress_bg.set_radius(12);
    t->progress_bg.set_margins(4, 4, 4, 4);
    t->progress_fill.bg = accent;
    t->progress_fill.set_radius(9);
    return t;
}

void pop_in(Control* control) {
    if (control == nullptr) return;
    SceneTree* tree = tree_of(control);
    // Tested before the control is touched: without a tween to bring it back, it would stay small
    // and fully transparent.
    if (tree == nullptr) return;
    // The start state is set here and not left to the tween, so the control is not seen at full
    // size first.
    control->set_scale({0.6f, 0.6f});
    control->set_opacity(0.0f);
    WeakRef<Control> ref(control);
    Tween* t = tree->create_tween(control);
    t->method([ref](double f) {
         // BACK_OUT runs past 1 before it settles, so the control briefly grows beyond its size: f
         // = 1.1 gives a scale of 1.04. Opacity has its own linear step, which does not overshoot.
         if (Control* c = ref.get()) c->set_scale({float(0.6 + 0.4 * f), float(0.6 + 0.4 * f)});
     }, 0.28, Ease::BACK_OUT)
        .parallel()
        .method([ref](double f) {
            if (Control* c = ref.get()) c->set_opacity(float(f));
        }, 0.16, Ease::LINEAR);
}

// Writes absolute scales, so a scale the control had before is replaced. The first step ends at
// 1.07, where the second begins, and the second ends at 1, so a repeat starts without a jump.
void pulse(Control* control) {
    if (control == nullptr) return;
    SceneTree* tree = tree_of(control);
    if (tree == nullptr) return;
    WeakRef<Control> ref(control);
    auto set = [ref](double s) {
        if (Control* c = ref.get()) c->set_scale({float(s), float(s)});
    };
    Tween* t = tree->create_tween(control);
    t->method([set](double f) { set(1.0 + 0.07 * f); }, 0.5, Ease::SINE_IN_OUT)
        .method([set](double f) { set(1.07 - 0.07 * f); }, 0.5, Ease::SINE_IN_OUT)
        .set_loops(0);
}

// With no tree, or a duration that is zero, negative or NaN, the final text is written at once.
void count_up(Label* label, double from, double to, double seconds, const std::string& prefix) {
    if (label == nullptr) return;
    SceneTree* tree = tree_of(label);
    if (tree == nullptr || !(seconds > 0.0)) {
        label->set_text(prefix + Fmt::big(to));
        return;
    }
    label->set_text(prefix + Fmt::big(from));
    WeakRef<Label> ref(label);
    Tween* t = tree->create_tween(label);
    t->method([ref, from, to, prefix](double f) {
        // The end uses the target itself, not the interpolated sum. Fmt::big cuts digits, so a sum
        // that rounding left at 999.9999 would read "999" where 1000 must read "1K".
        if (Label* l = ref.get()) l->set_text(prefix + Fmt::big(f >= 1.0 ? to : from + (to - from) * f));
    }, seconds, Ease::CUBIC_OUT);
}

// Returns a shared picture by its resource path, or null when it cannot be loaded. The cache keeps
// its pictures until the program ends.
std::shared_ptr<const Image> image(const std::string& rel) {
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const Image>> cache;
    // Held during loading too, so two threads asking for the same picture do not load it twice.
    std::lock_guard<std::mutex> guard(lock);
    auto it = cache.find(rel);
    if (it != cache.end()) return it->second;
    Image img = load_image(res_path(rel));
    // A failure is not stored, so the next call tries to load again.
    if (img.empty()) return nullptr;
    auto shared = std::make_shared<const Image>(std::move(img));
    cache[rel] = shared;
    return shared;
}

// Gap and badge follow the font size: 20 gives a gap of 8 and a badge of 30 by 30. If the badge
// cannot be loaded, the row holds the text alone.
std::unique_ptr<Control> brand_tag(float font_size) {
    auto row = std::make_unique<HBox>();
    row->set_gap(font_size * 0.4f);
    row->set_alignment(BoxAlign::CENTER);
    if (auto badge = image(BADGE_PATH)) {
        auto* icon = row->make_child<TextureRect>();
        icon->set_image(badge);
        icon->set_expand(true);
        icon->set_custom_minimum_size({font_size * 1.5f, font_size * 1.5f});
        icon->set_size_flags(SIZE_SHRINK_CENTER, SIZE_SHRINK_CENTER);
    }
    auto* text = row->add_child(label("KORVETH GAMES", font_size, Color(1, 1, 1, 0.78f)));
    text->set_font_weight(800);
    text->set_outline(3, Color(0, 0, 0, 0.5f));
    return row;
}

namespace {

// A text written into an address as a query value, percent-encoded, so that no text can change
// where the address leads.
std::string query_value(const std::string& text) {
    std::string enc;
    // The bytes must be unsigned: isalnum is undefined for negative values, and a negative byte
    // would give an index outside HEX. Text in UTF-8 is encoded byte by byte, so "é" becomes
    // "%C3%A9".
    for (unsigned char ch : text) {
        if (std::isalnum(ch) || ch == '-' || ch == '_' || ch == '.' || ch == '~') {
            enc += char(ch);
        } else {
            static const char* HEX = "0123456789ABCDEF";
            enc += '%';
            // The high four bits come first: "/" is byte 2F and becomes "%2F".
            enc += HEX[ch >> 4];
            enc += HEX[ch & 15];
        }
    }
    return enc;
}

}  // namespace

std::string site_url(const std::string& source) {
    // Which game sent the visitor: the project setting, "zultanks" when the project names none.
    const std::string game = project_setting(SITE_SOURCE_SETTING, "zultanks");
    std::string url = STUDIO_GAMES_URL;
    url += "?utm_source=";
    // Both values are encoded, so an "&" or "#" in the setting or in source cannot start another
    // parameter or cut the address short.
    url += query_value(game);
    url += "&utm_medium=";
    url += query_value(source);
    return url;
}

// ---------------------------------------------------------------------------- sponsor card

namespace {

// The full-screen sponsor card: counts down, then completes earned; the close button ends it
// early, not earned. The completion runs exactly once, also when the card is freed unfinished.
class SponsorCard : public Layer {
public:
    SponsorCard(std::string placement, RewardedAds::Done done) : _done(std::move(done)) {
        name = "SponsorCard";
        mouse_filter = MouseFilter::STOP;  // over everything: nothing below takes a press
        (void)placement;
        // Made before the card, so the card is drawn on top of it.
        auto* dim = make_child<Panel>();
        StyleBox dim_style;
        dim_style.bg = Color(0.02f, 0.03f, 0.06f, 0.88f);
        dim->set_style(dim_style);
        dim->set_anchors_preset(AnchorPreset::FULL_RECT);

        auto* center = make_child<Center>();
        center->set_anchors_preset(AnchorPreset::FULL_RECT);
        auto* card = center->make_child<Panel>();
        StyleBox cs;
        cs.bg = Color(0.13f, 0.15f, 0.21f, 1);
        cs.set_radius(36);
        cs.border_width = 4;
        cs.border_color = Color::from_hex("#ffb52e").lightened(0.2f) * Color(1, 1, 1, 0.6f);
        cs.shadow_color = Color(0, 0, 0, 0.6f);
        cs.shadow_size = 30;
        cs.shadow_offset = {0, 12};
        cs.set_margins(36, 28, 36, 36);
        card->set_style(cs);
        card->set_custom_minimum_size({900, 0});
        // Kept for enter_tree, which animates the card alone while the dark backdrop stands still.
        _card = card;

        auto* col = card->make_child<VBox>();
        col->set_gap(24);
        auto* top = col->make_child<HBox>();
        auto* tag = top->add_child(label("SPONSORED", 30, Color(1, 1, 1, 0.6f)));
        tag->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
        auto close = button("×", nullptr, 96, "red");
        close->set_font_size(54);
        close->shortcut_back = true;
        WeakRef<SponsorCard> self(this);
        // Replaces the handler that button installed, and with it the click sound; finish plays
        // its own, so a press is heard once.
        close->on_pressed = [self] {
            if (SponsorCard* s = self.get()) s->finish(false);
        };
        _close = top->add_child(std::move(close));

        auto* art = col->make_child<Control>();
        art->set_custom_minimum_size({0, 700});
        art->set_clip_contents(true);
        auto* grad = art->make_child<GradientRect>();
        grad->set_anchors_preset(AnchorPreset::FULL_RECT);
        grad->set_colors(Color::from_hex("#4fb3ff"), Color::from_hex("#1d3f8f"));
        auto* art_col = art->make_child<VBox>();
        art_col->set_anchors_preset(AnchorPreset::FULL_RECT);
        art_col->set_alignment(BoxAlign::CENTER);
        art_col->set_gap(20);
        if (auto badge = image(BADGE_PATH)) {
            auto* icon = art_col->make_child<TextureRect>();
            icon->set_image(badge);
            icon->set_expand(true);
            icon->set_custom_minimum_size({260, 260});
            icon->set_size_flags(SIZE_SHRINK_CENTER, SIZE_SHRINK_CENTER);
        }
        auto* studio = art_col->add_child(label("KORVETH GAMES", 64, Color(1, 1, 1, 1)));
        studio->set_align(HAlign::CENTER);
        studio->set_font_weight(900);
        studio->set_outline(6, Color(0.05f, 0.08f, 0.2f, 0.9f));
        auto* line = art_col->add_child(label("More idle battles await!", 40, Color(1, 1, 1, 0.92f)));
        line->set_align(HAlign::CENTER);

        _count = col->add_child(label("", 40, Color::from_hex("#ffd23f")));
        _count->set_align(HAlign::CENTER);
        _bar = col->make_child<ProgressBar>();
        _bar->set_custom_minimum_size({0, 28});
        _bar->set_range(0, SPONSOR_SECONDS);
        // Must come after the label and the bar are made, since it writes to both.
        _update_texts();
    }

    ~SponsorCard() override {
        // Freed unfinished (the interface went away): not earned. Only while the ad service
        // still exists, since the completion reports back to it.
        if (_done && Ads != nullptr) {
            auto done = std::move(_done);
            // A moved-from std::function has an unspecified state, so it is emptied explicitly.
            _done = nullptr;
            done(false);
        }
    }

    void enter_tree() override { pop_in(_card); }

    // An empty _done marks a finished card, so a frame that still arrives before the card is
    // removed does nothing. Texts are refreshed before finish, so the last state shown is the
    // earned one.
    void process(double dt) override {
        if (!_done) return;
        _left -= dt;
        _update_texts();
        if (_left <= 0.0) finish(true);
    }

    // Ends the card; earned only when the countdown is over.
    void finish(bool earned) {
        if (!_done) return;
        // The completion is taken out before anything else happens, so a second call to finish, or
        // the destructor, finds _done empty. It runs last, from a local variable, when the card no
        // longer needs its own state.
        auto done = std::move(_done);
        _done = nullptr;
        if (Sfx) Sfx->play(earned ? "confirm" : "click");
        queue_free();
        done(earned);
    }

    double seconds_left() const { return _left; }

private:
    void _update_texts() {
        // Rounded up, so 4.2 seconds left reads 5 and 0.1 reads 1; the earned text appears when
        // nothing is left.
        const int secs = int(std::ceil(std::max(0.0, _left)));
        _count->set_text(secs > 0 ? "Reward in " + std::to_string(secs) : "Reward earned!");
        // The bar fills as time passes: it starts at 0 and is full when the countdown ends.
        _bar->set_value(SPONSOR_SECONDS - std::max(0.0, _left));
    }

    RewardedAds::Done _done;
    double _left = SPONSOR_SECONDS;
    Control* _card = nullptr;
    Button* _close = nullptr;
    Label* _count = nullptr;
    ProgressBar* _bar = nullptr;
};

}  // namespace

// Does nothing when the ad service or the canvas is missing. A later call replaces the presenter,
// so the newest canvas receives the cards.
void install_sponsor_card(UiCanvas* canvas) {
    if (Ads == nullptr || canvas == nullptr) return;
    WeakRef<UiCanvas> ref(canvas);
    Ads->presenter = [ref](const std::string& placement, RewardedAds::Done done) {
        UiCanvas* c = ref.get();
        if (c == nullptr) {
            // The completion has to run even when the canvas is gone: it clears the showing flag
            // in RewardedAds, and until then further shows are refused.
            done(false);
            return;
        }
        if (Sfx) Sfx->play("open", -6.0);
        // Added last, so it is drawn over everything and takes every press.
        c->add_child(std::make_unique<SponsorCard>(placement, std::move(done)));
    };
}

}  // namespace zul::GameUI
