#include "scripts/ui.h"

#include <algorithm>

#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/sfx.h"
#include "engine/core/scene_tree.h"
#include "scripts/arena.h"
#include "scripts/db.h"
#include "scripts/main.h"

namespace zul {

ZulUI::ZulUI() : Node("ZulUI") {
    // The interface keeps running while the game is paused.
    process_mode = ProcessMode::ALWAYS;
    bars = make_child<Node>("bars");
    root = make_child<Node>("root");
}

void ZulUI::enter_tree() {
    // Any change of the player record redraws the HUD on the next frame.
    if (Game) Game->changed.connect(this, [this] { _dirty = true; });
}

void ZulUI::_clear() {
    _menu_open = false;
    close_modal();
    _screen_name.clear();
}

void ZulUI::show_menu() {
    _clear();
    _menu_open = true;
    _screen_name = "menu";
}

void ZulUI::show_hud() {
    _clear();
    _screen_name = "hud";
    _dirty = true;
}

void ZulUI::refresh() { _dirty = false; }

void ZulUI::stage_started(int64_t stage) {
    _stage = stage;
    _raid_floor = -1;
}

void ZulUI::raid_started(int64_t floor) { _raid_floor = floor; }

void ZulUI::wave_started(int64_t wave_index, int64_t wave_count, const std::vector<Unit>& /*enemies*/) {
    _wave_i = wave_index;
    _wave_n = wave_count;
    _round = 0;
}

void ZulUI::set_round(int64_t round) { _round = round; }

std::string ZulUI::stage_line() const {
    if (!DB) return "";
    if (_raid_floor >= 0) return trf("FLOOR", _raid_floor + 1);
    int64_t w = DB->world_of(_stage);
    return trf("WORLD_N", w + 1, DB->world_name(w)) + "  " + DB->stage_label(_stage);
}

std::string ZulUI::wave_line() const {
    int64_t max_rounds = DB ? json_int_at(DB->bal, "max_rounds", 0) : 0;
    return trf("WAVE_LINE", _wave_i + 1, _wave_n, _round, max_rounds);
}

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
    sell_ok = false;
    _compare = item;
    _open_modal("compare");
}

void ZulUI::show_gear_info(int64_t /*slot*/) { _open_modal("gear_info"); }
void ZulUI::show_factory() { _open_modal("factory"); }
void ZulUI::show_rank() { _open_modal("rank"); }
void ZulUI::show_raid() { _open_modal("raid"); }
void ZulUI::show_shop() { _open_modal("shop"); }
void ZulUI::show_income() { _open_modal("income"); }
void ZulUI::show_stats() { _open_modal("stats"); }
void ZulUI::show_map() { _open_modal("map"); }
void ZulUI::show_settings() { _open_modal("settings"); }

void ZulUI::show_pause() {
    _open_modal("pause");
    if (tree()) tree()->paused = true;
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

void ZulUI::toast(const std::string& text, const Color& /*color*/) {
    // Only the latest few are kept: a toast is a passing message.
    _toast_log.push_back(text);
    if (_toast_log.size() > 32) _toast_log.erase(_toast_log.begin());
}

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
}

void ZulUI::process(double dt) {
    _tick -= dt;
    if (_tick <= 0.0) {
        _tick = 0.5;
        if (_modal_refresh) _modal_refresh();
        refresh();
    } else if (_dirty) {
        refresh();
    }
}

}  // namespace zul
