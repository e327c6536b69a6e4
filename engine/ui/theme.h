// Themes: the defaults that controls use when they set nothing themselves: the font, the base
// font size and weight, text colours and outline, the panel look and the four button looks.
// A control uses the theme of its nearest ancestor that carries one (or the built-in one).
#pragma once
#include <memory>
#include <string>

#include "engine/render/color.h"
#include "engine/ui/style_box.h"

namespace zul {

struct Theme {
    std::string font_path = "assets/fonts/InterVariable.ttf";
    float font_size = 34.0f;
    float font_weight = 700.0f;
    Color font_color = Color(1, 1, 1, 1);
    Color font_outline_color = Color(0, 0, 0, 0);
    float outline_size = 0.0f;
    // Readability floors for every control under this theme (0: none): labels and buttons
    // never draw text below min_font, and a button is never laid out smaller than min_target
    // in either direction, so its press area is at least that square.
    float min_font = 0.0f;
    float min_target = 0.0f;

    StyleBox panel;

    StyleBox button_normal;
    StyleBox button_hover;
    StyleBox button_pressed;
    StyleBox button_disabled;
    Color button_font_color = Color(1, 1, 1, 1);
    Color button_font_hover_color = Color(1, 1, 1, 1);
    Color button_font_pressed_color = Color(1, 1, 1, 1);
    Color button_font_disabled_color = Color(0.6f, 0.6f, 0.6f, 1);
    Color button_font_outline_color = Color(0, 0, 0, 0);
    float button_outline_size = 0.0f;
    float button_font_weight = 800.0f;
    float button_icon_gap = 10.0f;

    StyleBox progress_bg;
    StyleBox progress_fill;

    // The look used when no ancestor carries a theme.
    static const std::shared_ptr<Theme>& fallback();
};

}  // namespace zul
