// Export and import of the save from the settings: export hands the save over as a file (a
// download in the browser, a file in the user folder on the desktop); import takes such a file
// (the browser's file picker, or on the desktop the newest export in the user folder), checks
// it, and this popup shows what it holds and asks before it replaces the player's save.
#include <algorithm>
#include <filesystem>

#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/save.h"
#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/os/os.h"
#include "scripts/db.h"
#include "scripts/game.h"
#include "scripts/main.h"
#include "scripts/popups/popup.h"
#include "scripts/save_transfer.h"
#include "scripts/ui.h"
#include "scripts/ui_widgets.h"

namespace zul {

namespace {

using namespace widgets;

class ImportPopup : public Popup {
public:
    ImportPopup(ZulUI& ui_, SaveImport import) : Popup(ui_), _import(std::move(import)) {
        name = "save_import";
        title = tr("SAVE_IMPORT");
        min_width = 900.0f;
    }

    void build(VBox* c) override {
        const std::string stage = DB ? DB->stage_label(_import.stage) : std::to_string(_import.stage);
        c->add_child(lbl(trf("IMPORT_HOLDS", stage, Fmt::big(double(_import.level)), Fmt::big(double(_import.power))),
                         36.0f))
            ->set_autowrap(true);
        c->add_child(lbl(tr("IMPORT_ASK"), 30.0f, Color(1, 1, 1, 0.8f)))->set_autowrap(true);
        ZulUI& u = ui;
        SaveImport* imp = &_import;
        Button* yes = c->add_child(btn(tr("IMPORT_REPLACE"), [&u, imp] {
            std::string error;
            const bool ok = apply_save_import(*imp, &error);
            u.close_modal();
            if (!ok) {
                u.toast(tr("IMPORT_FAILED"), Color::from_hex(ui_colors::BAD));
                return;
            }
            u.toast(tr("IMPORT_DONE"), Color::from_hex(ui_colors::GOLD));
            if (u.main) u.main->to_menu();
        }, PRIMARY));
        yes->name = "import_replace";
        yes->set_custom_minimum_size({0, 104});
        Button* no = c->add_child(btn(tr("IMPORT_KEEP"), [&u] { u.close_modal(); }, DANGER));
        no->name = "import_keep";
        no->set_custom_minimum_size({0, 104});
    }

private:
    SaveImport _import;
};

// The newest "zultanks-save-*.json" in the folder, or "" when there is none.
std::string newest_export(const std::string& dir) {
    namespace fs = std::filesystem;
    std::string best;
    fs::file_time_type best_time{};
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string n = e.path().filename().string();
        if (n.rfind("zultanks-save-", 0) != 0 || n.size() < 5 || n.substr(n.size() - 5) != ".json") continue;
        std::error_code tec;
        const fs::file_time_type t = e.last_write_time(tec);
        if (tec || !e.is_regular_file(tec)) continue;
        if (best.empty() || t > best_time) {
            best = e.path().string();
            best_time = t;
        }
    }
    return best;
}

}  // namespace

void offer_save_import(ZulUI& ui, const std::string& text) {
    SaveImport import = check_save_import(text);
    if (!import.ok) {
        ui.toast(tr("IMPORT_REFUSED"), Color::from_hex(ui_colors::BAD));
        return;
    }
    ui.open_popup(std::make_unique<ImportPopup>(ui, std::move(import)));
}

void start_save_export(ZulUI& ui) {
    std::string where, error;
    const std::string date = local_date_text();
    if (offer_text_file(save_export_name(date), save_export_text(), &where, &error))
        ui.toast(trf("EXPORT_DONE", where), Color::from_hex(ui_colors::GOLD));
    else
        ui.toast(tr("EXPORT_FAILED"), Color::from_hex(ui_colors::BAD));
}

void start_save_import(ZulUI& ui) {
    Main* main = ui.main;
    // The browser's picker answers later; the file is looked at on the next frame.
    const bool picking = pick_text_file([main](std::string text) {
        if (!main || !main->tree()) return;
        main->tree()->call_deferred([main, text = std::move(text)] {
            if (main->ui) offer_save_import(*main->ui, text);
        });
    });
    if (picking) return;
    const std::string file = newest_export(user_dir());
    if (file.empty()) {
        ui.toast(trf("IMPORT_NO_FILE", user_dir()), Color::from_hex(ui_colors::BAD));
        return;
    }
    std::string text, why;
    if (!read_file_bounded(file, text, SaveData::MAX_BYTES + 1, &why)) {
        ui.toast(tr("IMPORT_REFUSED"), Color::from_hex(ui_colors::BAD));
        return;
    }
    offer_save_import(ui, text);
}

}  // namespace zul
