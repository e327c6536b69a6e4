// The popups that open by their name alone: one row each. show_by_name() (and with it the HUD's
// buttons, the menu, the driver's --open= and the tests' walk through every popup) reads this
// table. A new popup is a file of its own in this folder, defining make_<name>_popup(ZulUI&),
// and one row here.
#include "scripts/popups/popup.h"

namespace zul {

// name, and whether a second request while it shows is ignored (instead of opening it afresh)
#define ZUL_POPUP_ROWS(ROW)   \
    ROW(factory, false)       \
    ROW(rank, false)          \
    ROW(raid, false)          \
    ROW(shop, false)          \
    ROW(income, false)        \
    ROW(stats, false)         \
    ROW(map, false)           \
    ROW(settings, false)      \
    ROW(pause, true)          \
    /* a new row goes above this line */

// Each row's maker, defined in popups/<name>.cpp.
#define ZUL_POPUP_DECLARE(id, single) std::unique_ptr<Popup> make_##id##_popup(ZulUI& ui);
ZUL_POPUP_ROWS(ZUL_POPUP_DECLARE)
#undef ZUL_POPUP_DECLARE

const std::vector<PopupEntry>& popup_table() {
#define ZUL_POPUP_ENTRY(id, single) PopupEntry{#id, &make_##id##_popup, single},
    static const std::vector<PopupEntry> table = {ZUL_POPUP_ROWS(ZUL_POPUP_ENTRY)};
#undef ZUL_POPUP_ENTRY
    return table;
}

const PopupEntry* find_popup(std::string_view name) {
    for (const PopupEntry& e : popup_table())
        if (e.name == name) return &e;
    return nullptr;
}

}  // namespace zul
