#include "scripts/ui.h"

#include <algorithm>
#include <cctype>

#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/game_ui.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/remote.h"
#include "addons/vemo_core/sfx.h"
#include "engine/core/scene_tree.h"
#include "engine/os/display.h"
#include "engine/os/project_settings.h"
#include "engine/ui/ui_canvas.h"
#include "scripts/arena.h"
#include "scripts/db.h"
#include "scripts/main.h"

namespace zul {

namespace {

// The icon set rendered by the icon baker and the interface symbols drawn for the game.
const char* const ICONS[] = {"coin",        "gem",          "bolt",        "turbo",       "key",       "raid",
                             "star",        "tank",         "slot_cannon", "slot_plating", "slot_tracks",
                             "slot_engine", "slot_sight",   "slot_ammo",   "slot_radar",  "slot_gadget"};
const char* const SYMBOLS[] = {"pause",  "gear",        "home",         "locked",      "trophy",
                               "target", "wrench",      "medal1",       "fastForward", "shoppingCart",
                               "information", "star",   "right",        "return",      "exclamation"};

// A full-screen, pointer-transparent layer appended to the parent.
Layer* make_layer(Node* parent, const std::string& name) {
    auto* l = parent->make_child<Layer>();
    l->name = name;
    l->set_anchors_preset(AnchorPreset::FULL_RECT);
    return l;
}

}  // namespace

ZulUI::ZulUI() : Node("ZulUI") {
    // The interface keeps running while the game is paused.
    process_mode = ProcessMode::ALWAYS;
    _layer = make_layer(this, "ui_layer");
    _layer_ref = WeakRef<Control>(_layer);
    bars = make_layer(_layer, "bars");
    root = make_layer(_layer, "root");
    auto theme = GameUI::make_theme(Color::from_hex(ACCENT), 34.0f, "yellow");
    theme->button_font_disabled_color = Color(0.32f, 0.34f, 0.4f, 1.0f);
    theme->button_font_outline_color = Color(0.05f, 0.05f, 0.12f, 0.85f);
    root->set_theme(theme);
    // Stacking inside root, bottom to top: screen, banners, popups, toasts.
    _screen_slot = make_layer(root, "screen_slot");
    _screen = make_layer(_screen_slot, "screen");
    _banners_layer = make_layer(root, "banners");
    _modal = make_layer(root, "modal");
    _toasts = root->make_child<VBox>();
    _toasts->name = "toasts";
    _toasts->mouse_filter = MouseFilter::IGNORE;
    _toasts->set_anchors_preset(AnchorPreset::TOP_WIDE);
    _toasts->set_offsets(60, 300, -60, 300);
    _toasts->set_gap(12);
    _load_icons();
}

ZulUI::~ZulUI() {
    // When the layer was handed to the canvas it outlives this node otherwise, and its buttons
    // call back into this object: take it down now.
    if (Control* l = _layer_ref.get())
        if (Node* p = l->parent(); p && p != this) p->remove_child(l);
    _graveyard.clear();
    _offline_root.reset();
}

void ZulUI::_load_icons() {
    for (const char* n : ICONS) tex[n] = GameUI::image(std::string("assets/ui/icons/") + n + ".png");
    for (const char* n : SYMBOLS) tex[std::string("ic_") + n] = GameUI::image(std::string("assets/ui/ic_") + n + ".png");
}

void ZulUI::_attach_to_canvas() {
    UiCanvas* canvas = UiCanvas::current();
    if (!_layer || _layer->parent() != this) return;
    // Only the canvas of this scene tree.
    if (canvas && canvas->tree() == tree()) {
        std::unique_ptr<Node> owned = remove_child(_layer);
        if (owned) canvas->add_child(std::move(owned));
        return;
    }
    // No canvas (headless): nothing is drawn or pressed, so the screens, popups and toasts are
    // kept out of the scene tree, where every frame would walk them. The health bars stay in it
    // for the arena.
    if (root->parent() == _layer) _offline_root = _layer->remove_child(root);
}

void ZulUI::_discard(Control* c) {
    if (!c) return;
    c->set_visible(false);
    if (c->is_inside_tree()) {
        c->queue_free();
        return;
    }
    // Out of the tree: kept until the next frame, since a press on it may be what ended it.
    if (Node* p = c->parent())
        if (std::unique_ptr<Node> owned = p->remove_child(c)) _graveyard.push_back(std::move(owned));
}

void ZulUI::enter_tree() {
    _attach_to_canvas();
    // Any change of the player record redraws the HUD on the next frame.
    if (Game) Game->changed.connect(this, [this] { _dirty = true; });
    if (Lang) Lang->changed.connect(this, [this] { _on_language(); });
    if (Remote) Remote->updated.connect(this, [this] { _on_remote(); });
}

void ZulUI::_on_language() {
    if (_menu_open)
        show_menu();
    else if (main && main->state == Main::State::PLAY)
        show_hud();
}

void ZulUI::_on_remote() {
    if (_menu_open) show_menu();
}

// ---- widget builders ------------------------------------------------------------------------

std::unique_ptr<Label> ZulUI::_lbl(const std::string& text, float size, Color color, HAlign align) const {
    auto l = GameUI::label(text, size, color);
    l->set_align(align);
    l->mouse_filter = MouseFilter::IGNORE;
    return l;
}

std::unique_ptr<TextureRect> ZulUI::_icon(const std::string& name, float size) const {
    auto t = std::make_unique<TextureRect>();
    auto it = tex.find(name);
    if (it != tex.end()) t->set_image(it->second);
    t->set_expand(true);
    t->set_custom_minimum_size({size, size});
    t->set_size_flags(SIZE_SHRINK_CENTER, SIZE_SHRINK_CENTER);
    t->mouse_filter = MouseFilter::IGNORE;
    return t;
}

StyleBox ZulUI::_box(Color fill, float radius, Color border, float border_w) {
    StyleBox s;
    s.bg = fill;
    s.set_radius(radius);
    s.border_color = border;
    s.border_width = border_w;
    s.set_margins(16, 8, 16, 8);
    return s;
}

Label* ZulUI::_pill(Node* parent, const std::string& icon, const std::string& text, Color color) {
    auto* p = parent->make_child<Panel>();
    StyleBox s = _box(Color(0.03f, 0.04f, 0.07f, 0.72f), 40.0f);
    s.set_margins(12, 6, 26, 6);
    p->set_style(s);
    p->mouse_filter = MouseFilter::IGNORE;
    p->set_size_flags(SIZE_SHRINK_BEGIN, SIZE_SHRINK_CENTER);
    auto* row = p->make_child<HBox>();
    row->mouse_filter = MouseFilter::IGNORE;
    row->set_gap(10);
    row->add_child(_icon(icon, 52.0f));
    Label* l = row->add_child(_lbl(text, 38.0f, color, HAlign::LEFT));
    l->name = "label";
    l->set_outline(4, Color(0, 0, 0, 0.6f));
    l->set_size_flags(SIZE_FILL, SIZE_SHRINK_CENTER);
    return l;
}

Control* ZulUI::_spacer(Node* parent, bool vertical) {
    auto* c = parent->make_child<Control>();
    c->mouse_filter = MouseFilter::IGNORE;
    if (vertical)
        c->set_size_flags(SIZE_FILL, SIZE_EXPAND_FILL);
    else
        c->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
    return c;
}

std::unique_ptr<Button> ZulUI::_btn(const std::string& text, std::function<void()> on_press, float min_width,
                                    const std::string& color, float font_size) {
    auto b = GameUI::button(text, std::move(on_press), min_width, color);
    if (font_size > 0.0f) b->set_font_size(font_size);
    return b;
}

std::unique_ptr<HBox> ZulUI::_reward_row(const RewardMap& reward, float size) const {
    auto row = std::make_unique<HBox>();
    row->mouse_filter = MouseFilter::IGNORE;
    row->set_alignment(BoxAlign::CENTER);
    row->set_gap(12);
    for (const auto& [key, amount] : reward) {
        std::string icon = "star";
        Color c(1, 1, 1, 1);
        if (key == "coins") {
            icon = "coin";
            c = Color::from_hex(GOLD);
        } else if (key == "gems") {
            icon = "gem";
            c = Color::from_hex(GEM_C);
        } else if (key == "bolts") {
            icon = "bolt";
            c = Color::from_hex(BOLT_C);
        } else if (key == "turbo") {
            icon = "turbo";
            c = Color::from_hex("#ff8a5c");
        } else if (key == "keys") {
            icon = "key";
        }
        row->add_child(_icon(icon, size * 1.4f));
        Label* l = row->add_child(_lbl(Fmt::big(double(int64_t(amount))), size, c));
        l->set_size_flags(SIZE_FILL, SIZE_SHRINK_CENTER);
    }
    return row;
}

Control* ZulUI::_dot(Control* parent) {
    // Anchored to the parent's top-right corner, so it follows the parent's size by itself.
    auto* d = parent->make_child<Panel>();
    d->name = "dot";
    d->set_style(_box(Color::from_hex("#ff3b3b"), 14.0f, Color(1, 1, 1, 1), 3.0f));
    d->set_anchors(1, 0, 1, 0);
    d->set_offsets(-22, -10, 6, 18);
    d->mouse_filter = MouseFilter::IGNORE;
    d->set_visible(false);
    return d;
}

HBox* ZulUI::_row(Node* parent) {
    auto* r = parent->make_child<HBox>();
    r->set_gap(12);
    r->mouse_filter = MouseFilter::IGNORE;
    return r;
}

VBox* ZulUI::_card(Node* parent, Color color) {
    auto* p = parent->make_child<Panel>();
    p->set_style(_box(color, 24.0f, Color(1, 1, 1, 0.08f), 2.0f));
    p->mouse_filter = MouseFilter::IGNORE;
    auto* col = p->make_child<VBox>();
    col->set_gap(8);
    col->mouse_filter = MouseFilter::IGNORE;
    return col;
}

VBox* ZulUI::_popup(const std::string& name, const std::string& title, float min_width, Color title_color,
                    std::function<void()> refresh_fn) {
    _open_modal(name, std::move(refresh_fn));
    auto* frame = make_layer(_modal, "popup_" + name);
    _popup_node = frame;
    // The dim background takes every press outside the panel and closes the popup.
    auto* dim = frame->make_child<Panel>();
    dim->name = "dim";
    StyleBox ds;
    ds.bg = Color(0, 0, 0, 0.6f);
    dim->set_style(ds);
    dim->set_anchors_preset(AnchorPreset::FULL_RECT);
    dim->mouse_filter = MouseFilter::STOP;
    dim->on_gui_input = [this](const PointerEvent& ev) {
        if (ev.action == PointerAction::DOWN) close_modal();
    };
    _popup_dim = dim;
    auto* center = frame->make_child<Center>();
    center->set_anchors_preset(AnchorPreset::FULL_RECT);
    center->mouse_filter = MouseFilter::IGNORE;
    // The panel takes presses itself so that they do not reach the dim background.
    auto* panel = center->make_child<Panel>();
    panel->name = "panel";
    StyleBox ps = _box(PANEL_BG, 32.0f, Color(1, 1, 1, 0.14f), 4.0f);
    ps.shadow_color = Color(0, 0, 0, 0.5f);
    ps.shadow_size = 20.0f;
    ps.shadow_offset = {0, 10};
    ps.set_margins(32, 24, 32, 32);
    panel->set_style(ps);
    panel->mouse_filter = MouseFilter::STOP;
    panel->set_custom_minimum_size({min_width, 0});
    _popup_panel = panel;
    auto* col = panel->make_child<VBox>();
    col->set_gap(20);
    col->mouse_filter = MouseFilter::IGNORE;
    HBox* head = _row(col);
    Label* t = head->add_child(_lbl(title, 48.0f, title_color, HAlign::LEFT));
    t->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
    t->set_outline(5, Color(0, 0, 0, 0.5f));
    Button* x = head->add_child(_btn("×", [this] {
        if (Sfx) Sfx->play("click");
        close_modal();
    }, 96.0f, "red", 48.0f));
    x->name = "close";
    x->shortcut_back = true;
    x->set_size_flags(SIZE_SHRINK_END, SIZE_SHRINK_CENTER);
    auto* content = col->make_child<VBox>();
    content->set_gap(16);
    content->mouse_filter = MouseFilter::IGNORE;
    _popup_content = content;
    GameUI::pop_in(panel);
    if (Sfx) Sfx->play("open", -6.0);
    return content;
}

void ZulUI::_simple_popup(const std::string& name, const std::string& title_key) { _popup(name, tr(title_key)); }

void ZulUI::_clear() {
    _menu_open = false;
    close_modal();
    _h = HudWidgets{};
    _m = MenuWidgets{};
    _place_stale = false;
    _wave_stale = false;
    // The old screen goes at the end of the frame (a press on it may be what cleared it); it is
    // hidden at once.
    _discard(_screen);
    _screen = make_layer(_screen_slot, "screen");
    _screen_name.clear();
}

// ---- banners, forging and popups ------------------------------------------------------------

Task<void> ZulUI::_banner(double hold_sec) {
    ++_banners;
    // The hold stands still while the game is paused; the fade is an interface animation.
    co_await wait(this, hold_sec, true);
    co_await wait(this, 0.25);
}

Task<void> ZulUI::stage_result(int64_t /*stage*/, bool won, std::string result, int64_t /*coins*/) {
    if (main && main->fast) co_return;
    double s = main && main->arena ? main->arena->speed_mult : 1.0;
    if (!won && Sfx) Sfx->play("lose", -4.0);
    (void)result;
    co_await _banner(1.5 / std::max(1.0, s * 0.75));
    if (won && Sfx) Sfx->play("win", -4.0);
}

Task<void> ZulUI::raid_result(int64_t /*floor*/, bool won, RewardMap /*reward*/) {
    if (main && main->fast) co_return;
    double s = main && main->arena ? main->arena->speed_mult : 1.0;
    if (!won && Sfx) Sfx->play("lose", -4.0);
    co_await _banner(1.5 / std::max(1.0, s * 0.75));
}

void ZulUI::forge_tap() {
    if (!Game) return;
    if (!Game->can_forge()) {
        toast(tr("NO_BOLTS"), Color::from_hex(BAD));
        if (Sfx) Sfx->play("error");
        return;
    }
    std::optional<GearItem> item = Game->forge_one();
    if (!item) return;
    if (Sfx) {
        Sfx->play("forge");
        if (DB && DB->tier_of(item->r) >= 3) Sfx->play("rare", -2.0);
    }
    show_compare(*item);
}

void ZulUI::show_compare(const GearItem& item) {
    _simple_popup("compare", "NEW");
    sell_ok = false;
    _compare = item;
}

void ZulUI::show_gear_info(int64_t slot) {
    std::string key = "SLOT_" + (DB ? DB->slot_name(slot) : std::string());
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    _simple_popup("gear_info", key);
}
void ZulUI::show_factory() { _simple_popup("factory", "FACTORY"); }
void ZulUI::show_rank() { _simple_popup("rank", "PROMOTE"); }
void ZulUI::show_raid() { _simple_popup("raid", "RAID_TITLE"); }
void ZulUI::show_shop() { _simple_popup("shop", "NAV_SHOP"); }
void ZulUI::show_settings() {
    VBox* c = _popup("settings", tr("SETTINGS"), 900.0f);
    auto wide = [](Button* b) {
        b->set_custom_minimum_size({0, 104});
        return b;
    };
    const bool sound_on = Sfx && Sfx->sfx_on();
    wide(c->add_child(_btn(tr("SOUND") + ": " + tr(sound_on ? "ON" : "OFF"), [this, sound_on] {
        if (Sfx) Sfx->set_sfx(!sound_on);
        show_settings();
    }, 0.0f, "blue")))->name = "sound";
    const bool vi = Lang && Lang->current == "vi";
    wide(c->add_child(_btn(tr("LANGUAGE") + ": " + (vi ? "Tiếng Việt" : "English"), [this] {
        // The switch rebuilds the screen underneath, which closes this popup: open it again.
        if (Lang) Lang->toggle();
        show_settings();
    }, 0.0f, "blue")))->name = "language";
    wide(c->add_child(_btn(tr("MORE_GAMES"), [] {
        // Only web addresses are opened, by the display; nothing goes through a shell.
        if (Display* d = current_display()) d->open_url(GameUI::site_url("settings"));
    }, 0.0f, "yellow")))->name = "more_games";
    if (main && main->state == Main::State::PLAY)
        wide(c->add_child(_btn(tr("MAIN_MENU"), [this] {
            if (main) main->to_menu();
        }, 0.0f, "red")))->name = "main_menu";
    Label* credits = c->add_child(_lbl(tr("CREDITS"), 28.0f, Color(1, 1, 1, 0.6f)));
    credits->set_autowrap(true);
    c->add_child(_lbl("v" + project_setting("application/config/version"), 24.0f, Color(1, 1, 1, 0.35f)));
}

void ZulUI::show_pause() {
    // A second request while the pause popup shows changes nothing.
    if (modal_open() && tree() && tree()->paused) return;
    VBox* c = _popup("pause", tr("PAUSED"), 760.0f);
    // Paused after opening: replacing an earlier popup must not undo it.
    if (tree()) tree()->paused = true;
    Button* resume = c->add_child(_btn(tr("RESUME"), [this] { close_modal(); }, 0.0f, "green", 56.0f));
    resume->name = "resume";
    resume->set_custom_minimum_size({0, 130});
    resume->shortcut_default = true;
    Button* settings = c->add_child(_btn(tr("SETTINGS"), [this] {
        close_modal();
        show_settings();
    }, 0.0f, "blue"));
    settings->name = "settings";
    settings->set_custom_minimum_size({0, 104});
    Button* menu = c->add_child(_btn(tr("MAIN_MENU"), [this] {
        close_modal();
        if (main) main->to_menu();
    }, 0.0f, "red"));
    menu->name = "main_menu";
    menu->set_custom_minimum_size({0, 104});
}

bool ZulUI::show_by_name(const std::string& name) {
    static const std::vector<std::pair<std::string, void (ZulUI::*)()>> table = {
        {"menu", &ZulUI::show_menu},       {"hud", &ZulUI::show_hud},     {"factory", &ZulUI::show_factory},
        {"rank", &ZulUI::show_rank},       {"raid", &ZulUI::show_raid},   {"shop", &ZulUI::show_shop},
        {"income", &ZulUI::show_income},   {"stats", &ZulUI::show_stats}, {"map", &ZulUI::show_map},
        {"settings", &ZulUI::show_settings}, {"pause", &ZulUI::show_pause}};
    for (const auto& [n, fn] : table)
        if (n == name) {
            (this->*fn)();
            return true;
        }
    return false;
}

// ---- toasts ---------------------------------------------------------------------------------

void ZulUI::toast(const std::string& text, const Color& color) {
    // Only the latest few are kept: a toast is a passing message.
    _toast_log.push_back(text);
    if (_toast_log.size() > 32) _toast_log.erase(_toast_log.begin());
    if (!_toasts) return;
    auto* p = _toasts->make_child<Panel>();
    p->name = "toast";
    p->set_style(_box(Color(0.05f, 0.06f, 0.1f, 0.9f), 28.0f));
    p->mouse_filter = MouseFilter::IGNORE;
    p->set_size_flags(SIZE_SHRINK_CENTER, SIZE_FILL);
    Label* l = p->add_child(_lbl(text, 34.0f, color));
    l->set_autowrap(true);
    l->set_outline(3, Color(0, 0, 0, 0.5f));
    // Visible for the hold, then fading; the column is an interface node, so this goes on
    // while the game is paused.
    if (SceneTree* t = tree()) {
        WeakRef<Control> ref(p);
        t->create_tween(p)
            ->delay(TOAST_HOLD_SEC)
            .method([ref](double f) {
                if (Control* c = ref.get()) c->set_opacity(float(1.0 - f));
            }, TOAST_FADE_SEC)
            .callback([this, ref] { _discard(ref.get()); });
    }
}

// ---- popup layer ----------------------------------------------------------------------------

void ZulUI::_open_modal(const std::string& name, std::function<void()> refresh_fn) {
    close_modal();
    _modal_name = name;
    _modal_refresh = std::move(refresh_fn);
}

void ZulUI::close_modal() {
    if (_modal_name == "pause" && tree()) tree()->paused = false;
    _modal_name.clear();
    _modal_refresh = nullptr;
    _compare.reset();
    // Hidden now, freed when the frame ends: the press that closed it may still be running.
    _discard(_popup_node);
    _popup_node = nullptr;
    _popup_dim = nullptr;
    _popup_panel = nullptr;
    _popup_content = nullptr;
}

void ZulUI::process(double dt) {
    _graveyard.clear();
    if (_layer) _layer->set_visible(!hide_all);
    root->set_visible(!hide_all);
    _tick -= dt;
    // Fast headless play changes the record every stage with nobody watching: there the HUD
    // follows on the periodic beat only.
    const bool follow_changes = !(main && main->fast);
    if (_tick <= 0.0 || (_dirty && follow_changes)) {
        if (_tick <= 0.0) {
            _tick = REFRESH_SEC;
            if (_modal_refresh && modal_open()) _modal_refresh();
        }
        _refresh_now();
    }
}

}  // namespace zul
