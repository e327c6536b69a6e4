// The popup base: one popup is one class with a frame description (name, title, width, title
// colour), `build`, which appends its lines under the title row once when it opens, and
// `refresh`, which rewrites the lines that change with time on the interface's 0.5 s beat.
// ZulUI::open_popup builds the frame (dim background that closes, panel, title, "×" button,
// the "open" sound first, the pop-in) around it; only one popup is open at a time.
// Every popup of the game is made by one of the functions below, each in its own file here.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/color.h"
#include "engine/ui/containers.h"
#include "scripts/gear.h"
#include "scripts/ui_colors.h"

namespace zul {

class ZulUI;

class Popup {
public:
    explicit Popup(ZulUI& ui_) : ui(ui_) {}
    virtual ~Popup() = default;
    Popup(const Popup&) = delete;
    Popup& operator=(const Popup&) = delete;

    // Appends the popup's lines to the content column below the title row.
    virtual void build(VBox* content) = 0;
    // Rewrites the lines that change with time; runs once right after build and then on every
    // 0.5 s beat while the popup is open, when `refreshes` is set.
    virtual void refresh() {}
    // Called once when the popup closes, whatever closed it.
    virtual void closed() {}

    std::string name;        // "settings", "compare", ... (tests, the driver, show_by_name)
    std::string title;       // shown text of the title row
    float min_width = 940.0f;
    Color title_color = Color::from_hex(ui_colors::GOLD);
    bool refreshes = false;

protected:
    ZulUI& ui;
};

// The popups about one thing, made with it (each defined in the file of the same name here).
std::unique_ptr<Popup> make_compare_popup(ZulUI& ui, const GearItem& item);
std::unique_ptr<Popup> make_gear_popup(ZulUI& ui, int64_t slot);
// The save's export and import (save_import.cpp): the settings' two lines start them; an
// imported file's text is checked and shown in a popup that asks before it replaces the save.
void start_save_export(ZulUI& ui);
void start_save_import(ZulUI& ui);
void offer_save_import(ZulUI& ui, const std::string& text);

// A popup that opens by its name alone, one row of the table in popup_table.cpp.
struct PopupEntry {
    std::string_view name;                   // also the popup's own `name`
    std::unique_ptr<Popup> (*make)(ZulUI& ui);  // defined in popups/<name>.cpp
    bool single = false;                     // a second request while it shows changes nothing
};
const std::vector<PopupEntry>& popup_table();
// The row of a name, or null.
const PopupEntry* find_popup(std::string_view name);

}  // namespace zul
