// The interface's leaf controls: Label (wrapped, aligned, outlined text), Button (four looks,
// text and icon, disabled state, minimum width), ProgressBar (range and value, no text),
// TextureRect (an image kept in aspect and centred), GradientRect (vertical linear gradient)
// and Layer (a full-screen, pointer-transparent holder that can be hidden).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/image.h"
#include "engine/core/signal.h"
#include "engine/text/text_layout.h"
#include "engine/ui/control.h"

namespace zul {

// Shaped text kept until its text or parameters change, so that layout passes and frames do
// not shape again.
struct TextCache {
    std::string text;
    TextParams params;
    std::string font_path;
    std::shared_ptr<Font> font;
    TextLayout layout;
    bool valid = false;

    // The layout for these inputs, shaping only when one of them differs from last time.
    const TextLayout& get(const std::string& font_path, const std::string& text, const TextParams& p);
};

class Label : public Control {
public:
    Label();
    explicit Label(std::string text);

    void set_text(const std::string& t);
    const std::string& text() const { return _text; }
    // 0: the theme's size / weight.
    void set_font_size(float s);
    float font_size() const;
    void set_font_weight(float w);
    float font_weight() const;
    void set_color(Color c);
    Color color() const;
    void set_outline(float size, Color color);
    void set_align(HAlign a);
    HAlign align() const { return _align; }
    // Vertical placement of the text block inside the rectangle: 0 top, 0.5 centre, 1 bottom.
    void set_valign(float v) { _valign = v; }
    // Breaks lines between words to fit the rectangle's width.
    void set_autowrap(bool on);
    bool autowrap() const { return _autowrap; }
    void set_line_spacing(float s);

    // Lines of the text at the current width (lays out when needed).
    int line_count();
    const TextLayout& text_layout();

    Vec2 content_minimum_size() override;
    void layout_children() override;
    void draw(DrawList& out, const DrawState& state) override;

private:
    TextParams _params();
    std::string _text;
    float _size = 0.0f;
    float _weight = 0.0f;
    Color _color = Color(1, 1, 1, 1);
    bool _has_color = false;
    float _outline = -1.0f;  // < 0: the theme's
    Color _outline_color = Color(0, 0, 0, 0);
    HAlign _align = HAlign::LEFT;
    float _valign = 0.5f;
    bool _autowrap = false;
    float _line_spacing = 1.0f;
    float _wrap_w = 0.0f;
    TextCache _cache;
};

enum class ButtonLook { NORMAL, HOVER, PRESSED, DISABLED };

class Button : public Control {
public:
    Button();
    explicit Button(std::string text);

    void set_text(const std::string& t);
    const std::string& text() const { return _text; }
    void set_icon(std::shared_ptr<const Image> icon, float icon_size = 0.0f);
    // An icon made on first use: when the button is laid out or drawn, or `icon` is asked.
    void set_lazy_icon(std::shared_ptr<const LazyImage> icon, float icon_size = 0.0f);
    const std::shared_ptr<const Image>& icon() const { return _lazy_icon ? _lazy_icon->get() : _icon; }
    void set_disabled(bool d);
    bool disabled() const { return _disabled; }
    // Drawn in the disabled look while still taking presses: a locked control that answers a
    // press by saying what unlocks it.
    void set_locked_look(bool l) { _locked_look = l; }
    bool locked_look() const { return _locked_look; }
    void set_font_size(float s);
    float font_size() const;

    // Own looks replace the theme's.
    void set_style(ButtonLook look, const StyleBox& s);
    const StyleBox& style(ButtonLook look) const;
    void set_font_color(ButtonLook look, Color c);
    Color font_color(ButtonLook look) const;
    void set_font_outline(float size, Color c);

    // Space presses the default button that is visible and enabled; Escape the back button.
    bool shortcut_default = false;
    bool shortcut_back = false;

    // Emitted when a press that began on the button is released over it (and it is enabled).
    Signal<> pressed;
    std::function<void()> on_pressed;
    // Presses the button as a click would (no-op when disabled or hidden).
    void press();

    ButtonLook current_look() const;
    bool is_held() const { return _held; }

    Vec2 content_minimum_size() override;
    void draw(DrawList& out, const DrawState& state) override;
    void gui_input(const PointerEvent& ev) override;

private:
    TextParams _params() const;
    std::string _text;
    std::shared_ptr<const Image> _icon;
    std::shared_ptr<const LazyImage> _lazy_icon;
    float _icon_size = 0.0f;
    bool _disabled = false;
    bool _locked_look = false;
    bool _held = false;
    float _size = 0.0f;
    StyleBox _styles[4];
    bool _has_style[4] = {false, false, false, false};
    Color _font_colors[4];
    bool _has_font_color[4] = {false, false, false, false};
    float _outline = -1.0f;
    Color _outline_color = Color(0, 0, 0, 0);
    TextCache _cache;
};

class ProgressBar : public Control {
public:
    ProgressBar();
    void set_range(double min, double max);
    void set_value(double v);
    double value() const { return _value; }
    double min_value() const { return _min; }
    double max_value() const { return _max; }
    // The filled fraction, from 0 to 1.
    double ratio() const;
    void set_styles(const StyleBox& bg, const StyleBox& fill);
    Vec2 content_minimum_size() override;
    void draw(DrawList& out, const DrawState& state) override;

private:
    double _min = 0.0;
    double _max = 100.0;
    double _value = 0.0;
    StyleBox _bg;
    StyleBox _fill;
    bool _has_styles = false;
};

class TextureRect : public Control {
public:
    TextureRect();
    void set_image(std::shared_ptr<const Image> img);
    // The picture made on first use: when it is laid out or drawn, or `image` is asked.
    void set_lazy_image(std::shared_ptr<const LazyImage> img);
    const std::shared_ptr<const Image>& image() const { return _lazy ? _lazy->get() : _image; }
    // true: the image's own size does not count toward the minimum size.
    void set_expand(bool e);
    // The rectangle the image is drawn in: fitted inside, aspect kept, centred.
    Rect2 image_rect();
    Vec2 content_minimum_size() override;
    void draw(DrawList& out, const DrawState& state) override;

private:
    std::shared_ptr<const Image> _image;
    std::shared_ptr<const LazyImage> _lazy;
    bool _expand = false;
};

class GradientRect : public Control {
public:
    GradientRect();
    void set_colors(Color top, Color bottom);
    void draw(DrawList& out, const DrawState& state) override;

private:
    Color _top = Color(1, 1, 1, 1);
    Color _bottom = Color(0, 0, 0, 1);
};

// A full-screen container that lets the pointer through and can be hidden as a whole.
class Layer : public Control {
public:
    Layer();
};

}  // namespace zul
