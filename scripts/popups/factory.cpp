// The factory popup. For now only its frame and title: its lines are still to be built.
#include "addons/vemo_core/lang.h"
#include "scripts/popups/popup.h"

namespace zul {

namespace {

class FactoryPopup : public Popup {
public:
    explicit FactoryPopup(ZulUI& ui_) : Popup(ui_) {
        name = "factory";
        title = tr("FACTORY");
    }
    void build(VBox* /*content*/) override {}
};

}  // namespace

std::unique_ptr<Popup> make_factory_popup(ZulUI& ui) { return std::make_unique<FactoryPopup>(ui); }

}  // namespace zul
