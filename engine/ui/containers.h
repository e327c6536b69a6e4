// Containers: controls that arrange their visible children. VBox/HBox stack them with a gap
// and share spare room among children that expand; Grid fills rows of a fixed column count;
// Margin insets; Center keeps its children at their minimum size in the middle; Panel draws a
// StyleBox and fits its children inside its content margins; Scroll shows one child taller
// than itself, moved by a vertical scroll position and clipped.
#pragma once
#include <vector>

#include "engine/ui/control.h"

namespace zul {

enum class BoxAlign { BEGIN, CENTER, END };

class BoxContainer : public Control {
public:
    explicit BoxContainer(bool vertical);
    void set_gap(float g);
    float gap() const { return _gap; }
    void set_alignment(BoxAlign a);
    Vec2 content_minimum_size() override;
    void layout_children() override;

private:
    bool _vertical = true;
    float _gap = 8.0f;
    BoxAlign _align = BoxAlign::BEGIN;
};

class VBox : public BoxContainer {
public:
    VBox() : BoxContainer(true) {}
};

class HBox : public BoxContainer {
public:
    HBox() : BoxContainer(false) {}
};

class Grid : public Control {
public:
    Grid();
    void set_columns(int n);
    int columns() const { return _columns; }
    void set_gaps(float h, float v);
    Vec2 content_minimum_size() override;
    void layout_children() override;

private:
    void _measure(std::vector<float>& col_w, std::vector<float>& row_h, std::vector<bool>& col_expand,
                  std::vector<bool>& row_expand);
    int _columns = 1;
    float _gap_h = 8.0f;
    float _gap_v = 8.0f;
};

class Margin : public Control {
public:
    Margin();
    void set_margins(float l, float t, float r, float b);
    Vec2 content_minimum_size() override;
    void layout_children() override;

private:
    float _m[4] = {0, 0, 0, 0};
};

class Center : public Control {
public:
    Center();
    Vec2 content_minimum_size() override;
    void layout_children() override;
};

class Panel : public Control {
public:
    Panel();
    // Without its own style the theme's panel look is used.
    void set_style(const StyleBox& s);
    const StyleBox& style() const;
    Vec2 content_minimum_size() override;
    void layout_children() override;
    void draw(DrawList& out, const DrawState& state) override;

private:
    StyleBox _style;
    bool _has_style = false;
};

class Scroll : public Control {
public:
    Scroll();
    // Programmatic vertical scroll position, clamped to what the content allows.
    void set_scroll(float v);
    float scroll();
    float max_scroll();
    // 0 (the default): the scroll area asks for no height of its own. Above 0: it asks for
    // its content's height up to this, so it grows with short content and scrolls long content.
    void set_max_height(float h);
    float max_height() const { return _max_h; }
    // Width of the bar along the right edge that shows, while the content is taller than the
    // area, that it scrolls and where it is; the content keeps clear of it.
    static constexpr float BAR_GUTTER = 22.0f;
    Vec2 content_minimum_size() override;
    void layout_children() override;
    void draw(DrawList& out, const DrawState& state) override;
    bool clips_children() const override { return true; }
    Vec2 child_offset() const override { return {0.0f, -_scroll}; }
    void gui_input(const PointerEvent& ev) override;

private:
    float _scroll = 0.0f;
    float _content_h = 0.0f;
    float _max_h = 0.0f;
    bool _overflow = false;
    float _drag_from = 0.0f;
    float _drag_scroll = 0.0f;
};

// The visible control children of a node, in order.
std::vector<Control*> visible_child_controls(const Node& n);

}  // namespace zul
