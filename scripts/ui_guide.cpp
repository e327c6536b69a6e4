#include "scripts/ui_guide.h"

#include <algorithm>
#include <cmath>

#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/save.h"
#include "engine/core/task.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "scripts/game.h"
#include "scripts/main.h"
#include "scripts/ui.h"
#include "scripts/ui_widgets.h"

namespace zul {

namespace {

constexpr float HAND_W = 110.0f;   // the hand's box; its fingertip is the bottom centre
constexpr float HAND_H = 190.0f;
constexpr float LINE_W = 860.0f;

// True when `c` is `target` or lies inside it (a label on a button presses the button).
bool within(const Control* c, const Control* target) {
    for (const Node* n = c; n && target; n = n->parent())
        if (n == target) return true;
    return false;
}

bool saved_done() {
    return Save && Save->data.is_object() && Save->data.contains(UiGuide::SAVE_KEY) &&
           Save->data[UiGuide::SAVE_KEY].is_boolean() && Save->data[UiGuide::SAVE_KEY].get<bool>();
}

}  // namespace

UiGuide::UiGuide(ZulUI& ui, Control* layer_parent) : _ui(ui) {
    if (!layer_parent) return;
    auto* layer = layer_parent->make_child<Control>();
    layer->name = "guide";
    layer->set_anchors_preset(AnchorPreset::FULL_RECT);
    layer->mouse_filter = MouseFilter::IGNORE;
    layer->set_visible(false);
    _layer = layer;

    // The line: one short sentence on a dark pill above the hand.
    auto* line = layer->make_child<Panel>();
    line->name = "guide_line";
    StyleBox st = widgets::box(Color(0.03f, 0.04f, 0.07f, 0.92f), 30.0f, Color::from_hex(ui_colors::GOLD), 4.0f);
    st.set_margins(28, 16, 28, 18);
    line->set_style(st);
    line->mouse_filter = MouseFilter::IGNORE;
    _text = line->add_child(widgets::lbl("", 38.0f, Color(1, 1, 1, 1)));
    _text->name = "guide_text";
    _text->set_autowrap(true);
    _text->set_custom_minimum_size({LINE_W - 56.0f, 0.0f});
    _line = line;

    // The hand, drawn from rounded boxes: a palm with a knuckle row on top and the index finger
    // pointing down at the control, white with a dark outline so it reads on any background.
    auto* hand = layer->make_child<Control>();
    hand->name = "guide_hand";
    hand->mouse_filter = MouseFilter::IGNORE;
    hand->set_size({HAND_W, HAND_H});
    const Color skin(1.0f, 0.93f, 0.82f, 1.0f);
    const Color edge(0.12f, 0.08f, 0.05f, 1.0f);
    auto part = [&](const char* name, float r) {
        auto* p = hand->make_child<Panel>();
        p->name = name;
        p->mouse_filter = MouseFilter::IGNORE;
        p->set_style(widgets::box(skin, r, edge, 6.0f));
        return p;
    };
    _palm = part("guide_palm", 34.0f);
    for (int k = 0; k < 3; ++k) _knuckles[k] = part("guide_knuckle", 15.0f);
    _finger = part("guide_finger", 17.0f);
    _hand = hand;
    _point(false);
}

// The hand's parts for a finger pointing down (fingertip at the bottom centre of the hand's box)
// or up (fingertip at the top centre): the one drawing mirrored top to bottom.
void UiGuide::_point(bool up) {
    _up = up;
    auto place = [&](Control* p, float x, float y, float w, float h) {
        p->set_position({x, up ? HAND_H - y - h : y});
        p->set_size({w, h});
    };
    place(_palm, 0.0f, 0.0f, HAND_W, 96.0f);
    for (int k = 0; k < 3; ++k) place(_knuckles[k], 8.0f + 33.0f * float(k), 70.0f, 30.0f, 44.0f);
    place(_finger, 38.0f, 60.0f, 34.0f, HAND_H - 60.0f);
}

bool UiGuide::running() const { return _step != Step::DONE; }

bool UiGuide::for_a_person() const {
    const Main* m = _ui.main;
    return !_ui.hide_all && (!m || (!m->bot && !m->fast));
}

Control* UiGuide::_target() const {
    if (_step == Step::FORGE && _ui.screen() == "hud" && !_ui.modal_open() && _ui.root)
        return dynamic_cast<Control*>(_ui.root->find("forge"));
    if (_step == Step::EQUIP && _ui.modal_name() == "compare" && _ui.popup_panel())
        return dynamic_cast<Control*>(_ui.popup_panel()->find("equip"));
    return nullptr;
}

void UiGuide::_show(bool on) {
    if (_layer && _layer->visible() != on) _layer->set_visible(on);
}

void UiGuide::update(double dt) {
    _t += dt;
    // Only a fresh save is guided: a record that has forged before never sees it, nor does one
    // whose guide already ended (the record can be replaced at any time, so this is asked anew).
    if (_step == Step::FORGE && (saved_done() || !Game || Game->g.forges > 0)) {
        _step = Step::DONE;
        _show(false);
    }
    Control* target = running() && for_a_person() ? _target() : nullptr;
    // Space or Enter presses what the hand points at (the comparison's Equip already is its
    // popup's default button; Forge is made the HUD's while it is pointed at).
    auto* button = dynamic_cast<Button*>(target);
    if (auto* before = dynamic_cast<Button*>(_defaulted.get()); before && before != button) {
        before->shortcut_default = false;
        _defaulted = WeakRef<Control>();
    }
    if (button && _step == Step::FORGE && !button->shortcut_default) {
        button->shortcut_default = true;
        _defaulted = WeakRef<Control>(button);
    }
    if (!target || !_layer || !target->is_visible_in_tree()) {
        _show(false);
        return;
    }
    _show(true);
    _text->set_text(tr(_step == Step::FORGE ? "GUIDE_FORGE" : "GUIDE_EQUIP"));
    // Canvas rectangles, made relative to the layer. The hand bobs a little.
    const Rect2 area = _layer->visual_rect();
    const Rect2 r = target->visual_rect();
    const float bob = 14.0f * float(std::sin(_t * 5.0));
    const float tip_x = r.x - area.x + r.w * 0.5f;
    // The line's full width unless the comparison narrows it below.
    if (_text->custom_minimum_size().x != LINE_W - 56.0f) _text->set_custom_minimum_size({LINE_W - 56.0f, 0.0f});
    Vec2 line_size = _line->minimum_size();
    const float lx = std::clamp(tip_x - line_size.x * 0.5f, 16.0f, std::max(16.0f, area.w - line_size.x - 16.0f));
    if (_step == Step::FORGE) {
        // Over the HUD the fingertip rests on Forge's top edge and the line sits above the hand.
        if (_up) _point(false);
        const float tip_y = r.y - area.y + std::min(40.0f, r.h * 0.4f);
        _hand->set_position({tip_x - HAND_W * 0.5f, tip_y - HAND_H + bob});
        _line->set_position({lx, std::max(16.0f, tip_y - HAND_H - line_size.y - 24.0f)});
        _line->set_size(line_size);
        return;
    }
    // In the comparison the two items' figures fill the space above Equip, so the hand points up
    // at Equip from below and covers none of them; it stays inside the screen where Equip sits low.
    if (!_up) _point(true);
    const float tip_y = std::min(r.y - area.y + r.h - std::min(30.0f, r.h * 0.25f), area.h - HAND_H - 20.0f);
    const float hand_x = tip_x - HAND_W * 0.5f;
    const float hand_y = tip_y - bob * 0.5f + 7.0f;
    _hand->set_position({hand_x, hand_y});
    // The line goes below the hand where it fits, otherwise beside it on the side with more room,
    // level with the hand's lower half.
    const float hand_bottom = tip_y + HAND_H + 14.0f;
    float x = lx, y = hand_bottom + 12.0f;
    if (y + line_size.y > area.h - 12.0f) {
        const float left_room = hand_x - 16.0f, right_room = area.w - (hand_x + HAND_W) - 16.0f;
        // Where the wider side is still too narrow, the text wraps onto more lines to fit it.
        const float room = std::max(left_room, right_room) - 16.0f;
        if (room < line_size.x) {
            _text->set_custom_minimum_size({std::max(200.0f, room - 56.0f), 0.0f});
            line_size = _line->minimum_size();
        }
        x = left_room >= right_room ? hand_x - 16.0f - line_size.x : hand_x + HAND_W + 16.0f;
        x = std::clamp(x, 16.0f, std::max(16.0f, area.w - line_size.x - 16.0f));
        y = std::clamp(tip_y + HAND_H - line_size.y, 16.0f, std::max(16.0f, area.h - line_size.y - 12.0f));
    }
    _line->set_position({x, y});
    _line->set_size(line_size);
}

void UiGuide::on_press(Control* taker) {
    // Only a press made while the hand shows counts: the menu's Play, or a press during the
    // reveal, leads on to the hand rather than away from it.
    if (!running() || !_layer || !_layer->visible()) return;
    if (_step == Step::FORGE && taker && within(taker, _target())) return;  // forged() follows
    // The press the hand points at: Equip ends the guide as done; any other press skips it.
    finish();
}

bool UiGuide::forged(const GearItem& item) {
    if (_step != Step::FORGE || !for_a_person()) return false;
    _step = Step::REVEAL;
    _show(false);
    // The rarity's name and burst over the tank come first; then the comparison, where the hand
    // points at Equip. The comparison opens even when the guide was skipped meanwhile, so the
    // item is never lost.
    spawn([](UiGuide* self, ZulUI* ui, GearItem it) -> Task<void> {
        co_await wait(ui, REVEAL_SEC);
        ui->show_compare(it);
        if (self->_step == Step::REVEAL) self->_step = Step::EQUIP;
    }(this, &_ui, item));
    return true;
}

void UiGuide::finish() {
    if (_step == Step::DONE) return;
    _step = Step::DONE;
    _show(false);
    if (auto* b = dynamic_cast<Button*>(_defaulted.get())) b->shortcut_default = false;
    _defaulted = WeakRef<Control>();
    if (Save && Save->data.is_object()) {
        Save->data[SAVE_KEY] = true;
        Save->mark_dirty();
    }
}

}  // namespace zul
