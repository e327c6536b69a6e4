// The pause popup: the game stands still while it is open, and every way out of it (resume,
// "×", the dim background, another popup, a change of screen) lets the game go on.
#include "addons/vemo_core/lang.h"
#include "engine/core/scene_tree.h"
#include "scripts/main.h"
#include "scripts/popups/popup.h"
#include "scripts/ui.h"
#include "scripts/ui_widgets.h"

namespace zul {

namespace {

using namespace widgets;

class PausePopup : public Popup {
public:
    explicit PausePopup(ZulUI& ui_) : Popup(ui_) {
        name = "pause";
        title = tr("PAUSED");
        min_width = 760.0f;
    }

    void build(VBox* c) override {
        ZulUI& u = ui;
        // Paused once open: closing the popup this one replaced must not undo it.
        if (u.tree()) u.tree()->paused = true;
        Button* resume = c->add_child(btn(tr("RESUME"), [&u] { u.close_modal(); }, PRIMARY.font(56.0f)));
        resume->name = "resume";
        resume->set_custom_minimum_size({0, 130});
        resume->shortcut_default = true;
        Button* settings = c->add_child(btn(tr("SETTINGS"), [&u] {
            u.close_modal();
            u.show_settings();
        }, SECONDARY));
        settings->name = "settings";
        settings->set_custom_minimum_size({0, 104});
        Button* menu = c->add_child(btn(tr("MAIN_MENU"), [&u] {
            u.close_modal();
            if (u.main) u.main->to_menu();
        }, DANGER));
        menu->name = "main_menu";
        menu->set_custom_minimum_size({0, 104});
    }

    void closed() override {
        if (ui.tree()) ui.tree()->paused = false;
    }
};

}  // namespace

std::unique_ptr<Popup> make_pause_popup(ZulUI& ui) { return std::make_unique<PausePopup>(ui); }

}  // namespace zul
