#include "engine/ui/control.h"

#include <algorithm>

namespace zul {

namespace {

// Bumped by every change that can move or resize a control; a root lays out again only when
// it differs from the value of its last pass. (A cache stamp shared by all interface trees of
// the process; the interface runs on the main thread only.)
uint64_t g_layout_version = 1;

void bump() { ++g_layout_version; }

}  // namespace

const std::shared_ptr<Theme>& Theme::fallback() {
    static const std::shared_ptr<Theme> theme = std::make_shared<Theme>();
    return theme;
}

Control::Control() { bump(); }
Control::Control(std::string node_name) : Node(std::move(node_name)) { bump(); }
Control::~Control() { bump(); }

void Control::queue_layout() { bump(); }

void Control::set_anchors_preset(AnchorPreset p, bool keep_offsets) {
    float l = 0, t = 0, r = 0, b = 0;
    Grow gh = Grow::END;
    Grow gv = Grow::END;
    switch (p) {
        case AnchorPreset::TOP_LEFT: break;
        case AnchorPreset::TOP_RIGHT: l = r = 1; gh = Grow::BEGIN; break;
        case AnchorPreset::BOTTOM_LEFT: t = b = 1; gv = Grow::BEGIN; break;
        case AnchorPreset::BOTTOM_RIGHT: l = r = t = b = 1; gh = gv = Grow::BEGIN; break;
        case AnchorPreset::CENTER_LEFT: t = b = 0.5f; gv = Grow::BOTH; break;
        case AnchorPreset::CENTER_TOP: l = r = 0.5f; gh = Grow::BOTH; break;
        case AnchorPreset::CENTER_RIGHT: l = r = 1; t = b = 0.5f; gh = Grow::BEGIN; gv = Grow::BOTH; break;
        case AnchorPreset::CENTER_BOTTOM: l = r = 0.5f; t = b = 1; gh = Grow::BOTH; gv = Grow::BEGIN; break;
        case AnchorPreset::CENTER: l = r = t = b = 0.5f; gh = gv = Grow::BOTH; break;
        case AnchorPreset::LEFT_WIDE: b = 1; break;
        case AnchorPreset::TOP_WIDE: r = 1; break;
        case AnchorPreset::RIGHT_WIDE: l = r = 1; b = 1; gh = Grow::BEGIN; break;
        case AnchorPreset::BOTTOM_WIDE: t = b = 1; r = 1; gv = Grow::BEGIN; break;
        case AnchorPreset::VCENTER_WIDE: t = b = 0.5f; r = 1; gv = Grow::BOTH; break;
        case AnchorPreset::HCENTER_WIDE: l = r = 0.5f; b = 1; gh = Grow::BOTH; break;
        case AnchorPreset::FULL_RECT: r = b = 1; break;
    }
    set_anchors(l, t, r, b);
    _grow_h = gh;
    _grow_v = gv;
    if (!keep_offsets) set_offsets(0, 0, 0, 0);
}

void Control::set_anchors(float l, float t, float r, float b) {
    _anchor[0] = l;
    _anchor[1] = t;
    _anchor[2] = r;
    _anchor[3] = b;
    bump();
}

void Control::set_offsets(float l, float t, float r, float b) {
    _offset[0] = l;
    _offset[1] = t;
    _offset[2] = r;
    _offset[3] = b;
    bump();
}

void Control::set_position(Vec2 p) {
    const float w = _offset[2] - _offset[0];
    const float h = _offset[3] - _offset[1];
    set_offsets(p.x, p.y, p.x + w, p.y + h);
}

void Control::set_size(Vec2 s) {
    _offset[2] = _offset[0] + s.x;
    _offset[3] = _offset[1] + s.y;
    bump();
}

void Control::set_grow(Grow h, Grow v) {
    _grow_h = h;
    _grow_v = v;
    bump();
}

void Control::set_custom_minimum_size(Vec2 s) {
    if (s == _custom_min) return;
    _custom_min = s;
    bump();
}

void Control::set_size_flags(uint8_t h, uint8_t v) {
    _flags_h = h;
    _flags_v = v;
    bump();
}

void Control::set_stretch_ratio(float r) {
    _stretch = std::max(0.0f, r);
    bump();
}

void Control::set_visible(bool v) {
    if (v == _visible) return;
    _visible = v;
    bump();
}

bool Control::is_visible_in_tree() const {
    for (const Control* c = this; c != nullptr; c = c->parent_control())
        if (!c->_visible) return false;
    return true;
}

void Control::set_theme(std::shared_ptr<Theme> theme) {
    _theme = std::move(theme);
    bump();
}

const Theme& Control::theme() const {
    if (_theme_stamp == g_layout_version && _theme_cache != nullptr) return *_theme_cache;
    const Theme* found = Theme::fallback().get();
    for (const Node* n = this; n != nullptr; n = n->parent()) {
        if (auto* c = dynamic_cast<const Control*>(n); c && c->_theme) {
            found = c->_theme.get();
            break;
        }
    }
    _theme_cache = found;
    _theme_stamp = g_layout_version;
    return *found;
}

Control* Control::parent_control() const { return dynamic_cast<Control*>(parent()); }

Control* Control::root_control() {
    Control* top = this;
    for (Node* n = parent(); n != nullptr; n = n->parent())
        if (auto* c = dynamic_cast<Control*>(n)) top = c;
    return top;
}

Vec2 Control::content_minimum_size() { return {}; }

Vec2 Control::minimum_size() {
    // Every change that can alter a size bumps the layout version, so a size computed at the
    // current version is still right.
    if (_min_stamp == g_layout_version) return _min_cache;
    const uint64_t version = g_layout_version;
    const Vec2 c = content_minimum_size();
    _min_cache = {std::max(c.x, _custom_min.x), std::max(c.y, _custom_min.y)};
    _min_stamp = g_layout_version == version ? version : 0;
    return _min_cache;
}

void Control::ensure_layout() {
    Control* root = root_control();
    // A few passes at most: a wrapping label learns its width in one pass and reports its
    // height from the next.
    for (int i = 0; i < 4 && root->_laid_out_stamp != g_layout_version; ++i) {
        const uint64_t before = g_layout_version;
        Rect2 area;
        if (Control* parent = dynamic_cast<Control*>(root->parent())) area = parent->_rect;
        // The root is placed by its own anchors inside its parent's rectangle (an empty
        // area at the origin when it has none).
        Rect2 r;
        const float l = area.x + root->_anchor[0] * area.w + root->_offset[0];
        const float t = area.y + root->_anchor[1] * area.h + root->_offset[1];
        const float rr = area.x + root->_anchor[2] * area.w + root->_offset[2];
        const float b = area.y + root->_anchor[3] * area.h + root->_offset[3];
        const Vec2 min = root->minimum_size();
        r = {l, t, std::max(rr - l, min.x), std::max(b - t, min.y)};
        root->layout_in(r);
        // Stamp with the version from before the pass, unless the pass itself changed things.
        root->_laid_out_stamp = g_layout_version == before ? g_layout_version : 0;
        if (root->_laid_out_stamp == 0 && i == 3) root->_laid_out_stamp = g_layout_version;
    }
}

void Control::layout_in(const Rect2& r) {
    _rect = r;
    layout_children();
}

void Control::place_by_anchors(Control& c, const Rect2& in) {
    float l = in.x + c._anchor[0] * in.w + c._offset[0];
    float t = in.y + c._anchor[1] * in.h + c._offset[1];
    float r = in.x + c._anchor[2] * in.w + c._offset[2];
    float b = in.y + c._anchor[3] * in.h + c._offset[3];
    const Vec2 min = c.minimum_size();
    auto grow = [](float& lo, float& hi, float need, Grow g) {
        const float have = hi - lo;
        if (have >= need) return;
        const float extra = need - have;
        if (g == Grow::END) hi += extra;
        else if (g == Grow::BEGIN) lo -= extra;
        else {
            lo -= extra * 0.5f;
            hi += extra * 0.5f;
        }
    };
    grow(l, r, min.x, c._grow_h);
    grow(t, b, min.y, c._grow_v);
    c.layout_in({l, t, r - l, b - t});
}

void Control::layout_children() {
    for (const auto& ch : children()) {
        if (auto* c = dynamic_cast<Control*>(ch.get()); c && c->visible()) place_by_anchors(*c, _rect);
    }
}

Rect2 Control::rect() {
    ensure_layout();
    return _rect;
}

Xform2 Control::local_xform() const {
    // Scale about the centre of the rectangle, then the translation.
    const Vec2 c = _rect.center();
    Xform2 x;
    x.scale_x = _scale.x;
    x.scale_y = _scale.y;
    x.tx = c.x - c.x * _scale.x + _translation.x;
    x.ty = c.y - c.y * _scale.y + _translation.y;
    return x;
}

Rect2 Control::visual_rect() {
    ensure_layout();
    // Chain from this control up: own transform first, then each ancestor's.
    Xform2 x = local_xform();
    for (Control* p = parent_control(); p != nullptr; p = p->parent_control()) {
        const Vec2 off = p->child_offset();
        x = x.then(Xform2{1, 1, off.x, off.y}).then(p->local_xform());
    }
    return x.apply(_rect);
}

void Control::gui_input(const PointerEvent& ev) {
    if (on_gui_input) on_gui_input(ev);
}

void Control::draw(DrawList&, const DrawState&) {}

}  // namespace zul
