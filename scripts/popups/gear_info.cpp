// The gear popup of one slot: the equipped item's header and stat lines, or the empty slot.
#include "addons/vemo_core/lang.h"
#include "scripts/db.h"
#include "scripts/popups/popup.h"

namespace zul {

namespace {

class GearPopup : public Popup {
public:
    GearPopup(ZulUI& ui_, int64_t slot) : Popup(ui_), _slot(slot) {
        name = "gear_info";
        title = DB ? DB->slot_name(slot) : std::string();
        min_width = 760.0f;
    }
    void build(VBox* /*content*/) override {}

private:
    int64_t _slot = 0;
};

}  // namespace

std::unique_ptr<Popup> make_gear_popup(ZulUI& ui, int64_t slot) { return std::make_unique<GearPopup>(ui, slot); }

}  // namespace zul
