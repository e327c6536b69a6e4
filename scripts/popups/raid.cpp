// The raid popup: the raid keys with the time to the next one, the boss of the next floor with
// its power against the player's and its first-clear reward, and the two ways to spend a key:
// enter the next floor (fought after the current stage) or sweep the highest cleared floor for
// its repeat reward. The key line and the two buttons follow the 0.5 s refresh beat.
#include <fmt/printf.h>

#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/sfx.h"
#include "engine/core/json_read.h"
#include "scripts/db.h"
#include "scripts/main.h"
#include "scripts/popups/popup.h"
#include "scripts/ui.h"
#include "scripts/ui_widgets.h"

namespace zul {

namespace {

using namespace widgets;

class RaidPopup : public Popup {
public:
    explicit RaidPopup(ZulUI& ui_) : Popup(ui_) {
        name = "raid";
        title = tr("RAID_TITLE");
        min_width = 960.0f;
    }

    void build(VBox* c) override {
        if (!Game || !DB) return;
        if (!Game->raid_unlocked()) {
            Label* l = c->add_child(lbl(trf("RAID_LOCKED", DB->unlock_level(Progression::RAID_UNLOCK_KEY)), 34.0f));
            l->name = "raid_locked";
            l->set_autowrap(true);
            return;
        }
        refreshes = true;
        ZulUI& u = ui;
        Label* desc = c->add_child(lbl(tr("RAID_DESC"), 30.0f, Color(1, 1, 1, 0.7f)));
        desc->set_autowrap(true);

        HBox* keys = row(c);
        keys->set_alignment(BoxAlign::CENTER);
        keys->add_child(icon(ui.tex, "key", 56.0f));
        _keys = keys->add_child(lbl("", 38.0f, Color::from_hex(ui_colors::GOLD)));
        _keys->name = "keys";

        const Json& floors = DB->raid_floors();
        const int64_t n = floors.is_array() ? int64_t(floors.size()) : 0;
        _floor = Game->raid_best();
        _floor_count = n;
        if (_floor < n)
            _boss_card(c, floors[size_t(_floor)]);
        else
            c->add_child(lbl(tr("RAID_DONE"), 36.0f, Color::from_hex(ui_colors::GOOD)))->name = "raid_done";

        HBox* buttons = row(c);
        buttons->set_alignment(BoxAlign::CENTER);
        buttons->set_gap(20);
        _enter = buttons->add_child(btn(tr("ENTER"), [&u] {
            if (!Game || !u.main) return;
            Game->keys();  // brings regenerated keys in before one is spent
            if (!u.main->enter_raid()) {
                if (Sfx) Sfx->play("error");
                return;
            }
            u.close_modal();
            u.toast(tr("RAID_NEXT"), Color::from_hex(ui_colors::GOLD));
        }, PRIMARY.width(340.0f)));
        _enter->name = "enter";
        _sweep = buttons->add_child(btn(tr("SWEEP"), [&u] {
            if (!Game || !u.main) return;
            Game->keys();
            if (u.main->sweep_raid().empty()) {
                if (Sfx) Sfx->play("error");
                return;
            }
            if (Sfx) Sfx->play("coin");
            u.toast(tr("SWEPT"), Color::from_hex(ui_colors::GOOD));
            u.show_raid();
        }, SECONDARY.width(340.0f)));
        _sweep->name = "sweep";
        for (Button* b : {_enter, _sweep}) b->set_custom_minimum_size({340, 110});

        if (_floor > 0 && _floor - 1 < n) {
            Label* info = c->add_child(lbl(trf("SWEEP_INFO", _floor), 30.0f, Color(1, 1, 1, 0.8f)));
            info->name = "sweep_info";
            info->set_autowrap(true);
            c->add_child(reward_row(ui.tex, reward_from_json(json_at(floors[size_t(_floor - 1)], "repeat")), 34.0f));
        }
    }

    void refresh() override {
        if (!Game || !DB || !_keys || !_enter || !_sweep) return;
        const int64_t k = Game->keys();
        const int64_t cap = DB->raid_key_cap();
        std::string text = fmt::sprintf("%d / %d", k, cap);
        if (k < cap) text += "   +1 " + Fmt::clock(Game->key_time_left());
        _keys->set_text(text);
        const bool requested = ui.main && ui.main->raid_request;
        _enter->set_disabled(k <= 0 || _floor >= _floor_count || requested);
        _sweep->set_disabled(k <= 0 || _floor <= 0);
    }

private:
    // The boss of the next floor: its three main stats, its power against the player's, and the
    // reward of the first clear. A floor may field several bosses; the card describes one.
    void _boss_card(VBox* c, const Json& fl) {
        VBox* bc = card(c, Color(0.26f, 0.15f, 0.14f, 1.0f));
        bc->parent_control()->name = "boss";
        bc->add_child(lbl(trf("FLOOR", _floor + 1) + "  ·  " + tr("BOSS"), 40.0f, Color::from_hex("#ff9a7a")))->name =
            "boss_head";
        const StatBlock e = DB->enemy_row("raid", json_int_at(fl, "e", 0));
        HBox* stats = row(bc);
        stats->set_alignment(BoxAlign::CENTER);
        stats->set_gap(28);
        const std::pair<const char*, int64_t> three[] = {{"ST_HP", e.hp}, {"ST_ATK", e.atk}, {"ST_DEF", e.def}};
        for (const auto& [key, value] : three)
            stats->add_child(lbl(fmt::sprintf("%s %s", tr(key), Fmt::big(double(value))), 30.0f));
        const int64_t boss_cp = DB->cp_of(e);
        const int64_t own_cp = Game->cp();
        Label* power = bc->add_child(lbl(trf("BOSS_POWER", Fmt::big(double(boss_cp)), Fmt::big(double(own_cp))), 30.0f,
                                         Color::from_hex(own_cp >= boss_cp ? ui_colors::GOOD : ui_colors::BAD)));
        power->name = "boss_power";
        power->set_autowrap(true);
        bc->add_child(lbl(tr("FIRST_REWARD"), 28.0f, Color(1, 1, 1, 0.75f)));
        bc->add_child(reward_row(ui.tex, reward_from_json(json_at(fl, "first")), 34.0f));
    }

    int64_t _floor = 0;        // floors cleared when the popup opened: the index of the next one
    int64_t _floor_count = 0;
    // Owned by the popup's frame, which lives exactly as long as this popup is open.
    Label* _keys = nullptr;
    Button* _enter = nullptr;
    Button* _sweep = nullptr;
};

}  // namespace

std::unique_ptr<Popup> make_raid_popup(ZulUI& ui) { return std::make_unique<RaidPopup>(ui); }

}  // namespace zul
