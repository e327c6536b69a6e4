/*
 * Connects a tree of controls to a viewport: window input goes down to the control it belongs to,
 * and the controls' looks come back as one flat draw list. The viewport size sets the scale that
 * input positions are divided by, so it has to be set before events are mapped. Hit testing and
 * drawing walk the tree with the same transforms and clips but in opposite child order, so what is
 * drawn last is hit first. A press is remembered through weak references until its release, and a
 * list built for a signature can be handed out once more in the same frame.
 */
#include "engine/ui/ui_canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/hash.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"

namespace zul {

namespace {
UiCanvas* g_current_canvas = nullptr;  // like SceneTree::current(): the live root
}

UiCanvas::UiCanvas() : Control("UiCanvas") {
    process_mode = ProcessMode::ALWAYS;
    // The root itself is no target, so a press on empty canvas finds null and can reach the scene.
    mouse_filter = MouseFilter::IGNORE;
    set_offsets(0, 0, BASE_WIDTH, BASE_HEIGHT);
    _previous = g_current_canvas;
    g_current_canvas = this;
}

// Destroying a canvas that is not the current one leaves the current one in place.
UiCanvas::~UiCanvas() {
    // The canvas made before this one becomes current again, if it still lives.
    if (g_current_canvas == this) g_current_canvas = _previous.get();
}

UiCanvas* UiCanvas::current() { return g_current_canvas; }

void UiCanvas::set_viewport(int px_w, int px_h) {
    // An empty viewport keeps the last scale and size; going on would make k zero or negative and
    // break the divisions below.
    if (px_w <= 0 || px_h <= 0) return;
    // Portrait: keep 1080 x 1920 visible, widening or heightening along the longer side. A
    // viewport wider than tall keeps LANDSCAPE_HEIGHT units of height, so that text is not
    // shrunk to the short side's share of 1920: the game lays its interface out as a column
    // beside the scene there.
    const float k = px_w > px_h ? float(px_h) / LANDSCAPE_HEIGHT
                                : std::min(float(px_w) / BASE_WIDTH, float(px_h) / BASE_HEIGHT);
    // 540 x 960 pixels give k = 0.5 and a canvas of 1080 x 1920; 1080 x 2400 give k = 1 and 1080 x
    // 2400; 960 x 540 give k of about 0.42 and roughly 2276 x 1280.
    const Vec2 size = {float(px_w) / k, float(px_h) / k};
    _ppu = k;
    _viewport = {float(px_w), float(px_h)};
    // The scale and viewport are stored before this test, since 540 x 960 and 1080 x 1920 share
    // one canvas size but differ in scale. The layout depends on the canvas size alone and can
    // stay.
    if (size == _canvas) return;
    _canvas = size;
    set_offsets(0, 0, size.x, size.y);
}

// Depth first, children before their parent and the last child first, so the front-most control
// wins. Both p and clip are in canvas units at every depth.
Control* UiCanvas::_hit(Control& c, Vec2 p, const Xform2& parent, const Rect2& clip) {
    if (!c.visible()) return nullptr;
    const Xform2 x = c.local_xform().then(parent);
    const Rect2 r = x.apply(c.current_rect());
    Rect2 child_clip = clip;
    bool children_reachable = true;
    // Clipping narrows only what the children can be hit in; the control's own rectangle is tested
    // against the clip it inherited. Without clipping, a child may be hit outside its parent.
    if (c.clips_children()) {
        child_clip = clip.intersect(r);
        children_reachable = child_clip.contains(p);
    }
    if (children_reachable) {
        const Vec2 off = c.child_offset();
        // The child offset is applied before the control's own transform, so it is scaled along
        // with the control.
        const Xform2 cx = Xform2{1, 1, off.x, off.y}.then(x);
        const auto& kids = c.children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            // A child that is not a Control is passed over together with everything below it.
            if (auto* cc = dynamic_cast<Control*>(it->get())) {
                if (Control* h = _hit(*cc, p, cx, child_clip)) return h;
            }
        }
    }
    // A control with another filter lets the press through to what lies behind it, though its
    // children were still tried above.
    if (c.mouse_filter == MouseFilter::STOP && r.contains(p) && clip.contains(p)) return &c;
    return nullptr;
}

Control* UiCanvas::hit_test(Vec2 p) {
    // The rectangles read by the walk are only current after layout.
    ensure_layout();
    // The huge rectangle stands for no clip at all.
    return _hit(*this, p, Xform2{}, Rect2{-1e9f, -1e9f, 2e9f, 2e9f});
}

bool UiCanvas::pointer_down(Vec2 p, int button) {
    // A finger arrives without an earlier move, so hover is brought to the press point first.
    pointer_move(p);
    Control* target = hit_test(p);
    if (on_press) on_press(target);
    _pressed = target;
    // Cleared even when nothing is hit, so that no scroll area of an earlier press lingers.
    _press_scroll.reset();
    _press_origin = p;
    if (target == nullptr) return false;
    // The search starts above the target: a scroll area pressed directly already receives the drag
    // itself. The nearest one wins when they are nested.
    for (Node* n = target->parent(); n != nullptr; n = n->parent()) {
        if (auto* s = dynamic_cast<Scroll*>(n)) {
            _press_scroll = s;
            break;
        }
    }
    PointerEvent ev;
    ev.action = PointerAction::DOWN;
    ev.pos = p;
    ev.button = button;
    target->gui_input(ev);
    return true;
}

bool UiCanvas::pointer_up(Vec2 p, int button) {
    Control* target = _pressed.get();
    // Forgotten before the event is delivered, so the press is already over while the control
    // handles it. A release with no press, or whose control has died, is reported as unused.
    _pressed.reset();
    if (target == nullptr) return false;
    PointerEvent ev;
    ev.action = PointerAction::UP;
    ev.pos = p;
    ev.button = button;
    // Still inside: the press ends over the same control (or something inside it).
    Control* over = hit_test(p);
    bool inside = false;
    // Walking up from the control under the pointer makes a release over a child of the target
    // count as inside.
    for (Node* n = over; n != nullptr; n = n->parent())
        if (n == target) inside = true;
    ev.inside = inside;
    target->gui_input(ev);
    return true;
}

bool UiCanvas::pointer_move(Vec2 p) {
    Control* over = hit_test(p);
    Control* old = _hover.get();
    // A hovered control that was destroyed reads as null here and gets no call.
    if (over != old) {
        if (old) old->set_hovered(false);
        if (over) over->set_hovered(true);
        _hover = over;
    }
    // The pressed control keeps receiving motion wherever the pointer goes, until release.
    if (Control* target = _pressed.get()) {
        // Dragging a list by one of its rows (phones have no wheel): the row's press is
        // cancelled and the scroll area takes over from where the press began.
        Control* scroll = _press_scroll.get();
        // Only vertical travel counts, and it must exceed the threshold: 24 units are still a
        // press, 25 become a drag.
        if (scroll != nullptr && std::abs(p.y - _press_origin.y) > DRAG_THRESHOLD) {
            // Dropping the reference makes the takeover happen once per press.
            _press_scroll.reset();
            PointerEvent cancel;
            cancel.action = PointerAction::UP;
            cancel.pos = p;
            // A release marked as outside ends the row's press as a cancel.
            cancel.inside = false;
            target->gui_input(cancel);
            // From here further motion and the final release go to the scroll area.
            _pressed = scroll;
            PointerEvent down;
            down.action = PointerAction::DOWN;
            // Its press is placed at the origin, and the motion sent below carries the current
            // point, so the distance covered before the threshold is not lost.
            down.pos = _press_origin;
            scroll->gui_input(down);
            target = scroll;
        }
        PointerEvent ev;
        ev.action = PointerAction::MOTION;
        ev.pos = p;
        target->gui_input(ev);
        return true;
    }
    return over != nullptr;
}

bool UiCanvas::pointer_wheel(Vec2 p, float amount) {
    // The wheel goes to the nearest scroll area under the pointer.
    for (Node* n = hit_test(p); n != nullptr; n = n->parent()) {
        if (auto* s = dynamic_cast<Scroll*>(n)) {
            PointerEvent ev;
            ev.action = PointerAction::WHEEL;
            ev.pos = p;
            ev.wheel = amount;
            s->gui_input(ev);
            // Taken whatever the scroll area did with it, so an outer area does not get the same
            // wheel event.
            return true;
        }
    }
    return false;
}

// A press in progress is left alone, so a drag can go on after the pointer leaves.
void UiCanvas::pointer_leave() {
    if (Control* old = _hover.get()) old->set_hovered(false);
    _hover.reset();
}

Button* UiCanvas::_top_shortcut(bool back) {
    Button* found = nullptr;
    // The last in tree order is drawn on top (popups are added after screens).
    for_each_control(this, [&](Control& c) {
        auto* b = dynamic_cast<Button*>(&c);
        // Disabled or hidden buttons are skipped, so an eligible one beneath them can still be
        // found.
        if (b == nullptr || b->disabled() || !b->is_visible_in_tree()) return;
        if (back ? b->shortcut_back : b->shortcut_default) found = b;
    });
    return found;
}

bool UiCanvas::key_back() {
    if (Button* b = _top_shortcut(true)) {
        if (on_press) on_press(b);
        b->press();
        return true;
    }
    // Calling an empty std::function throws, hence the test; the handler's own answer decides
    // whether the key was used.
    return on_back ? on_back() : false;
}

bool UiCanvas::key_accept() {
    if (Button* b = _top_shortcut(false)) {
        if (on_press) on_press(b);
        b->press();
        return true;
    }
    return false;
}

Vec2 UiCanvas::window_to_canvas(float x, float y, float ww, float wh) const {
    // Without a window size the point is taken as viewport pixels.
    if (ww <= 0.0f || wh <= 0.0f) return {x / _ppu, y / _ppu};
    const float s = std::min(ww / _viewport.x, wh / _viewport.y);  // window points per viewport pixel
    // The bars beside the fitted picture. A 1080 x 1920 viewport in a 1000 x 960 window has s =
    // 0.5 and ox = 230, so x = 500 becomes 270 / 0.5 = 540 pixels, the middle. Points on the bars
    // land outside the canvas.
    const float ox = (ww - _viewport.x * s) * 0.5f;
    const float oy = (wh - _viewport.y * s) * 0.5f;
    return {(x - ox) / s / _ppu, (y - oy) / s / _ppu};
}

bool UiCanvas::handle_input(const InputEvent& e) {
    switch (e.kind) {
        case InputKind::POINTER_DOWN:
        case InputKind::POINTER_UP:
        case InputKind::POINTER_MOVE: {
            const Vec2 p = window_to_canvas(e.x, e.y, e.view_w, e.view_h);
            if (e.pointer == PointerType::MOUSE) {
                if (e.kind == InputKind::POINTER_MOVE) return pointer_move(p);
                return e.kind == InputKind::POINTER_DOWN ? pointer_down(p, e.button) : pointer_up(p, e.button);
            }
            // One finger drives the pointer; others are ignored until it lifts.
            if (e.kind == InputKind::POINTER_DOWN) {
                if (_finger >= 0) return false;
                // Claimed even if the press hits no control, so a second finger cannot start one
                // meanwhile.
                _finger = e.pointer_id;
                return pointer_down(p, BUTTON_LEFT);
            }
            if (e.pointer_id != _finger) return false;
            if (e.kind == InputKind::POINTER_MOVE) return pointer_move(p);
            // Released before delivery, so the next finger down is accepted.
            _finger = -1;
            const bool used = pointer_up(p, BUTTON_LEFT);
            pointer_leave();  // phones have no pointer at rest
            return used;
        }
        case InputKind::WHEEL: return pointer_wheel(window_to_canvas(e.x, e.y, e.view_w, e.view_h), e.wheel_y);
        case InputKind::POINTER_LEAVE: pointer_leave(); return false;
        case InputKind::KEY_DOWN:
            // Holding a key down must not press the button again and again.
            if (e.repeat) return false;
            if (e.key == Key::ESCAPE || e.key == Key::BACK) return key_back();
            if (e.key == Key::SPACE || e.key == Key::ENTER) return key_accept();
            return false;
        default: return false;
    }
}

// Appends the control's own commands, then its children's, so children are painted over it.
void UiCanvas::_collect(Control& c, const DrawState& parent, DrawList& out) {
    if (!c.visible()) return;
    DrawState st;
    st.xform = c.local_xform().then(parent.xform);
    st.modulate = parent.modulate * c.modulate();
    st.clip = parent.clip;
    // Leaves before any clip is pushed, so pushes and pops stay paired.
    if (st.modulate.a <= 0.002f) return;
    c.draw(out, st);
    const bool clip = c.clips_children();
    if (clip) {
        // Already cut to the parent's clip, so the renderer can apply the rectangle as it is,
        // without a stack.
        st.clip = parent.clip.intersect(st.xform.apply(c.current_rect()));
        DrawCmd cmd;
        cmd.kind = DrawKind::CLIP_PUSH;
        cmd.rect = st.clip;
        out.cmds.push_back(std::move(cmd));
    }
    const Vec2 off = c.child_offset();
    DrawState child = st;
    // Only the children move by the offset; the control's own drawing above does not.
    child.xform = Xform2{1, 1, off.x, off.y}.then(st.xform);
    for (const auto& ch : c.children()) {
        if (auto* cc = dynamic_cast<Control*>(ch.get())) _collect(*cc, child, out);
    }
    if (clip) {
        DrawCmd cmd;
        cmd.kind = DrawKind::CLIP_POP;
        // The pop carries the clip to go back to, which the renderer sets just as it does for a
        // push.
        cmd.rect = parent.clip;
        out.cmds.push_back(std::move(cmd));
    }
}

// The commands hold raw text and font pointers, so the list must be used while their owners live
// and are unchanged.
void UiCanvas::build_draw_list(DrawList& out) {
    out.clear();
    ensure_layout();
    _collect(*this, DrawState{}, out);
}

namespace {

void hash_color(ByteHasher& h, const Color& c) {
    const float f[] = {c.r, c.g, c.b, c.a};
    h.add(f);
}

void hash_rect(ByteHasher& h, const Rect2& r) {
    const float f[] = {r.x, r.y, r.w, r.h};
    h.add(f);
}

}  // namespace

uint64_t draw_list_signature(const DrawList& list) {
    ByteHasher h;
    // Every field is hashed whatever the command's kind. A field added to DrawCmd or StyleBox has
    // to be added here too, or changes in it go unnoticed.
    for (const DrawCmd& c : list.cmds) {
        h.add(c.kind);
        hash_rect(h, c.rect);
        h.add(c.scale);
        const StyleBox& st = c.style;
        hash_color(h, st.bg);
        h.add(st.draw_center);
        h.add(st.radius);
        h.add(st.border_width);
        hash_color(h, st.border_color);
        hash_color(h, st.shadow_color);
        h.add(st.shadow_size);
        h.add(st.shadow_offset.x);
        h.add(st.shadow_offset.y);
        h.add(st.margin);
        hash_color(h, c.color);
        hash_color(h, c.color2);
        h.add(c.outline);
        h.add(c.font);
        if (c.text) {
            // The glyphs themselves: a label keeps its layout object when its text changes.
            h.add(c.text->size);
            h.add(c.text->weight);
            for (const PlacedGlyph& g : c.text->glyphs) h.add(g);
        }
        const Image* img = c.image.get();
        // An image counts by its address and size; its pixels are not read.
        h.add(img);
        if (img) {
            h.add(img->width);
            h.add(img->height);
        }
        hash_rect(h, c.uv);
    }
    return h.value;
}

uint64_t UiCanvas::draw_signature(int w, int h) {
    set_viewport(w, h);
    build_draw_list(_list);
    // Reusable by draw_overlay only within this same frame of this tree.
    _list_fresh = tree() != nullptr;
    _list_frame = tree() ? tree()->frame_count() : 0;
    ByteHasher hash;
    // The size is part of the hash because viewports of equal aspect can yield equal lists at
    // different scales.
    hash.add(w);
    hash.add(h);
    hash.add(draw_list_signature(_list));
    return hash.value;
}

// Within one frame, pass the size given to draw_signature: a fresh list is reused on the frame
// number alone.
const DrawList& UiCanvas::frame_draw_list(int w, int h) {
    set_viewport(w, h);
    // The list was just built for this frame's signature unless nobody asked for one.
    if (!_list_fresh || !tree() || tree()->frame_count() != _list_frame) build_draw_list(_list);
    // Good for one use, so another call in this frame builds the list anew and sees later changes.
    _list_fresh = false;
    return _list;
}

bool ui_input_event(const InputEvent& e) {
    UiCanvas* c = UiCanvas::current();
    return c != nullptr && c->handle_input(e);
}

}  // namespace zul
