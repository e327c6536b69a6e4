// Control: the base of every interface element, a Node with a rectangle on the canvas.
// A control is placed by its parent: containers arrange their children; any other control
// places each child by anchors (fractions of its own rectangle) and offsets (canvas units),
// never smaller than the child's minimum size. Layout is lazy: it runs when the interface is
// drawn or a rectangle is asked for, and only when something changed since the last pass.
// Visual transforms (translation, scale about the centre) and opacity (modulate, multiplied
// down the tree) change what is drawn and hit, not the layout.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/node.h"
#include "engine/render/color.h"
#include "engine/ui/draw_list.h"
#include "engine/ui/theme.h"
#include "engine/ui/ui_geom.h"

namespace zul {

// How a control treats the pointer: STOP takes presses on its rectangle; IGNORE lets them
// reach whatever lies below (its children are still tested).
enum class MouseFilter { STOP, IGNORE };

// Size flags, for containers: FILL takes the whole cell across, EXPAND takes a share of the
// spare room along the container's axis, SHRINK_CENTER / SHRINK_END keep the minimum size.
enum SizeFlags : uint8_t {
    SIZE_SHRINK_BEGIN = 0,
    SIZE_FILL = 1,
    SIZE_EXPAND = 2,
    SIZE_EXPAND_FILL = 3,
    SIZE_SHRINK_CENTER = 4,
    SIZE_SHRINK_END = 8,
};

enum class AnchorPreset {
    TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT,
    CENTER_LEFT, CENTER_TOP, CENTER_RIGHT, CENTER_BOTTOM, CENTER,
    LEFT_WIDE, TOP_WIDE, RIGHT_WIDE, BOTTOM_WIDE, VCENTER_WIDE, HCENTER_WIDE,
    FULL_RECT,
};
// Which way a control grows when its minimum size exceeds its anchored rectangle.
enum class Grow { BEGIN, END, BOTH };

enum class PointerAction { DOWN, UP, MOTION, WHEEL };

struct PointerEvent {
    PointerAction action = PointerAction::DOWN;
    Vec2 pos;               // canvas units
    int button = 1;         // 1 left / touch, 2 middle, 3 right
    float wheel = 0.0f;     // WHEEL: positive scrolls up
    bool inside = true;     // UP: whether the pointer is still over the control that took DOWN
};

struct DrawState {
    Xform2 xform;             // canvas transform of the parent
    Color modulate = Color(1, 1, 1, 1);
    Rect2 clip = {-1e9f, -1e9f, 2e9f, 2e9f};
};

class Control : public Node {
public:
    Control();
    explicit Control(std::string node_name);
    ~Control() override;

    // --- placement ---------------------------------------------------------------------
    void set_anchors_preset(AnchorPreset preset, bool keep_offsets = false);
    // anchors: left, top, right, bottom as fractions of the parent's rectangle
    void set_anchors(float l, float t, float r, float b);
    void set_offsets(float l, float t, float r, float b);
    float anchor(int side) const { return _anchor[side]; }
    float offset(int side) const { return _offset[side]; }
    // Top-left corner relative to the anchors (moves the control, keeps its size).
    void set_position(Vec2 p);
    Vec2 position() const { return {_offset[0], _offset[1]}; }
    // Sets the right/bottom offsets to left/top plus s: the size for controls whose anchors meet.
    void set_size(Vec2 s);
    void set_grow(Grow h, Grow v);

    void set_custom_minimum_size(Vec2 s);
    Vec2 custom_minimum_size() const { return _custom_min; }
    // The size the layout never goes below: the larger of the custom minimum and the content.
    Vec2 minimum_size();
    void set_size_flags(uint8_t h, uint8_t v);
    uint8_t size_flags_h() const { return _flags_h; }
    uint8_t size_flags_v() const { return _flags_v; }
    void set_stretch_ratio(float r);
    float stretch_ratio() const { return _stretch; }

    void set_visible(bool v);
    bool visible() const { return _visible; }
    // True when this control and all its control ancestors are visible.
    bool is_visible_in_tree() const;

    // --- look --------------------------------------------------------------------------
    void set_modulate(Color c) { _modulate = c; }
    Color modulate() const { return _modulate; }
    void set_opacity(float a) { _modulate.a = a; }
    float opacity() const { return _modulate.a; }
    // Visual offset and scale about the rectangle's centre (tweens; not layout).
    void set_translation(Vec2 t) { _translation = t; }
    Vec2 translation() const { return _translation; }
    void set_scale(Vec2 s) { _scale = s; }
    Vec2 scale() const { return _scale; }
    void set_clip_contents(bool c) { _clip = c; }

    void set_theme(std::shared_ptr<Theme> theme);
    const std::shared_ptr<Theme>& own_theme() const { return _theme; }
    // The theme that applies here: this control's, the nearest ancestor's, or the built-in one.
    const Theme& theme() const;

    // --- results of layout (each asks for a layout pass first when needed) ---------------
    // Rectangle in canvas units, before visual transforms.
    Rect2 rect();
    Vec2 size() { return rect().size(); }
    // Rectangle as drawn on the canvas (translation and scale of this control and its
    // ancestors applied).
    Rect2 visual_rect();

    // --- input ---------------------------------------------------------------------------
    MouseFilter mouse_filter = MouseFilter::STOP;
    // Called for every pointer event this control takes (DOWN on it; later UP and MOTION while
    // it holds the press).
    std::function<void(const PointerEvent&)> on_gui_input;
    virtual void gui_input(const PointerEvent& ev);
    // Hover state, kept by the canvas.
    bool hovered() const { return _hovered; }
    virtual void set_hovered(bool h) { _hovered = h; }

    // --- for subclasses and the canvas -----------------------------------------------------
    // The content's own minimum size (text, image, children of a container).
    virtual Vec2 content_minimum_size();
    // Places the children inside rect (which is already set); anchors by default.
    virtual void layout_children();
    // Appends this control's own drawing (children are drawn by the caller after it).
    virtual void draw(DrawList& out, const DrawState& state);
    // The clip applied to the children (Scroll); default: clip to own rect only when asked.
    virtual bool clips_children() const { return _clip; }
    // Extra translation applied to children only (Scroll's offset).
    virtual Vec2 child_offset() const { return {}; }

    // Marks the layout stale (for changes the setters do not see, such as reparenting).
    static void queue_layout();
    // Runs layout on the top-most control above this one when anything changed.
    void ensure_layout();
    // Lays this control out in the given rectangle and then its children.
    void layout_in(const Rect2& r);

    // The own transform relative to the parent's canvas transform.
    Xform2 local_xform() const;
    Rect2 current_rect() const { return _rect; }
    // The top-most control ancestor (this when it has no control parent).
    Control* root_control();
    Control* parent_control() const;

protected:
    // A child control placed by anchors inside the given rectangle.
    void place_by_anchors(Control& child, const Rect2& in);
    Rect2 _rect;

private:
    float _anchor[4] = {0, 0, 0, 0};
    float _offset[4] = {0, 0, 0, 0};
    Grow _grow_h = Grow::END;
    Grow _grow_v = Grow::END;
    Vec2 _custom_min;
    uint8_t _flags_h = SIZE_FILL;
    uint8_t _flags_v = SIZE_FILL;
    float _stretch = 1.0f;
    bool _visible = true;
    bool _clip = false;
    bool _hovered = false;
    Color _modulate = Color(1, 1, 1, 1);
    Vec2 _translation;
    Vec2 _scale = {1, 1};
    std::shared_ptr<Theme> _theme;
    uint64_t _laid_out_stamp = 0;
    // Minimum size and theme, remembered until the next change anywhere (layout version).
    mutable uint64_t _min_stamp = 0;
    mutable Vec2 _min_cache;
    mutable uint64_t _theme_stamp = 0;
    mutable const Theme* _theme_cache = nullptr;
};

// Controls below a node in tree order (the node itself first when it is one).
template <class Fn>
void for_each_control(Node* n, Fn&& fn) {
    if (auto* c = dynamic_cast<Control*>(n)) fn(*c);
    for (const auto& ch : n->children()) for_each_control(ch.get(), fn);
}

}  // namespace zul
