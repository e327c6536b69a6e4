// The comparison popup of a newly forged item against the one equipped in its slot: the change
// in combat power, the two cards side by side, and Sell or Equip. The new item belongs to no one
// until one of the two is pressed; closing the popup any other way discards it. Selling an item
// better than the equipped one asks for a second press (the confirmation lives on ZulUI as
// sell_ok, so it outlasts the popup).
#include <optional>

#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/game_fx.h"
#include "addons/vemo_core/game_ui.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/sfx.h"
#include "scripts/arena.h"
#include "scripts/db.h"
#include "scripts/main.h"
#include "scripts/popups/popup.h"
#include "scripts/tank_model.h"
#include "scripts/ui.h"
#include "scripts/ui_widgets.h"

namespace zul {

namespace {

using namespace widgets;

// The width of one card: half of the panel's content width less the gap between the cards.
constexpr float CARD_W = (980.0f - 64.0f - 16.0f) / 2.0f;

class ComparePopup : public Popup {
public:
    ComparePopup(ZulUI& ui_, const GearItem& item) : Popup(ui_), _x(item) {
        name = "compare";
        title = DB ? DB->slot_name(item.slot) : std::string();
        min_width = 980.0f;
        if (DB) title_color = DB->rarity_color(item.rarity).lightened(0.25f);
    }

    void build(VBox* c) override {
        if (!Game) return;
        if (const std::optional<GearItem>& cur = Game->gear(_x.slot)) _cur = *cur;
        _d = Game->cp_delta(_x);
        const GearItem* cur = _cur ? &*_cur : nullptr;

        // The change in combat power: "+" for no change too.
        const Color d_color = _d > 0 ? Color::from_hex(ui_colors::GOOD) : _d < 0 ? Color::from_hex(ui_colors::BAD) : Color(1, 1, 1, 1);
        Label* power = c->add_child(lbl(tr("POWER") + "  " + (_d >= 0 ? "+" : "") + Fmt::big(double(_d)), 46.0f, d_color));
        power->name = "power";
        power->set_outline(5, Color(0, 0, 0, 0.5f));

        HBox* cards = row(c);
        cards->name = "cards";
        cards->set_gap(16);
        const Color plain(0.17f, 0.2f, 0.27f, 1.0f);
        VBox* fresh = card(cards, _d > 0 ? Color(0.2f, 0.24f, 0.18f, 1.0f) : plain);
        fresh->parent_control()->name = "new_card";
        caption(fresh, tr("NEW"), Color::from_hex(ui_colors::GOOD));
        gear_head(fresh, ui.tex, &_x, _x.slot);
        stat_lines(fresh, &_x, cur, true);
        VBox* worn = card(cards, plain);
        worn->parent_control()->name = "equipped_card";
        caption(worn, tr("EQUIPPED"), Color(1, 1, 1, 0.7f));
        gear_head(worn, ui.tex, cur, _x.slot);
        stat_lines(worn, cur, nullptr, false);
        for (VBox* col : {fresh, worn}) {
            Control* panel = col->parent_control();
            panel->set_custom_minimum_size({CARD_W, 0});
            panel->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
        }

        HBox* buttons = row(c);
        buttons->set_alignment(BoxAlign::CENTER);
        buttons->set_gap(28);
        Button* sell = buttons->add_child(
            btn(tr("SELL") + "  +" + Fmt::big(double(_x.sell)), [this] { _sell(); }, DANGER.width(380.0f)));
        sell->name = "sell";
        sell->set_custom_minimum_size({380, 120});
        Button* equip = buttons->add_child(btn(tr("EQUIP"), [this] { _equip(); }, PRIMARY.width(380.0f)));
        equip->name = "equip";
        equip->set_custom_minimum_size({380, 120});
        // Space or Enter equips, as the button the popup leads to.
        equip->shortcut_default = true;
        if (_d > 0) GameUI::pulse(equip);
    }

private:
    static void caption(VBox* col, const std::string& text, Color color) {
        Label* l = col->add_child(lbl(text, 30.0f, color));
        l->name = "caption";
    }

    void _sell() {
        if (_done || !Game) return;
        if (_d > 0 && !ui.sell_ok) {
            ui.sell_ok = true;
            ui.toast(tr("SELL_CONFIRM"), Color::from_hex(ui_colors::BAD));
            return;
        }
        _done = true;
        ui.sell_ok = false;
        Game->sell(_x);
        if (Sfx) Sfx->play("sell");
        ui.close_modal();
    }

    void _equip() {
        if (_done || !Game) return;
        _done = true;
        ui.sell_ok = false;
        // The item in the slot now, which equipping sells.
        const std::optional<GearItem> old = Game->gear(_x.slot);
        Game->equip(_x);
        if (Sfx) Sfx->play("equip");
        if (ui.main) ui.main->vibration.pulse(Vibration::EQUIP_MS);
        if (old) ui.toast(trf("SOLD_OLD", Fmt::big(double(old->sell))), Color::from_hex(ui_colors::GOLD));
        if (ui.main) ui.main->gear_changed();
        ui.equipped.emit(_x);
        ui.close_modal();
    }

    GearItem _x;
    std::optional<GearItem> _cur;  // the item equipped in the slot when the popup opened
    int64_t _d = 0;                // combat power of the new item minus the equipped one's
    bool _done = false;            // sold or equipped: the item is gone
};

}  // namespace

std::unique_ptr<Popup> make_compare_popup(ZulUI& ui, const GearItem& item) {
    return std::make_unique<ComparePopup>(ui, item);
}

}  // namespace zul
