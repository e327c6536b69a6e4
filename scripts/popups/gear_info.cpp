// The gear popup of one slot: the equipped item's header, stat lines and combat power, or the
// empty slot; then a hint on how gear is made, which for a filled slot says how its item is
// replaced. Its only button is "×".
#include <optional>

#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/lang.h"
#include "scripts/db.h"
#include "scripts/popups/popup.h"
#include "scripts/ui.h"
#include "scripts/ui_widgets.h"

namespace zul {

namespace {

using namespace widgets;

class GearPopup : public Popup {
public:
    GearPopup(ZulUI& ui_, int64_t slot) : Popup(ui_), _slot(slot) {
        name = "gear_info";
        title = DB ? DB->slot_name(slot) : std::string();
        min_width = 760.0f;
    }

    void build(VBox* c) override {
        const GearItem* x = nullptr;
        if (Game && _slot >= 0 && _slot < int64_t(SLOTS.size()))
            if (const std::optional<GearItem>& g = Game->gear(_slot)) x = &*g;
        VBox* col = card(c);
        col->parent_control()->name = "gear_card";
        gear_head(col, ui.tex, x, _slot);
        stat_lines(col, x, nullptr, false);
        if (x && DB) {
            Label* power = c->add_child(lbl(tr("POWER") + "  " + Fmt::big(double(DB->gear_cp(x))), 42.0f,
                                            Color::from_hex(ui_colors::GOLD)));
            power->name = "power";
            power->set_outline(5, Color(0, 0, 0, 0.5f));
        }
        Label* hint = c->add_child(lbl(tr(x ? "SLOT_HINT" : "SLOT_HINT_EMPTY"), 33.0f, Color(1, 1, 1, 0.7f)));
        hint->name = "hint";
        hint->set_autowrap(true);
    }

private:
    int64_t _slot = 0;
};

}  // namespace

std::unique_ptr<Popup> make_gear_popup(ZulUI& ui, int64_t slot) { return std::make_unique<GearPopup>(ui, slot); }

}  // namespace zul
