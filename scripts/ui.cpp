#include "scripts/ui.h"

#include <algorithm>
#include <cctype>

#include "addons/vemo_core/ads.h"
#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/game_fx.h"
#include "addons/vemo_core/game_ui.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/remote.h"
#include "addons/vemo_core/save.h"
#include "addons/vemo_core/sfx.h"
#include "engine/core/res.h"
#include "engine/core/scene_tree.h"
#include "engine/os/display.h"
#include "engine/os/os.h"
#include "engine/os/project_settings.h"
#include "engine/ui/readability.h"
#include "engine/ui/ui_canvas.h"
#include "scripts/arena.h"
#include "scripts/tank_model.h"
#include "scripts/db.h"
#include "scripts/icon_list.h"
#include "scripts/main.h"
#include "scripts/popups/popup.h"
#include "scripts/ui_guide.h"
#include "scripts/ui_widgets.h"

namespace zul {

namespace {

const Color LEVEL_UP_GREEN(0.55f, 1.0f, 0.55f);
const Color FACTORY_GOLD(1.0f, 0.85f, 0.3f);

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
    health_bars.set_layer(bars);
    root = make_layer(_layer, "root");
    auto theme = GameUI::make_theme(Color::from_hex(ui_colors::ACCENT), 34.0f, "yellow");
    // Portrait floors until the canvas says otherwise (apply_orientation).
    const ReadableMinimums floor = readable_minimums({UiCanvas::BASE_WIDTH, UiCanvas::BASE_HEIGHT});
    theme->min_font = floor.text;
    theme->min_target = floor.target;
    root->set_theme(theme);
    // Stacking inside root, bottom to top: screen, banners, the save's warning line, popups,
    // toasts.
    _screen_slot = make_layer(root, "screen_slot");
    _screen = make_layer(_screen_slot, "screen");
    _banners_layer = make_layer(root, "banners");
    _warning_layer = make_layer(root, "warning");
    _modal = make_layer(root, "modal");
    _toasts = root->make_child<VBox>();
    _toasts->name = "toasts";
    _toasts->mouse_filter = MouseFilter::IGNORE;
    // 900 wide, centred, 300 units below the top edge; toasts stack downward.
    _toasts->set_anchors(0.5f, 0, 0.5f, 0);
    _toasts->set_offsets(-TOAST_COLUMN_W / 2, 300, TOAST_COLUMN_W / 2, 300);
    _toasts->set_gap(12);
    guide = std::make_unique<UiGuide>(*this, root);
    _load_icons();
}

ZulUI::~ZulUI() {
    // When the layer was handed to the canvas it outlives this node otherwise, and its buttons
    // call back into this object: take it down now.
    if (Control* l = _layer_ref.get())
        if (Node* p = l->parent(); p && p != this) {
            if (auto* canvas = dynamic_cast<UiCanvas*>(p)) canvas->on_press = nullptr;
            p->remove_child(l);
        }
    _graveyard.clear();
    _offline_root.reset();
}

void ZulUI::_load_icons() {
    // A missing or unreadable file leaves its name with no image: one warning, and the controls
    // that show it stay empty. A missing file is told at once; only the pictures are decoded
    // later, each when it is first shown (an unreadable one is told then, once).
    auto load = [this](const std::string& name, const std::string& path) {
        if (!res_exists(path)) {
            print_error("warning: icon not loaded: " + res_path(path));
            tex.add(name, nullptr);
            return;
        }
        tex.add(name, std::make_shared<const LazyImage>([path] {
            std::shared_ptr<const Image> img = GameUI::image(path);
            if (!img) print_error("warning: icon not loaded: " + res_path(path));
            return img;
        }));
    };
    for (const IconDef& icon : icon_list()) {
        load(icon.name, icon_file(icon));
        if (icon.empty_look) load(empty_icon_name(icon), empty_icon_file(icon));
    }
}

void ZulUI::_attach_to_canvas() {
    UiCanvas* canvas = UiCanvas::current();
    if (!_layer || _layer->parent() != this) return;
    // Only the canvas of this scene tree.
    if (canvas && canvas->tree() == tree()) {
        std::unique_ptr<Node> owned = remove_child(_layer);
        if (owned) canvas->add_child(std::move(owned));
        canvas->on_press = [this](Control* taker) {
            if (guide) guide->on_press(taker);
        };
        return;
    }
    // No canvas (headless): nothing is drawn or pressed, so the screens, popups and toasts are
    // kept out of the scene tree, where every frame would walk them. The health bars stay in it
    // for the arena.
    if (root->parent() == _layer) _offline_root = _layer->remove_child(root);
}

void ZulUI::discard(Control* c) {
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
    // A new level and a new factory level are cheered with a sound and a toast.
    if (Game) {
        Game->leveled.connect(this, [this](int64_t level) {
            if (Sfx) Sfx->play("levelup");
            toast(trf("LEVEL_UP", level), LEVEL_UP_GREEN);
        });
        Game->forge_upgraded.connect(this, [this](int64_t level) {
            if (Sfx) Sfx->play("rare");
            toast(trf("FACTORY_UP", level), FACTORY_GOLD);
        });
    }
    if (Lang) Lang->changed.connect(this, [this] { _on_language(); });
    if (Remote) Remote->updated.connect(this, [this] { _on_remote(); });
    _tell_save_recovery();
}

void ZulUI::_on_language() {
    if (_menu_open) {
        show_menu();
    } else if (main && main->state == Main::State::PLAY) {
        show_hud();
        // The rebuilt world, stage and wave lines are written now, in the new language, from
        // what the run loop last reported: they never stand empty until the next stage.
        _place_stale = true;
        _wave_stale = true;
        _write_lines();
    }
}

void ZulUI::_on_remote() {
    if (_menu_open) show_menu();
}

void ZulUI::_clear() {
    _menu_open = false;
    close_modal();
    _h = HudWidgets{};
    _m = MenuWidgets{};
    _place_stale = false;
    _wave_stale = false;
    // The old screen goes at the end of the frame (a press on it may be what cleared it); it is
    // hidden at once.
    discard(_screen);
    _screen = make_layer(_screen_slot, "screen");
    _screen_name.clear();
}

// ---- banners, forging and popups ------------------------------------------------------------

Task<void> ZulUI::_banner(std::string head, std::string sub, Color color, RewardMap reward, bool tip) {
    ++_banners;
    // Across the screen from 360 to 860 units below the top, centring its panel.
    auto* strip = _banners_layer->make_child<Center>();
    strip->name = "banner";
    strip->mouse_filter = MouseFilter::IGNORE;
    strip->set_anchors(0, 0, 1, 0);
    strip->set_offsets(0, 360, 0, 860);
    auto* panel = strip->make_child<Panel>();
    panel->name = "banner_panel";
    StyleBox ps = widgets::box(Color(0.06f, 0.07f, 0.12f, 0.88f), 40.0f, color, 6.0f);
    ps.set_margins(48, 28, 48, 32);
    panel->set_style(ps);
    panel->mouse_filter = MouseFilter::IGNORE;
    panel->set_custom_minimum_size({760, 0});
    auto* col = panel->make_child<VBox>();
    col->mouse_filter = MouseFilter::IGNORE;
    col->set_gap(10);
    Label* h = col->add_child(widgets::lbl(head, 92.0f, color));
    h->name = "banner_head";
    h->set_font_weight(800);
    h->set_outline(10, Color(0.02f, 0.02f, 0.05f, 0.9f));
    Label* sl = col->add_child(widgets::lbl(sub, 36.0f, Color(1, 1, 1, 0.92f)));
    sl->name = "banner_sub";
    sl->set_outline(4, Color(0, 0, 0, 0.5f));
    if (!reward.empty()) {
        HBox* r = col->add_child(widgets::reward_row(tex, reward, 44.0f));
        // The first amount counts up; the others show at once.
        if (auto* first = dynamic_cast<Label*>(r->find("amount0", true)))
            GameUI::count_up(first, 0.0, double(reward.front().second), 0.6, "+");
    }
    if (tip) {
        Label* t = col->add_child(widgets::lbl(tr("TIP_FORGE"), 30.0f, Color::from_hex("#ffc58a")));
        t->name = "banner_tip";
        t->set_autowrap(true);
        if (Sfx) Sfx->play("lose", -4.0);
    }
    GameUI::pop_in(panel);
    _banner_panel = WeakRef<Control>(panel);
    WeakRef<Control> strip_ref(strip);
    WeakRef<Control> panel_ref(panel);

    // 1.5 s at speed 1, 1.0 s at speed 2, two thirds of a second at speed 3.
    const double speed = battle_speed;
    co_await wait(this, 1.5 / std::max(1.0, speed * 0.75), true);
    if (SceneTree* t = tree()) {
        t->create_tween(this)->method([panel_ref](double f) {
            if (Control* c = panel_ref.get()) c->set_opacity(float(1.0 - f));
        }, BANNER_FADE_SEC);
    }
    co_await wait(this, BANNER_FADE_SEC);
    if (Control* c = strip_ref.get()) discard(c);
}

Task<void> ZulUI::stage_result(int64_t stage, bool won, Outcome result, int64_t coins) {
    if ((main && main->fast) || !DB || !Game) co_return;
    const std::string head = won ? tr("VICTORY") : result == Outcome::DRAW ? tr("DRAW") : tr("DEFEAT");
    // After a loss the player already stands one stage back, except at the first stage, which is
    // played again.
    const std::string sub = won                      ? trf("STAGE_CLEARED", DB->stage_label(stage))
                            : Game->stage() >= stage ? trf("STAY_AT_STAGE", DB->stage_label(Game->stage()))
                                                     : trf("FALL_BACK", DB->stage_label(Game->stage()));
    RewardMap reward;
    if (won && coins > 0) reward.push_back({"coins", coins});
    co_await _banner(head, sub, Color::from_hex(won ? ui_colors::GOLD : ui_colors::BAD), reward, !won);
    if (won && Sfx) Sfx->play("win", -4.0);
}

void ZulUI::show_stage_end(const StageEnded& end) {
    if (main && (main->fast || main->state != Main::State::PLAY)) return;
    // The banner's waits belong to the interface: freed, it ends this chain without resuming it.
    // Counted once it runs (without a scheduler it never starts, and nothing waits for it).
    spawn([](ZulUI* self, StageEnded e) -> Task<void> {
        ++self->_results_showing;
        co_await self->stage_result(e.stage, e.won(), e.result, e.coins);
        --self->_results_showing;
        self->_result_gone.emit();
    }(this, end));
}

Task<void> ZulUI::result_shown() {
    while (_results_showing > 0) co_await _result_gone.next();
}

Task<void> ZulUI::raid_result(int64_t floor, bool won, RewardMap reward) {
    if (main && main->fast) co_return;
    co_await _banner(tr(won ? "VICTORY" : "DEFEAT"), trf("FLOOR", floor + 1), Color::from_hex(won ? ui_colors::GOLD : ui_colors::BAD),
                     std::move(reward), !won);
}

void ZulUI::forge_tap() {
    if (!Game) return;
    if (!Game->can_forge()) {
        toast(tr("NO_BOLTS"), Color::from_hex(ui_colors::BAD));
        if (Sfx) Sfx->play("error");
        return;
    }
    std::optional<GearItem> item = Game->forge_one();
    if (!item) return;
    if (main) main->vibration.pulse(Vibration::FORGE_MS);
    if (Sfx) {
        Sfx->play("forge");
        if (DB && DB->tier_of(item->rarity) >= 3) Sfx->play("rare", -2.0);
    }
    forged.emit(*item);
    // The guide's first forge lets the rarity show before it opens the comparison itself.
    if (guide && guide->forged(*item)) return;
    show_compare(*item);
}

// ---- popups: each is one class in popups/ -----------------------------------------------------

void ZulUI::show_compare(const GearItem& item) {
    open_popup(make_compare_popup(*this, item));
    _compare = item;
}
void ZulUI::show_gear_info(int64_t slot) { open_popup(make_gear_popup(*this, slot)); }
void ZulUI::show_factory() { show_by_name("factory"); }
void ZulUI::show_rank() { show_by_name("rank"); }
void ZulUI::show_raid() { show_by_name("raid"); }
void ZulUI::show_shop() { show_by_name("shop"); }
void ZulUI::show_income() { show_by_name("income"); }
void ZulUI::show_stats() { show_by_name("stats"); }
void ZulUI::show_map() { show_by_name("map"); }
void ZulUI::show_settings() { show_by_name("settings"); }
void ZulUI::show_pause() { show_by_name("pause"); }

bool ZulUI::income_worth_greeting() const {
    if (!Game || !DB || !Game->passive_unlocked()) return false;
    // Worth it when what is stored reaches the income of the greeting time at the rank's rate,
    // in coins or, for a rank that pays no coins, in bolts.
    const RewardMap stored = Game->passive_reward();
    const RewardMap rate = Game->passive_rate_per_hour();
    auto amount = [](const RewardMap& m, const std::string& key) {
        for (const auto& [k, v] : m)
            if (k == key) return v;
        return int64_t(0);
    };
    for (const char* key : {"coins", "bolts"}) {
        const int64_t per_hour = amount(rate, key);
        if (per_hour <= 0) continue;
        return double(amount(stored, key)) >= double(per_hour) * INCOME_GREET_SEC / 3600.0;
    }
    return false;
}

void ZulUI::track_ad_button(Button* b, const std::string& placement, const std::string& ready_text) {
    if (!b) return;
    _ad_buttons.push_back({WeakRef<Button>(b), placement, ready_text});
    _refresh_ad_buttons();
}

void ZulUI::_refresh_ad_buttons() {
    std::erase_if(_ad_buttons, [](const AdButton& a) { return !a.button.get(); });
    for (const AdButton& a : _ad_buttons) {
        Button* b = a.button.get();
        const int64_t w = Ads ? Ads->seconds_until(a.placement) : -1;
        b->set_disabled(w != 0);
        b->set_text(w == 0 ? a.ready_text : trf("AD_WAIT", Fmt::clock(double(std::max<int64_t>(w, 0)))));
    }
}

// The two screens and every popup of the table: what show_by_name opens.
std::vector<std::string> ZulUI::screen_names() {
    std::vector<std::string> out = {"menu", "hud"};
    for (const PopupEntry& entry : popup_table()) out.emplace_back(entry.name);
    return out;
}

bool ZulUI::show_by_name(const std::string& name) {
    if (name == "menu") {
        show_menu();
        return true;
    }
    if (name == "hud") {
        show_hud();
        return true;
    }
    const PopupEntry* entry = find_popup(name);
    if (entry == nullptr) return false;
    if (entry->single && modal_name() == name) return true;
    open_popup(entry->make(*this));
    return true;
}

// ---- the save's state ------------------------------------------------------------------------

namespace {

// Where the warning line sits: under the HUD's stage lines, and under the menu's title and
// subtitle; the toasts stack below it while it shows.
constexpr float SAVE_WARNING_TOP_HUD = 310.0f;
constexpr float SAVE_WARNING_TOP_MENU = 420.0f;

const char* save_trouble_key(WriteTrouble t) {
    switch (t) {
        case WriteTrouble::DISK_FULL:
            return "SAVE_FAIL_FULL";
        case WriteTrouble::READ_ONLY:
            return "SAVE_FAIL_READ_ONLY";
        default:
            return "SAVE_FAIL_OTHER";
    }
}

}  // namespace

// The save at start: a damaged file was moved aside, and either the backup or a new game took
// its place. The details went to standard error; the player gets one line.
void ZulUI::_tell_save_recovery() {
    if (!Save || !Save->found_damage()) return;
    toast(tr(Save->loaded_from_backup() ? "SAVE_RESTORED" : "SAVE_LOST"), Color::from_hex(ui_colors::GOLD));
}

// Where the warning line's top goes: below the HUD's wave line (wherever the HUD's layout puts
// it), or below the menu's title and subtitle.
float ZulUI::_save_warning_top() {
    if (_screen_name == "menu") return SAVE_WARNING_TOP_MENU;
    float top = SAVE_WARNING_TOP_HUD;
    if (_h.wave && _h.wave->is_visible_in_tree()) top = std::max(top, _h.wave->visual_rect().bottom() - root->visual_rect().y + 12.0f);
    return top;
}

// Shows, changes or removes the warning line as the save's writes fail and work again.
void ZulUI::_update_save_warning() {
    const WriteTrouble trouble = Save ? Save->write_trouble() : WriteTrouble::NONE;
    // The line is built again when the trouble, the screen or the language changes, and moves
    // when the screen's layout does.
    const std::string shown_for = _screen_name + "/" + (Lang ? Lang->current : std::string());
    if (trouble == _warned_trouble && shown_for == _warned_for) {
        if (_save_warning && _save_warning_top() != _warned_top) _place_save_warning();
        return;
    }
    _warned_trouble = trouble;
    _warned_for = shown_for;
    if (_save_warning) {
        discard(_save_warning);
        _save_warning = nullptr;
    }
    if (trouble != WriteTrouble::NONE) {
        auto* p = _warning_layer->make_child<Panel>();
        p->name = "save_warning";
        p->mouse_filter = MouseFilter::IGNORE;
        StyleBox st = widgets::box(Color(0.08f, 0.03f, 0.03f, 0.94f), 24.0f, Color::from_hex(ui_colors::BAD), 4.0f);
        st.set_margins(TOAST_PAD_X, 10, TOAST_PAD_X, 12);
        p->set_style(st);
        p->set_anchors(0.5f, 0, 0.5f, 0);
        Label* l = p->add_child(widgets::lbl(tr(save_trouble_key(trouble)), 34.0f, Color(1.0f, 0.86f, 0.55f, 1.0f)));
        l->name = "save_warning_text";
        l->set_custom_minimum_size({TOAST_COLUMN_W - 2.0f * TOAST_PAD_X, 0.0f});
        l->set_autowrap(true);
        _save_warning = p;
    }
    _place_save_warning();
}

// Puts the warning line at its place and the toasts below it (at their own place without it).
void ZulUI::_place_save_warning() {
    float toasts_top = 300.0f;
    _warned_top = _save_warning_top();
    if (_save_warning) {
        _save_warning->set_offsets(-TOAST_COLUMN_W / 2, _warned_top, TOAST_COLUMN_W / 2, _warned_top);  // as tall as its text
        toasts_top = _warned_top + _save_warning->minimum_size().y + 12.0f;
    }
    _toasts->set_offsets(-TOAST_COLUMN_W / 2, toasts_top, TOAST_COLUMN_W / 2, toasts_top);
}

// ---- toasts ---------------------------------------------------------------------------------

void ZulUI::toast(const std::string& text, const Color& color) {
    // Only the latest few are kept: a toast is a passing message.
    _toast_log.push_back(text);
    if (_toast_log.size() > 32) _toast_log.erase(_toast_log.begin());
    if (!_toasts) return;
    // Fast headless play shows nothing and levels up many times a second: the message is noted,
    // but no toast is built (nor animated for seconds of frames).
    if (_defer_lines()) return;
    auto* p = _toasts->make_child<Panel>();
    p->name = "toast";
    StyleBox st = widgets::box(Color(0.03f, 0.04f, 0.07f, 0.85f), 30.0f, color.darkened(0.2f), 4.0f);
    st.set_margins(TOAST_PAD_X, 14, TOAST_PAD_X, 16);
    p->set_style(st);
    p->mouse_filter = MouseFilter::IGNORE;
    p->set_size_flags(SIZE_SHRINK_CENTER, SIZE_FILL);
    Label* l = p->add_child(widgets::lbl(text, 36.0f, color));
    l->name = "toast_text";
    l->set_outline(4, Color(0, 0, 0, 0.6f));
    // As wide as the text on one line, up to the column's width; only a longer text wraps.
    const float room = TOAST_COLUMN_W - 2.0f * TOAST_PAD_X;
    l->set_custom_minimum_size({std::min(l->content_minimum_size().x, room), 0.0f});
    l->set_autowrap(true);
    GameUI::pop_in(p);
    // Visible for the hold, then fading; the column is an interface node, so this goes on
    // while the game is paused.
    if (SceneTree* t = tree()) {
        WeakRef<Control> ref(p);
        t->create_tween(p)
            ->delay(TOAST_HOLD_SEC)
            .method([ref](double f) {
                if (Control* c = ref.get()) c->set_opacity(float(1.0 - f));
            }, TOAST_FADE_SEC)
            .callback([this, ref] { discard(ref.get()); });
    }
}

void ZulUI::apply_orientation() {
    const UiCanvas* canvas = _layer ? dynamic_cast<const UiCanvas*>(_layer->parent()) : nullptr;
    if (!canvas) return;  // headless: no canvas, nothing is shown
    const Vec2 size = canvas->canvas_size();
    if (size == _oriented_for && hide_all == _oriented_hidden) return;
    _oriented_for = size;
    _oriented_hidden = hide_all;
    _landscape = size.x > size.y;
    // Press targets and text keep their physical size on a phone held either way.
    if (const auto& theme = root->own_theme()) {
        const ReadableMinimums floor = readable_minimums(size);
        theme->min_font = floor.text;
        theme->min_target = floor.target;
        Control::queue_layout();
    }
    if (_landscape) {
        root->set_anchors(1.0f, 0.0f, 1.0f, 1.0f);
        root->set_offsets(-LANDSCAPE_COLUMN_W, 0.0f, 0.0f, 0.0f);
    } else {
        root->set_anchors_preset(AnchorPreset::FULL_RECT);
        root->set_offsets(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // The stage goes in the part of the screen the column leaves free (all of it when the
    // interface is hidden).
    const float free = _landscape && !hide_all ? std::max(0.2f, (size.x - LANDSCAPE_COLUMN_W) / size.x) : 1.0f;
    layout_changed.emit(!_landscape, free);
}

void ZulUI::process(double dt) {
    _graveyard.clear();
    _closed_popups.clear();
    if (_layer) _layer->set_visible(!hide_all);
    root->set_visible(!hide_all);
    apply_orientation();
    _fit_popup_scroll();
    if (guide) guide->update(dt);
    _update_save_warning();
    _tick -= dt;
    // Fast headless play changes the record every stage with nobody watching: there the HUD
    // follows on the periodic beat only.
    const bool follow_changes = !(main && main->fast);
    if (_tick <= 0.0 || (_dirty && follow_changes)) {
        // The open popup follows the beat (its timers) and, like the HUD, every change of the
        // record at once, so a press never leaves it showing what was true before.
        if (_tick <= 0.0) _tick = REFRESH_SEC;
        _refresh_ad_buttons();
        if (_modal_refresh && modal_open()) _modal_refresh();
        _refresh_now();
    }
}

}  // namespace zul
