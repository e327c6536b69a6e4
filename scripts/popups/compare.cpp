// The comparison popup of a newly forged item against the one equipped in its slot.
#include "addons/vemo_core/lang.h"
#include "scripts/db.h"
#include "scripts/popups/popup.h"

namespace zul {

namespace {

class ComparePopup : public Popup {
public:
    ComparePopup(ZulUI& ui_, const GearItem& item) : Popup(ui_), _x(item) {
        name = "compare";
        title = DB ? DB->slot_name(item.s) : std::string();
        min_width = 980.0f;
    }
    void build(VBox* /*content*/) override {}

private:
    GearItem _x;
};

}  // namespace

std::unique_ptr<Popup> make_compare_popup(ZulUI& ui, const GearItem& item) {
    return std::make_unique<ComparePopup>(ui, item);
}

}  // namespace zul
