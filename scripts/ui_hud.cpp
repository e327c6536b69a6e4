// The battle HUD of ZulUI: currencies, location lines, rank and power, the eight gear tiles, the
// forge / factory / auto controls and the navigation row, and the refresh that keeps them current.
#include <algorithm>
#include <cstdio>

#include <fmt/printf.h>

#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/game_ui.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/sfx.h"
#include "engine/core/json_read.h"
#include "scripts/db.h"
#include "scripts/icon_list.h"
#include "scripts/main.h"
#include "scripts/ui.h"
#include "scripts/ui_widgets.h"

#include "scripts/icon_list.h"

namespace zul {

namespace {

// The three looks of the HUD's plain buttons: a dark blue-grey panel, lighter when hovered,
// darker when pressed.
void plain_looks(Button& b, Color base, float radius = 22.0f) {
    // One StyleBox is edited between the calls, so radius, border and margins are the same in
    // every look and only the background changes. The disabled look is set here as well, slightly
    // darker than the normal one.
    StyleBox s;
    s.bg = base;
    s.set_radius(radius);
    s.border_color = Color(1, 1, 1, 0.12f);
    s.border_width = 3.0f;
    s.set_margins(10, 8, 10, 8);
    b.set_style(ButtonLook::NORMAL, s);
    s.bg = base.lightened(0.15f);
    b.set_style(ButtonLook::HOVER, s);
    s.bg = base.darkened(0.25f);
    b.set_style(ButtonLook::PRESSED, s);
    s.bg = base.darkened(0.1f);
    b.set_style(ButtonLook::DISABLED, s);
}

// A holder stretched over a button, letting presses through to it.
template <class T>
T* overlay(Control* parent, float l = 0, float t = 0, float r = 0, float b = 0) {
    auto* c = parent->make_child<T>();
    c->set_anchors_preset(AnchorPreset::FULL_RECT);
    // The arguments are insets from the four edges. Offsets on the right and bottom count from
    // those edges, so they are negated: insets of 4, 8, 4, 8 become offsets 4, 8, -4, -8.
    c->set_offsets(l, t, -r, -b);
    c->mouse_filter = MouseFilter::IGNORE;
    return c;
}

// Without a database the level reads as 0, so callers can format it without a check of their own.
int64_t unlock_value(const char* key) { return DB ? DB->unlock_level(key) : 0; }

}  // namespace

std::unique_ptr<Button> ZulUI::_round_btn(const std::string& icon, std::function<void()> on_press,
                                          const widgets::ButtonStyle& style) {
    // The button is returned still owned by the caller, who hands it to a row with add_child and
    // keeps the raw pointer that call gives back.
    auto b = widgets::btn("", std::move(on_press), style);
    b->set_lazy_icon(tex.lazy(icon), 64.0f);
    b->set_custom_minimum_size({104, 104});
    b->set_size_flags(SIZE_SHRINK_CENTER, SIZE_SHRINK_CENTER);
    return b;
}

Button* ZulUI::_nav_btn(Node* parent, const std::string& icon, const std::string& key,
                        std::function<void()> on_press) {
    auto* b = parent->make_child<Button>();
    b->name = key;
    plain_looks(*b, Color(0.2f, 0.24f, 0.32f, 1.0f));
    b->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
    b->set_custom_minimum_size({0, 124});
    // The callback is moved into the handler, which may be empty: the click then sounds and
    // nothing else happens.
    b->on_pressed = [cb = std::move(on_press)] {
        if (Sfx) Sfx->play("click");
        if (cb) cb();
    };
    // The icon and caption are laid out in an overlay that ignores the pointer, so the whole tile
    // stays one press target.
    auto* col = overlay<VBox>(b, 4, 8, 4, 8);
    col->set_gap(2);
    col->set_alignment(BoxAlign::CENTER);
    col->add_child(widgets::icon(tex, icon, 60.0f));
    Label* l = col->add_child(widgets::lbl(tr(key), 24.0f));
    l->set_outline(3, Color(0, 0, 0, 0.5f));
    return b;
}

// Builds the tile's controls without any gear data and returns the handles; _update_tile fills in
// colours, icon and level later, on every refresh.
HudTile ZulUI::_gear_tile(Node* parent, int64_t slot) {
    HudTile t;
    auto* b = parent->make_child<Button>();
    b->name = "tile" + std::to_string(slot);
    b->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
    b->set_custom_minimum_size({0, 150});
    // The slot is captured by value, so each tile opens the details of its own slot.
    b->on_pressed = [this, slot] {
        if (Sfx) Sfx->play("click");
        show_gear_info(slot);
    };
    // The icon file is named after the slot's own name, never its translation.
    const std::string slot_name = slot >= 0 && slot < int64_t(SLOTS.size()) ? SLOTS[size_t(slot)] : "";
    // The icon fills nearly the tile's height; the level figure sits over its bottom-right corner.
    auto* holder = overlay<Control>(b, 8, 6, 8, 6);
    TextureRect* icon = holder->add_child(widgets::icon(tex, "slot_" + slot_name, 96.0f));
    icon->set_anchors_preset(AnchorPreset::FULL_RECT);
    Label* lv = b->add_child(widgets::lbl("", 26.0f, Color(1, 1, 1, 1), HAlign::RIGHT));
    lv->set_anchors_preset(AnchorPreset::BOTTOM_WIDE);
    // Measured from the bottom edge: the level figure gets a band 36 units tall (from -40 to -4)
    // that ends 4 units above the edge.
    lv->set_offsets(8, -40, -12, -4);
    lv->set_outline(4, Color(0, 0, 0, 0.7f));
    t.button = b;
    t.icon = icon;
    t.level = lv;
    return t;
}

void ZulUI::_update_tile(const HudTile& tile, int64_t slot) {
    // A tile without a button, or a refresh before the game or database exists, leaves the tile as
    // it is.
    if (!tile.button || !Game || !DB) return;
    const std::optional<GearItem>& x = Game->gear(slot);
    // A filled slot takes its rarity colour, full on the border and darkened in the fill so that
    // the icon stands out; an empty slot gets a neutral grey and a faint border.
    const Color fill = x ? DB->rarity_color(x->rarity).darkened(0.55f) : Color(0.2f, 0.23f, 0.29f, 1.0f);
    const Color border = x ? DB->rarity_color(x->rarity) : Color(1, 1, 1, 0.12f);
    StyleBox s = widgets::box(fill, 20.0f, border, 4.0f);
    s.shadow_color = Color(0, 0, 0, 0.35f);
    s.shadow_size = 6.0f;
    s.shadow_offset = {0, 3};
    tile.button->set_style(ButtonLook::NORMAL, s);
    tile.button->set_style(ButtonLook::HOVER, s);
    // Hover shares the normal look; just the pressed look gets a darker background, with border
    // and shadow carried over from the same StyleBox.
    s.bg = fill.darkened(0.2f);
    tile.button->set_style(ButtonLook::PRESSED, s);
    // An empty slot shows its icon's outline, a filled one the icon itself.
    const IconDef* def = slot >= 0 && slot < int64_t(SLOTS.size()) ? find_icon(std::string("slot_") + SLOTS[size_t(slot)]) : nullptr;
    // With no icon definition for the slot, the image set earlier stays.
    if (def) tile.icon->set_lazy_image(tex.lazy(x ? std::string(def->name) : empty_icon_name(*def)));
    tile.level->set_text(x ? trf("LV_SHORT", x->lv) : std::string());
}

// Rebuilds the whole HUD from nothing: _clear() comes first, then the controls are made with empty
// texts and their pointers stored in _h, and the closing _refresh_now() writes the values. A
// control that has to change later needs its handle in _h, since the refresh reaches the controls
// only through it.
void ZulUI::show_hud() {
    _clear();
    _screen_name = "hud";
    const Color gold = Color::from_hex(ui_colors::GOLD);

    // Top: currencies and pause, then where the player is.
    auto* top = _screen->make_child<Margin>();
    top->set_anchors_preset(AnchorPreset::TOP_WIDE);
    top->set_margins(24, 36, 24, 0);
    top->mouse_filter = MouseFilter::IGNORE;
    auto* top_col = top->make_child<VBox>();
    top_col->mouse_filter = MouseFilter::IGNORE;
    top_col->set_gap(14);
    HBox* bar = widgets::row(top_col);
    _h.coins = widgets::currency_pill(bar, tex, currency("coins"), "");
    _h.gems = widgets::currency_pill(bar, tex, currency("gems"), "");
    _h.bolts = widgets::currency_pill(bar, tex, currency("bolts"), "");
    widgets::spacer(bar, false);
    _h.pause = bar->add_child(_round_btn("ic_pause", [this] { show_pause(); }, widgets::SECONDARY));

    HBox* loc = widgets::row(top_col);
    _h.income_btn = loc->add_child(_round_btn("income", [this] { show_income(); }, widgets::SPECIAL));
    _h.income_dot = widgets::dot(_h.income_btn);
    auto* lines = loc->make_child<VBox>();
    lines->mouse_filter = MouseFilter::IGNORE;
    lines->set_gap(2);
    lines->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
    _h.world = lines->add_child(widgets::lbl("", 30.0f, Color(1, 1, 1, 0.85f)));
    _h.stage = lines->add_child(widgets::lbl("", 56.0f, gold));
    _h.stage->set_outline(6, Color(0, 0, 0, 0.6f));
    _h.wave = lines->add_child(widgets::lbl("", 28.0f, Color(1, 1, 1, 0.85f)));
    for (Label* l : {_h.world, _h.wave}) l->set_outline(4, Color(0, 0, 0, 0.55f));
    _h.speed = loc->add_child(_round_btn("ic_fastForward", [this] { _speed_press(); }, widgets::SPECIAL));

    // Bottom panel, fixed to the bottom edge and growing upward.
    auto* panel = _screen->make_child<Panel>();
    panel->name = "hud_panel";
    StyleBox ps = widgets::box(ui_colors::PANEL_BG, 36.0f, Color(1, 1, 1, 0.1f), 3.0f);
    // The panel sits flush on the screen's bottom edge, so two of its corners are left square.
    ps.radius[2] = ps.radius[3] = 0.0f;
    ps.set_margins(20, 20, 20, 28);
    panel->set_style(ps);
    panel->mouse_filter = MouseFilter::IGNORE;
    panel->set_anchors_preset(AnchorPreset::BOTTOM_WIDE);
    panel->set_grow(Grow::END, Grow::BEGIN);
    auto* col = panel->make_child<VBox>();
    col->mouse_filter = MouseFilter::IGNORE;
    col->set_gap(14);

    // Row 1: rank button and power panel.
    HBox* r1 = widgets::row(col);
    auto* rank = r1->make_child<Button>();
    rank->name = "rank_btn";
    plain_looks(*rank, Color(0.17f, 0.2f, 0.27f, 1.0f));
    rank->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
    rank->set_custom_minimum_size({0, 112});
    rank->on_pressed = [this] {
        if (Sfx) Sfx->play("click");
        show_rank();
    };
    auto* rrow = overlay<HBox>(rank, 16, 10, 20, 10);
    rrow->set_gap(14);
    rrow->add_child(widgets::icon(tex, "ic_medal1", 76.0f));
    auto* rcol = rrow->make_child<VBox>();
    rcol->mouse_filter = MouseFilter::IGNORE;
    rcol->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
    rcol->set_gap(8);
    _h.rank = rcol->add_child(widgets::lbl("", 30.0f, Color(1, 1, 1, 1), HAlign::LEFT));
    _h.xp = rcol->make_child<ProgressBar>();
    // The range matches what the refresh writes: a fraction of the level, or 1.0 at the level cap.
    _h.xp->set_range(0.0, 1.0);
    _h.xp->set_custom_minimum_size({0, 22});
    _h.xp->mouse_filter = MouseFilter::IGNORE;
    _h.rank_btn = rank;
    _h.rank_dot = widgets::dot(rank);

    auto* power = r1->make_child<Panel>();
    power->name = "power";
    power->set_style(widgets::box(Color(0.3f, 0.19f, 0.09f, 1.0f), 22.0f, Color::from_hex("#ffb86b"), 3.0f));
    power->set_custom_minimum_size({300, 112});
    // A Panel rather than a Button, so it has to stop the pointer itself and handle the raw event.
    // It opens the stats as soon as the pointer goes down, and without the click sound the rank
    // button plays.
    power->mouse_filter = MouseFilter::STOP;
    power->on_gui_input = [this](const PointerEvent& ev) {
        if (ev.action == PointerAction::DOWN) show_stats();
    };
    auto* pcol = power->make_child<VBox>();
    pcol->mouse_filter = MouseFilter::IGNORE;
    pcol->set_gap(0);
    pcol->set_alignment(BoxAlign::CENTER);
    pcol->add_child(widgets::lbl(tr("POWER"), 24.0f, Color(1, 0.9f, 0.75f, 1)));
    _h.cp = pcol->add_child(widgets::lbl("", 44.0f, gold));
    _h.cp->set_outline(5, Color(0, 0, 0, 0.5f));
    _h.power = power;

    // Row 2: the gear grid, slots in order, four to a row.
    auto* grid = col->make_child<Grid>();
    grid->set_columns(4);
    grid->set_gaps(12, 12);
    grid->mouse_filter = MouseFilter::IGNORE;
    // The push order matters: _refresh_now() takes a tile's index in _h.tiles as its slot number.
    for (int64_t slot = 0; slot < 8; ++slot) _h.tiles.push_back(_gear_tile(grid, slot));

    // Row 3: factory, forge, auto.
    HBox* r3 = widgets::row(col);
    _h.factory = r3->add_child(
        widgets::btn(tr("FACTORY"), [this] { show_factory(); }, widgets::SPECIAL.width(220.0f).font(28.0f)));
    _h.factory_dot = widgets::dot(_h.factory);
    _h.forge = r3->add_child(widgets::btn(tr("FORGE"), [this] { forge_tap(); }, widgets::PRIMARY.font(46.0f)));
    _h.forge->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
    _h.forge->set_lazy_icon(tex.lazy("bolt"), 56.0f);
    _h.auto_btn = r3->add_child(
        widgets::btn(tr("AUTO"), [this] { _auto_press(); }, widgets::SECONDARY.width(200.0f).font(28.0f)));
    // Gives the three buttons a common height of 120 while keeping the minimum width that each
    // one's style set.
    for (Button* b : {_h.factory, _h.forge, _h.auto_btn}) b->set_custom_minimum_size({b->custom_minimum_size().x, 120});
    _h.factory->name = "factory";
    _h.forge->name = "forge";
    _h.auto_btn->name = "auto";
    _h.income_btn->name = "income_btn";

    // Row 4: navigation.
    HBox* r4 = widgets::row(col);
    struct NavDef {
        const char* icon;
        const char* key;
        const char* popup;  // a name of the popup table
    };
    // The key is both the caption's translation key and the button's name, and _refresh_now()
    // compares it with NAV_RAID and NAV_SHOP. Renaming one of those two here without changing it
    // there would stop its dot from being updated.
    const NavDef defs[] = {{"raid", "NAV_RAID", "raid"},
                           {"ic_shoppingCart", "NAV_SHOP", "shop"},
                           {"ic_information", "NAV_STATS", "stats"},
                           {"map", "NAV_MAP", "map"},
                           {"ic_gear", "SETTINGS", "settings"}};
    for (const NavDef& d : defs) {
        // Copied into a string that the handler owns, so the press does not depend on this local
        // table.
        const std::string popup = d.popup;
        Button* b = _nav_btn(r4, d.icon, d.key, [this, popup] { show_by_name(popup); });
        _h.nav.push_back(HudNav{d.key, b, widgets::dot(b)});
    }
    // Matches neither 0 nor 1, so the refresh below is sure to colour the new auto button whatever
    // the setting is.
    _auto_color_on = -1;
    _dirty = true;
    // Called directly rather than through refresh(), which in fast play would put the writing off
    // and leave the new labels empty until the next beat.
    _refresh_now();
}

void ZulUI::_speed_press() {
    if (!Game || !main) return;
    // Cycles through 1, 2, 3 and back: speed 2 gives 1 + 2 % 3 = 3, and speed 3 gives 1 + 0 = 1. A
    // stored speed below 1 counts as 1, so the press moves it to 2.
    main->set_speed(1 + (std::max<int64_t>(Game->g.speed, 1) % 3));
    refresh();
}

void ZulUI::_auto_press() {
    if (!Game) return;
    // The locked button still takes presses, because the refresh gives it only a locked look. The
    // check therefore has to be here, where the press is answered with the unlock level and the
    // error sound.
    if (!Game->auto_unlocked()) {
        toast(trf("AUTO_LOCKED", unlock_value("auto_forge")), Color::from_hex(ui_colors::BAD));
        if (Sfx) Sfx->play("error");
        return;
    }
    // A setting rather than progress: no change notification.
    Game->set_auto(!Game->g.auto_forge);
    refresh();
}

void ZulUI::refresh() {
    // Fast headless play asks for a refresh after every automatic equip: there the rewrite waits
    // for the periodic beat.
    if (_defer_lines()) {
        _dirty = true;
        return;
    }
    _refresh_now();
}

void ZulUI::_refresh_now() {
    // Cleared before the guard, so a refresh that finds no HUD or no game leaves no pending
    // request behind.
    _dirty = false;
    if (!_h.coins || !Game || !DB) return;
    // Writes the place and wave lines that fast play had put off; it costs nothing in text when
    // neither is stale.
    _write_lines();
    _h.coins->set_text(Fmt::big(double(Game->coins())));
    _h.gems->set_text(Fmt::big(double(Game->gems())));
    _h.bolts->set_text(Fmt::big(double(Game->bolts())));

    const int64_t level = Game->level();
    const int64_t cap = Game->level_cap();
    _h.rank->set_text(trf("RANK_LINE", DB->rank_name(Game->rank()), level, cap));
    // At the level cap the bar is shown full instead of following the experience fraction.
    _h.xp->set_value(level < cap ? Game->exp_frac() : 1.0);
    _h.cp->set_text(Fmt::big(double(Game->cp())));
    for (size_t i = 0; i < _h.tiles.size(); ++i) _update_tile(_h.tiles[i], int64_t(i));

    _h.forge->set_text(fmt::sprintf("%s  %s", tr("FORGE"), Fmt::big(double(Game->bolts()))));
    _h.forge->set_disabled(!Game->can_forge());

    std::string second;
    // The order decides what the factory's second line says: a locked forge hides the rest, a
    // running upgrade shows its remaining time, and otherwise the forge's level is shown.
    if (!Game->forge_unlocked())
        second = tr("LOCKED_SHORT");
    else if (Game->forge_upgrading())
        second = Fmt::clock(Game->forge_time_left());
    else
        second = trf("LV_SHORT", Game->forge_lv());
    _h.factory->set_text(tr("FACTORY") + "\n" + second);
    _h.factory_dot->set_visible(Game->can_pay_factory());

    const bool on = Game->g.auto_forge;
    _h.auto_btn->set_text(tr("AUTO") + "\n" + tr(on ? "ON" : "OFF"));
    // Restyling only when the state flips: the looks are rebuilt by the kit.
    if (_auto_color_on != int(on)) {
        GameUI::apply_button_color(*_h.auto_btn, (on ? widgets::DANGER : widgets::SECONDARY).color);
        _auto_color_on = int(on);
    }
    // Locked: the disabled look with a readable label; a press still says what unlocks it.
    _h.auto_btn->set_locked_look(!Game->auto_unlocked());

    // A stored speed below 1 is shown as x1, the same reading _speed_press() uses.
    _h.speed->set_text(fmt::sprintf("x%d", std::max<int64_t>(Game->g.speed, 1)));
    _h.speed->set_icon(nullptr);
    _h.income_btn->set_visible(Game->passive_unlocked());
    {
        const RewardMap stored = Game->passive_reward();
        bool any = false;
        // Entries of zero do not count, so the dot needs at least one reward with an amount above
        // 0.
        for (const auto& [k, v] : stored) any = any || v > 0;
        _h.income_dot->set_visible(Game->passive_unlocked() && any);
    }
    _h.rank_dot->set_visible(Game->claimable_quests() > 0 || Game->can_promote());

    const bool raid_open = Game->raid_unlocked();
    for (HudNav& n : _h.nav) {
        if (n.key == "NAV_RAID") {
            // Reading the keys also brings the regenerated count up to date. The dot shows only
            // when the raid popup has a button that takes the key: ENTER (a floor is left and no
            // raid waits to be fought) or SWEEP (a floor was cleared).
            const bool has_keys = Game->keys() > 0;
            const int64_t floors = int64_t(DB->raid_floors().size());
            // With 10 floors, a best of 0 allows entering but not sweeping, a best of 4 allows
            // both, and a best of 10 allows only sweeping. A raid already requested rules out
            // entering but not sweeping.
            const bool can_enter = Game->raid_best() < floors && !(main && main->raid_request);
            const bool can_sweep = Game->raid_best() > 0;
            n.dot->set_visible(raid_open && has_keys && (can_enter || can_sweep));
            n.button->set_locked_look(!raid_open);
            // The icon is a child control, so it is dimmed separately from the button's look. Both
            // branches are written on each refresh, which brings the full opacity back once raids
            // unlock.
            for_each_control(n.button, [raid_open](Control& c) {
                if (dynamic_cast<TextureRect*>(&c)) c.set_opacity(raid_open ? 1.0f : 0.4f);
            });
        } else if (n.key == "NAV_SHOP") {
            n.dot->set_visible(Game->crate_ready());
        }
    }
}

// Fast headless play runs a stage per frame and a battle round many times per frame: there the
// lines only note their numbers and are written on the periodic beat (nobody watches them).
bool ZulUI::_defer_lines() const { return main && main->fast; }

// Notes the stage even when there is no HUD to show it. Resetting the floor to -1 is what ends
// raid mode: as long as it is 0 or more, _write_lines() shows the raid and ignores the stage.
void ZulUI::stage_started(int64_t stage) {
    _stage = stage;
    _raid_floor = -1;
    if (!_h.stage) return;
    _place_stale = true;
    // In fast play the stale mark is enough, and the pop-in animation is skipped along with the
    // text.
    if (_defer_lines()) return;
    _write_lines();
    GameUI::pop_in(_h.stage);
}

void ZulUI::raid_started(int64_t floor) {
    // Floors count from 0 here, and any value from 0 up switches the place lines to the raid.
    // _stage is left untouched.
    _raid_floor = floor;
    if (!_h.stage) return;
    _place_stale = true;
    if (!_defer_lines()) _write_lines();
}

void ZulUI::wave_started(int64_t wave_index, int64_t wave_count, const std::vector<Unit>& /*enemies*/) {
    _wave_i = wave_index;
    _wave_n = wave_count;
    // A new wave starts at round 0, so the line cannot show the previous wave's round next to the
    // new wave's number.
    _round = 0;
    if (!_h.wave) return;
    _wave_stale = true;
    if (!_defer_lines()) _write_lines();
}

void ZulUI::set_round(int64_t round) {
    _round = round;
    if (!_h.wave) return;
    // Marks only the wave line, so a new round does not rewrite the world and stage texts.
    _wave_stale = true;
    if (!_defer_lines()) _write_lines();
}

// Turns the noted numbers into text, for the live calls and for the periodic refresh alike. The
// two stale flags keep the place and wave lines apart, so however many rounds pass between two
// beats, the texts are built once from the latest numbers.
void ZulUI::_write_lines() {
    if (_place_stale && _h.stage && DB) {
        if (_raid_floor >= 0) {
            _h.world->set_text(tr("RAID_TITLE"));
            // Shown counting from 1: floor 0 reads as floor 1, as world 0 reads as world 1 below.
            _h.stage->set_text(trf("FLOOR", _raid_floor + 1));
        } else {
            const int64_t w = DB->world_of(_stage);
            _h.world->set_text(trf("WORLD_N", w + 1, DB->world_name(w)));
            _h.stage->set_text(tr("STAGE") + " " + DB->stage_label(_stage));
        }
    }
    if (_wave_stale && _h.wave) _h.wave->set_text(wave_line());
    _place_stale = false;
    _wave_stale = false;
}

std::string ZulUI::wave_line() const {
    int64_t max_rounds = DB ? DB->max_rounds() : 0;
    // Wave index 0 of 5 is passed on as 1 and 5; the round goes in as it was set. Without a
    // database the round limit is 0.
    return trf("WAVE_LINE", _wave_i + 1, _wave_n, _round, max_rounds);
}

}  // namespace zul
