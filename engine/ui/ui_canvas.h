// The interface root: a canvas 1080 units wide in portrait (height from the viewport's aspect;
// a portrait viewport wider than 9:16 keeps 1920 units of height and widens instead; a
// landscape one keeps LANDSCAPE_HEIGHT units of height), scaled to the viewport. It
// lays out and hit-tests its controls without any GL, routes pointer input (mouse and touch
// alike) and desktop keys to them, and builds the draw list that a UiRenderer draws (the
// renderer lives beside the 3D renderer, not here). It keeps running while the game is paused.
#pragma once
#include <functional>
#include <memory>

#include "engine/core/input_event.h"
#include "engine/ui/control.h"
#include "engine/ui/draw_list.h"

namespace zul {

class Button;

class UiCanvas : public Control {
public:
    static constexpr float BASE_WIDTH = 1080.0f;
    static constexpr float BASE_HEIGHT = 1920.0f;
    // Canvas height of a viewport wider than tall: at 960 x 540 text is 84 % of its pixel
    // height at 540 x 960, and a 1080-unit portrait column still fits beside the scene.
    static constexpr float LANDSCAPE_HEIGHT = 1280.0f;
    // A press inside a scroll area that moves this far vertically becomes a drag of the list.
    static constexpr float DRAG_THRESHOLD = 24.0f;

    UiCanvas();
    ~UiCanvas() override;

    // The canvas of the running program (the last one made that still lives).
    static UiCanvas* current();

    // Sets the viewport in pixels: the canvas size follows its aspect.
    void set_viewport(int px_w, int px_h);
    Vec2 canvas_size() const { return _canvas; }
    // Viewport pixels per canvas unit.
    float pixels_per_unit() const { return _ppu; }
    // A window point to canvas units, for a window of ww x wh points showing the viewport
    // fitted inside it with its aspect kept and centred (as the frame is shown when a capture
    // size differs from the window).
    Vec2 window_to_canvas(float x, float y, float ww, float wh) const;

    // The control that takes a press at a canvas point (nullptr: the press reaches the scene).
    Control* hit_test(Vec2 p);

    // Pointer input in canvas units. Each returns true when a control took the event.
    bool pointer_down(Vec2 p, int button = 1);
    bool pointer_up(Vec2 p, int button = 1);
    bool pointer_move(Vec2 p);
    bool pointer_wheel(Vec2 p, float amount);
    // The pointer left the window (or a finger lifted): nothing is hovered any more.
    void pointer_leave();

    // Desktop keys: Escape presses the top-most visible back button, else calls on_back;
    // Space (or Enter) presses the top-most visible, enabled default button.
    bool key_back();
    bool key_accept();
    std::function<bool()> on_back;
    // Told of every press before it is delivered: the control that takes it (a pointer press, or
    // the button a key presses), or null for a pointer press that reaches the scene.
    std::function<void(Control*)> on_press;

    // Handles one input event (mouse, touch, wheel, keys, the pointer leaving); true when the
    // interface used it. Window positions are mapped through the event's window size. One
    // finger drives the pointer; other fingers are ignored until it lifts. Key repeats and
    // every other kind of event are left alone.
    bool handle_input(const InputEvent& e);

    // Lays out (when needed) and collects the draw commands of every visible control.
    void build_draw_list(DrawList& out);
    // Sets the viewport to w x h pixels and returns the draw list for it: the one that
    // draw_signature built in this same frame, else a fresh one. A UiRenderer draws it.
    const DrawList& frame_draw_list(int w, int h);
    const DrawList& last_draw_list() const { return _list; }
    // Builds the draw list for a w x h pixel viewport and returns a hash of it: equal values
    // mean the same picture. The following frame_draw_list returns that list without building
    // it again.
    uint64_t draw_signature(int w, int h);

private:
    void _collect(Control& c, const DrawState& parent, DrawList& out);
    Control* _hit(Control& c, Vec2 p, const Xform2& parent, const Rect2& clip);
    Button* _top_shortcut(bool back);

    Vec2 _canvas = {BASE_WIDTH, BASE_HEIGHT};
    float _ppu = 1.0f;
    Vec2 _viewport = {BASE_WIDTH, BASE_HEIGHT};  // pixels
    WeakRef<Control> _pressed;
    WeakRef<Control> _press_scroll;  // the scroll area around the pressed control, if any
    Vec2 _press_origin;
    WeakRef<Control> _hover;
    int64_t _finger = -1;
    DrawList _list;
    bool _list_fresh = false;  // _list was built by draw_signature in frame _list_frame
    uint64_t _list_frame = 0;
    WeakRef<UiCanvas> _previous;
};

// A hash of every command of the list (with each text's glyphs): equal lists hash equal.
uint64_t draw_list_signature(const DrawList& list);

// Routes an input event to the current canvas; false when there is none or it did not use it.
bool ui_input_event(const InputEvent& e);

}  // namespace zul
