// The shop popup. For now only its frame and title: its lines are still to be built.
#include "addons/vemo_core/lang.h"
#include "scripts/popups/popup.h"

namespace zul {

namespace {

class ShopPopup : public Popup {
public:
    explicit ShopPopup(ZulUI& ui_) : Popup(ui_) {
        name = "shop";
        title = tr("NAV_SHOP");
    }
    void build(VBox* /*content*/) override {}
};

}  // namespace

std::unique_ptr<Popup> make_shop_popup(ZulUI& ui) { return std::make_unique<ShopPopup>(ui); }

}  // namespace zul
