// The popup frame of ZulUI and the opening and closing of popups: a full-screen layer in the
// popup layer holding the dim background (a press on it closes the popup) and, centred, the
// panel with the title row (title and red "×") above the popup's own lines.
#include "scripts/popups/popup.h"

#include "addons/vemo_core/game_ui.h"
#include "addons/vemo_core/sfx.h"
#include "scripts/ui.h"
#include "scripts/ui_widgets.h"

namespace zul {

using namespace widgets;

VBox* ZulUI::_popup(const std::string& title, float min_width, Color title_color) {
    auto* frame = _modal->make_child<Layer>();
    frame->name = "popup_" + (_popup_obj ? _popup_obj->name : std::string());
    frame->set_anchors_preset(AnchorPreset::FULL_RECT);
    _popup_node = frame;
    // The dim background takes every press outside the panel and closes the popup.
    auto* dim = frame->make_child<Panel>();
    dim->name = "dim";
    StyleBox ds;
    ds.bg = Color(0, 0, 0, 0.62f);
    dim->set_style(ds);
    dim->set_anchors_preset(AnchorPreset::FULL_RECT);
    dim->mouse_filter = MouseFilter::STOP;
    dim->on_gui_input = [this](const PointerEvent& ev) {
        if (ev.action == PointerAction::DOWN) close_modal();
    };
    _popup_dim = dim;
    auto* center = frame->make_child<Center>();
    center->set_anchors_preset(AnchorPreset::FULL_RECT);
    center->mouse_filter = MouseFilter::IGNORE;
    // The panel takes presses itself so that they do not reach the dim background.
    auto* panel = center->make_child<Panel>();
    panel->name = "panel";
    StyleBox ps = box(ui_colors::PANEL_BG, 32.0f, Color(1.0f, 0.85f, 0.63f, 0.35f), 4.0f);
    ps.shadow_color = Color(0, 0, 0, 0.5f);
    ps.shadow_size = 20.0f;
    ps.shadow_offset = {0, 10};
    ps.set_margins(32, 24, 32, 32);
    panel->set_style(ps);
    panel->mouse_filter = MouseFilter::STOP;
    panel->set_custom_minimum_size({min_width, 0});
    _popup_panel = panel;
    auto* col = panel->make_child<VBox>();
    col->set_gap(16);
    col->mouse_filter = MouseFilter::IGNORE;
    HBox* head = row(col);
    Label* t = head->add_child(lbl(title, 58.0f, title_color, HAlign::LEFT));
    t->name = "title";
    t->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
    t->set_autowrap(true);
    t->set_outline(5, Color(0, 0, 0, 0.5f));
    Button* x = head->add_child(btn("×", [this] { close_modal(); }, DANGER.width(96.0f).font(48.0f)));
    x->name = "close";
    x->shortcut_back = true;
    x->set_size_flags(SIZE_SHRINK_END, SIZE_SHRINK_CENTER);
    // The lines scroll under the title row when they are taller than the window allows
    // (a landscape window); process() keeps the limit in step with the window.
    auto* scroll = col->make_child<Scroll>();
    scroll->name = "popup_scroll";
    _popup_head = head;
    _popup_scroll = scroll;
    _fit_popup_scroll();
    auto* content = scroll->make_child<VBox>();
    content->set_gap(16);
    content->mouse_filter = MouseFilter::IGNORE;
    _popup_content = content;
    return content;
}

void ZulUI::open_popup(std::unique_ptr<Popup> popup) {
    if (!popup) return;
    close_modal();
    if (Sfx) Sfx->play("open", -6.0);
    _popup_obj = std::move(popup);
    Popup* p = _popup_obj.get();
    VBox* content = _popup(p->title, p->min_width, p->title_color);
    p->build(content);
    // The popup may have closed itself or opened another while building.
    if (_popup_obj.get() != p) return;
    if (p->refreshes) {
        _modal_refresh = [p] { p->refresh(); };
        p->refresh();
    }
    GameUI::pop_in(_popup_panel);
}

void ZulUI::close_modal() {
    _modal_refresh = nullptr;
    _compare.reset();
    if (_popup_obj) {
        // Kept until the frame ends: the press that closed it may still be running in it.
        _closed_popups.push_back(std::move(_popup_obj));
        _closed_popups.back()->closed();
    }
    // Hidden now, freed when the frame ends.
    discard(_popup_node);
    _popup_node = nullptr;
    _popup_dim = nullptr;
    _popup_panel = nullptr;
    _popup_content = nullptr;
    _popup_head = nullptr;
    _popup_scroll = nullptr;
}

void ZulUI::_fit_popup_scroll() {
    if (!_popup_scroll || !_popup_head || !root) return;
    // The window's height less the space around the panel, its margins, the title row and the
    // column's gap.
    const float room = root->rect().h - 2.0f * POPUP_SCREEN_MARGIN - 56.0f - _popup_head->minimum_size().y - 16.0f;
    _popup_scroll->set_max_height(std::max(200.0f, room));
}

const std::string& ZulUI::modal_name() const {
    static const std::string none;
    return _popup_obj ? _popup_obj->name : none;
}

}  // namespace zul
