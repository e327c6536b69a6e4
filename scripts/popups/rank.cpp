// The rank popup. For now only its frame and title: its lines are still to be built.
#include "addons/vemo_core/lang.h"
#include "scripts/popups/popup.h"

namespace zul {

namespace {

class RankPopup : public Popup {
public:
    explicit RankPopup(ZulUI& ui_) : Popup(ui_) {
        name = "rank";
        title = tr("PROMOTE");
    }
    void build(VBox* /*content*/) override {}
};

}  // namespace

std::unique_ptr<Popup> make_rank_popup(ZulUI& ui) { return std::make_unique<RankPopup>(ui); }

}  // namespace zul
