// The raid popup. For now only its frame and title: its lines are still to be built.
#include "addons/vemo_core/lang.h"
#include "scripts/popups/popup.h"

namespace zul {

namespace {

class RaidPopup : public Popup {
public:
    explicit RaidPopup(ZulUI& ui_) : Popup(ui_) {
        name = "raid";
        title = tr("RAID_TITLE");
    }
    void build(VBox* /*content*/) override {}
};

}  // namespace

std::unique_ptr<Popup> make_raid_popup(ZulUI& ui) { return std::make_unique<RaidPopup>(ui); }

}  // namespace zul
