/*
 * Turns the state of the controls into minimum sizes for the layout pass and into commands
 * appended to a DrawList. Setters whose value can change a size queue a new layout, while those
 * that touch only colours, outlines or alignment just store it for the next draw. Measuring and
 * drawing of text go through the same TextCache, so a control draws the layout it was measured
 * with as long as the inputs agree. Button also turns pointer events into presses, keeping the
 * held state between the down and the up event.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

namespace zul {

// Returns a reference to the cache's own layout, which the next call with different inputs
// overwrites. Every input that shapes the text has to take part in this comparison, or a change to
// it would go on showing the old layout.
const TextLayout& TextCache::get(const std::string& path, const std::string& t, const TextParams& p) {
    const bool same = valid && t == text && path == font_path && p.size == params.size && p.weight == params.weight &&
                      p.wrap_width == params.wrap_width && p.align == params.align &&
                      p.line_spacing == params.line_spacing && p.align_width == params.align_width;
    if (same) return layout;
    // The font is fetched again only for a new path, so a change of text or size reuses it. A null
    // font gives an empty layout that is cached like any other, and the same inputs do not ask for
    // the font again.
    if (path != font_path || !valid) font = Font::shared(path);
    text = t;
    params = p;
    font_path = path;
    layout = font ? layout_text(*font, text, params) : TextLayout();
    valid = true;
    return layout;
}

namespace {

void push_text(DrawList& out, const DrawState& state, const TextLayout& layout, Font* font, Vec2 at, Color fill,
               float outline, Color outline_color) {
    if (layout.glyphs.empty() || font == nullptr) return;
    DrawCmd cmd;
    cmd.kind = DrawKind::TEXT;
    cmd.rect = state.xform.apply(Rect2{at.x, at.y, layout.width, layout.height});
    cmd.scale = state.xform.scale_x;
    cmd.color = fill * state.modulate;
    cmd.color2 = outline_color * state.modulate;
    cmd.outline = outline;
    // The command points at the caller's layout and font and does not copy them, so the cache that
    // owns them must stay alive and unchanged for as long as the command is in use.
    cmd.text = &layout;
    cmd.font = font;
    out.cmds.push_back(std::move(cmd));
}

void push_box(DrawList& out, const DrawState& state, const Rect2& r, const StyleBox& s) {
    if (!s.visible()) return;
    DrawCmd cmd;
    cmd.kind = DrawKind::BOX;
    cmd.rect = state.xform.apply(r);
    cmd.scale = state.xform.scale_x;
    // The style is copied into the command first and tinted there, which leaves the control's or
    // theme's own StyleBox as it was.
    cmd.style = s;
    cmd.style.bg = s.bg * state.modulate;
    cmd.style.border_color = s.border_color * state.modulate;
    cmd.style.shadow_color = s.shadow_color * state.modulate;
    out.cmds.push_back(std::move(cmd));
}

// The image's rectangle fitted into r with its aspect kept, centred.
Rect2 fit_centered(const Rect2& r, float iw, float ih) {
    // An image without width or height has no aspect to keep, and dividing by it below would fail,
    // so the whole rectangle is returned.
    if (iw <= 0.0f || ih <= 0.0f) return r;
    // The smaller ratio makes both sides fit. A 200 x 200 image in a 100 x 50 rectangle gets k =
    // min(0.5, 0.25) = 0.25, so it becomes 50 x 50 and starts 25 from the left edge.
    const float k = std::min(r.w / iw, r.h / ih);
    const float w = iw * k;
    const float h = ih * k;
    return {r.x + (r.w - w) * 0.5f, r.y + (r.h - h) * 0.5f, w, h};
}

}  // namespace

// ---------------------------------------------------------------------------- label

Label::Label() { mouse_filter = MouseFilter::IGNORE; }
Label::Label(std::string text) : _text(std::move(text)) { mouse_filter = MouseFilter::IGNORE; }

void Label::set_text(const std::string& t) {
    if (t == _text) return;
    _text = t;
    queue_layout();
}

void Label::set_font_size(float s) {
    _size = s;
    queue_layout();
}

float Label::font_size() const {
    const Theme& t = theme();
    // The theme's minimum also applies to a size set on the label itself: 8 with a minimum of 12
    // gives 12.
    return std::max(_size > 0.0f ? _size : t.font_size, t.min_font);
}

void Label::set_font_weight(float w) {
    _weight = w;
    queue_layout();
}

float Label::font_weight() const { return _weight > 0.0f ? _weight : theme().font_weight; }

void Label::set_color(Color c) {
    _color = c;
    _has_color = true;
}

Color Label::color() const { return _has_color ? _color : theme().font_color; }

void Label::set_outline(float size, Color color) {
    _outline = size;
    _outline_color = color;
}

// No layout is queued here: the alignment is one of the cached parameters, so the next text_layout
// call notices the change.
void Label::set_align(HAlign a) { _align = a; }

void Label::set_autowrap(bool on) {
    _autowrap = on;
    queue_layout();
}

void Label::set_line_spacing(float s) {
    _line_spacing = s;
    queue_layout();
}

TextParams Label::_params() {
    TextParams p;
    p.size = font_size();
    p.weight = font_weight();
    p.align = _align;
    p.line_spacing = _line_spacing;
    // A width of 0 stands for no wrapping. Before the first layout _wrap_w is still 0, and the
    // floor of 1 keeps a wrapping label from being shaped as a single unwrapped line.
    p.wrap_width = _autowrap ? std::max(1.0f, _wrap_w) : 0.0f;
    return p;
}

const TextLayout& Label::text_layout() { return _cache.get(theme().font_path, _text, _params()); }

int Label::line_count() {
    // The wrap width is taken from the rectangle during layout, so a pending layout has to run
    // before the lines are counted.
    ensure_layout();
    return text_layout().line_count();
}

Vec2 Label::content_minimum_size() {
    if (_text.empty()) return {0.0f, 0.0f};
    const TextLayout& l = text_layout();
    // A wrapping label can be as narrow as its container makes it; its height follows.
    return {_autowrap ? 0.0f : std::ceil(l.width), std::ceil(l.height)};
}

void Label::layout_children() {
    // Wrapping takes two passes: this one learns the width, and the next measures the height with
    // it. Comparing with the stored width ends the cycle once the width settles, and a width of 0
    // is ignored so that the last useful one is kept.
    if (_autowrap && _rect.w != _wrap_w && _rect.w > 0.0f) {
        _wrap_w = _rect.w;
        queue_layout();  // the height at this width is known from the next pass
    }
    Control::layout_children();
}

void Label::draw(DrawList& out, const DrawState& state) {
    if (_text.empty()) return;
    const TextLayout& l = text_layout();
    float x = _rect.x;
    // The block is shifted by the free width: for a text 120 wide in a rectangle of 200, centring
    // adds 40 and right alignment adds 80.
    if (_align == HAlign::CENTER) x += (_rect.w - l.width) * 0.5f;
    if (_align == HAlign::RIGHT) x += _rect.w - l.width;
    const float y = _rect.y + (_rect.h - l.height) * _valign;
    const Theme& th = theme();
    // A negative size means that none was set, and then size and colour both come from the theme.
    // An explicit 0 counts as set and overrides the theme's outline.
    const float outline = _outline >= 0.0f ? _outline : th.outline_size;
    const Color oc = _outline >= 0.0f ? _outline_color : th.font_outline_color;
    // The font is read from the cache after text_layout() above has filled it, so that call has to
    // come first.
    push_text(out, state, l, _cache.font.get(), {x, y}, color(), outline, oc);
}

// ---------------------------------------------------------------------------- button

Button::Button() { mouse_filter = MouseFilter::STOP; }
Button::Button(std::string text) : _text(std::move(text)) { mouse_filter = MouseFilter::STOP; }

void Button::set_text(const std::string& t) {
    if (t == _text) return;
    _text = t;
    queue_layout();
}

void Button::set_icon(std::shared_ptr<const Image> icon, float icon_size) {
    _icon = std::move(icon);
    // icon() prefers the lazy icon whenever there is one, so it must be dropped here or the new
    // image would never show.
    _lazy_icon.reset();
    _icon_size = icon_size;
    queue_layout();
}

void Button::set_lazy_icon(std::shared_ptr<const LazyImage> icon, float icon_size) {
    _lazy_icon = std::move(icon);
    _icon.reset();
    _icon_size = icon_size;
    queue_layout();
}

void Button::set_disabled(bool d) {
    _disabled = d;
    // Forgetting the hold means that a press begun before the button was disabled cannot fire on
    // release, even if it is enabled again in between.
    if (d) _held = false;
}

void Button::set_font_size(float s) {
    _size = s;
    queue_layout();
}

float Button::font_size() const {
    const Theme& t = theme();
    return std::max(_size > 0.0f ? _size : t.font_size, t.min_font);
}

void Button::set_style(ButtonLook look, const StyleBox& s) {
    _styles[int(look)] = s;
    _has_style[int(look)] = true;
    queue_layout();
}

const StyleBox& Button::style(ButtonLook look) const {
    if (_has_style[int(look)]) return _styles[int(look)];
    const Theme& t = theme();
    switch (look) {
        case ButtonLook::NORMAL: return t.button_normal;
        case ButtonLook::HOVER: return t.button_hover;
        case ButtonLook::PRESSED: return t.button_pressed;
        case ButtonLook::DISABLED: return t.button_disabled;
    }
    return t.button_normal;
}

void Button::set_font_color(ButtonLook look, Color c) {
    _font_colors[int(look)] = c;
    _has_font_color[int(look)] = true;
}

Color Button::font_color(ButtonLook look) const {
    if (_has_font_color[int(look)]) return _font_colors[int(look)];
    const Theme& t = theme();
    switch (look) {
        case ButtonLook::NORMAL: return t.button_font_color;
        case ButtonLook::HOVER: return t.button_font_hover_color;
        case ButtonLook::PRESSED: return t.button_font_pressed_color;
        case ButtonLook::DISABLED: return t.button_font_disabled_color;
    }
    return t.button_font_color;
}

void Button::set_font_outline(float size, Color c) {
    _outline = size;
    _outline_color = c;
}

ButtonLook Button::current_look() const {
    // The locked look changes only what is drawn. press() and gui_input() test _disabled alone, so
    // a locked button still answers.
    if (_disabled || _locked_look) return ButtonLook::DISABLED;
    // A held button shows as pressed only while hovered, so dragging the pointer off it shows the
    // normal look although _held stays set.
    if (_held && hovered()) return ButtonLook::PRESSED;
    if (hovered()) return ButtonLook::HOVER;
    return ButtonLook::NORMAL;
}

TextParams Button::_params() const {
    TextParams p;
    p.size = font_size();
    p.weight = theme().button_font_weight;
    p.align = HAlign::CENTER;
    return p;
}

Vec2 Button::content_minimum_size() {
    // The normal look's margins are used whatever the current state, so hovering or pressing does
    // not change the button's size.
    const StyleBox& s = style(ButtonLook::NORMAL);
    Vec2 content;
    if (!_text.empty()) {
        const TextLayout& l = _cache.get(theme().font_path, _text, _params());
        content = {std::ceil(l.width), std::ceil(l.height)};
    }
    if (icon()) {
        // draw() repeats this icon size rule, and the two must stay the same or the content would
        // not fit the space measured for it.
        const float isz = _icon_size > 0.0f ? _icon_size : font_size() * 1.2f;
        // With text 80.3 x 20, an icon of 24 and a gap of 6, the content is 81 + 24 + 6 = 111 wide
        // and 24 high. Margins of 20 and 10 make it 131 x 34, and a minimum target of 48 then
        // raises the height to 48.
        content.x += isz + (_text.empty() ? 0.0f : theme().button_icon_gap);
        content.y = std::max(content.y, isz);
    }
    content = content + s.margin_size();
    // A button can hold its own content as children stretched over it (an icon above a
    // label): those children's minimum sizes count too.
    for (const auto& ch : children()) {
        auto* c = dynamic_cast<Control*>(ch.get());
        if (c == nullptr || !c->visible()) continue;
        // Only children anchored to all four edges count, because the size of those follows the
        // button's own.
        if (c->anchor(0) != 0.0f || c->anchor(1) != 0.0f || c->anchor(2) != 1.0f || c->anchor(3) != 1.0f) continue;
        const Vec2 cm = c->minimum_size();
        // The offsets inset the child, so its minimum grows by them: offsets of 10 and -10 turn a
        // minimum width of 60 into 60 - (-10 - 10) = 80.
        content.x = std::max(content.x, cm.x - (c->offset(2) - c->offset(0)));
        content.y = std::max(content.y, cm.y - (c->offset(3) - c->offset(1)));
    }
    // Big enough for a thumb, whatever it shows.
    const float target = theme().min_target;
    return {std::max(content.x, target), std::max(content.y, target)};
}

void Button::draw(DrawList& out, const DrawState& state) {
    const ButtonLook look = current_look();
    const StyleBox& s = style(look);
    push_box(out, state, _rect, s);
    // The content is centred in the normal look's content rectangle, so it does not jump
    // between looks with different margins.
    const Rect2 in = style(ButtonLook::NORMAL).content_rect(_rect);
    const TextLayout* l = _text.empty() ? nullptr : &_cache.get(theme().font_path, _text, _params());
    const std::shared_ptr<const Image>& img = icon();
    const float isz = img ? (_icon_size > 0.0f ? _icon_size : font_size() * 1.2f) : 0.0f;
    const float gap = (img && l) ? theme().button_icon_gap : 0.0f;
    // Icon, gap and text are centred as one block. In an inner width of 200, an icon of 24, a gap
    // of 6 and text of 70 total 100, so the icon starts at 50 and the text at 80.
    const float total = isz + gap + (l ? l->width : 0.0f);
    float x = in.x + (in.w - total) * 0.5f;
    if (img) {
        DrawCmd cmd;
        cmd.kind = DrawKind::IMAGE;
        const Rect2 box = {x, in.y + (in.h - isz) * 0.5f, isz, isz};
        cmd.rect = state.xform.apply(fit_centered(box, float(img->width), float(img->height)));
        cmd.scale = state.xform.scale_x;
        cmd.color = (look == ButtonLook::DISABLED ? Color(0.6f, 0.6f, 0.6f, 0.7f) : Color(1, 1, 1, 1)) * state.modulate;
        cmd.image = img;
        out.cmds.push_back(std::move(cmd));
        x += isz + gap;
    }
    if (l) {
        const Theme& th = theme();
        const float outline = _outline >= 0.0f ? _outline : th.button_outline_size;
        Color oc = _outline >= 0.0f ? _outline_color : th.button_font_outline_color;
        // A dark outline around greyed text reads as a smudge: keep only a trace of it.
        if (look == ButtonLook::DISABLED) oc.a *= 0.3f;
        push_text(out, state, *l, _cache.font.get(), {x, in.y + (in.h - l->height) * 0.5f}, font_color(look), outline,
                  oc);
    }
}

void Button::press() {
    if (_disabled || !is_visible_in_tree()) return;
    // Keep this button alive-checked: a handler may free it (closing a popup).
    WeakRef<Button> self(this);
    if (on_pressed) on_pressed();
    // The callback runs before the signal, and if it freed the button the signal is not emitted.
    if (self) self->pressed.emit();
}

void Button::gui_input(const PointerEvent& ev) {
    // Other mouse buttons neither start nor end a hold; they go straight to the base class.
    if (ev.button != 1 && ev.action != PointerAction::MOTION) return Control::gui_input(ev);
    if (ev.action == PointerAction::DOWN && !_disabled) _held = true;
    if (ev.action == PointerAction::UP) {
        // This is decided before _held is cleared, and it requires that the press began here and
        // ended inside.
        const bool fire = _held && ev.inside && !_disabled;
        _held = false;
        Control::gui_input(ev);
        // The press comes last because a handler may free the button, so no member may be used
        // after it.
        if (fire) press();
        return;
    }
    Control::gui_input(ev);
}

// ---------------------------------------------------------------------------- progress bar

ProgressBar::ProgressBar() { mouse_filter = MouseFilter::IGNORE; }

void ProgressBar::set_range(double min, double max) {
    _min = min;
    _max = max;
    // std::clamp needs its lower bound first, so the ends are sorted here and a reversed range is
    // accepted.
    _value = std::clamp(_value, std::min(_min, _max), std::max(_min, _max));
}

void ProgressBar::set_value(double v) {
    // NaN and infinities are ignored, and the bar keeps its previous value.
    if (!std::isfinite(v)) return;
    _value = std::clamp(v, std::min(_min, _max), std::max(_min, _max));
}

double ProgressBar::ratio() const {
    // A range without length would divide by zero, so it reads as either full or empty: with both
    // ends and the value at 0 the result is 1.
    if (_max <= _min) return _value >= _max ? 1.0 : 0.0;
    return std::clamp((_value - _min) / (_max - _min), 0.0, 1.0);
}

void ProgressBar::set_styles(const StyleBox& bg, const StyleBox& fill) {
    _bg = bg;
    _fill = fill;
    _has_styles = true;
    queue_layout();
}

Vec2 ProgressBar::content_minimum_size() {
    const StyleBox& bg = _has_styles ? _bg : theme().progress_bg;
    return {bg.margin_size().x, std::max(8.0f, bg.margin_size().y)};
}

void ProgressBar::draw(DrawList& out, const DrawState& state) {
    const StyleBox& bg = _has_styles ? _bg : theme().progress_bg;
    const StyleBox& fill = _has_styles ? _fill : theme().progress_fill;
    push_box(out, state, _rect, bg);
    const double r = ratio();
    // An empty bar has to stop here, since the minimum width below would otherwise still show a
    // sliver of fill.
    if (r <= 0.0) return;
    const Rect2 in = bg.content_rect(_rect);
    // The fill never gets narrower than its rounded ends.
    const float min_w = std::min(in.w, std::max(fill.radius[0] + fill.radius[1], fill.radius[2] + fill.radius[3]));
    // With an inner width of 100 and radii of 6, min_w is 12, so a ratio of 0.05 draws 12 instead
    // of 5, while 0.5 draws 50.
    const float w = std::max(min_w, float(in.w * r));
    push_box(out, state, {in.x, in.y, w, in.h}, fill);
}

// ---------------------------------------------------------------------------- texture, gradient, layer

TextureRect::TextureRect() { mouse_filter = MouseFilter::IGNORE; }

void TextureRect::set_image(std::shared_ptr<const Image> img) {
    _image = std::move(img);
    _lazy.reset();
    queue_layout();
}

void TextureRect::set_lazy_image(std::shared_ptr<const LazyImage> img) {
    _lazy = std::move(img);
    _image.reset();
    queue_layout();
}

void TextureRect::set_expand(bool e) {
    _expand = e;
    queue_layout();
}

Vec2 TextureRect::content_minimum_size() {
    // Returning before image() is called also keeps layout from creating a lazy picture whose size
    // would not be used.
    if (_expand) return {};
    const std::shared_ptr<const Image>& img = image();
    if (!img) return {};
    return {float(img->width), float(img->height)};
}

Rect2 TextureRect::image_rect() {
    // The rectangle may be out of date while a layout is pending, so that layout runs first. The
    // fitting matches the one in draw(), and without an image the whole rectangle is returned.
    ensure_layout();
    const std::shared_ptr<const Image>& img = image();
    if (!img) return _rect;
    return fit_centered(_rect, float(img->width), float(img->height));
}

void TextureRect::draw(DrawList& out, const DrawState& state) {
    const std::shared_ptr<const Image>& img = image();
    if (!img || img->empty()) return;
    DrawCmd cmd;
    cmd.kind = DrawKind::IMAGE;
    cmd.rect = state.xform.apply(fit_centered(_rect, float(img->width), float(img->height)));
    cmd.scale = state.xform.scale_x;
    cmd.color = state.modulate;
    cmd.image = img;
    out.cmds.push_back(std::move(cmd));
}

GradientRect::GradientRect() { mouse_filter = MouseFilter::IGNORE; }

void GradientRect::set_colors(Color top, Color bottom) {
    _top = top;
    _bottom = bottom;
}

void GradientRect::draw(DrawList& out, const DrawState& state) {
    DrawCmd cmd;
    cmd.kind = DrawKind::GRADIENT;
    cmd.rect = state.xform.apply(_rect);
    cmd.scale = state.xform.scale_x;
    cmd.color = _top * state.modulate;
    cmd.color2 = _bottom * state.modulate;
    out.cmds.push_back(std::move(cmd));
}

Layer::Layer() {
    mouse_filter = MouseFilter::IGNORE;
    set_anchors_preset(AnchorPreset::FULL_RECT);
}

}  // namespace zul
