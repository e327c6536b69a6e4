// The interface's colours, shared by the screens, the popups and the widget builders. The
// currencies' colours come from the currency table, so an amount reads in the same colour as
// its pill and its reward icon.
#pragma once
#include "engine/render/color.h"
#include "scripts/currency.h"

namespace zul::ui_colors {

inline constexpr const char* ACCENT = "#ffb52e";
inline constexpr const char* GOLD = currency("coins").color;
inline constexpr const char* GEM_C = currency("gems").color;
inline constexpr const char* BOLT_C = currency("bolts").color;
inline constexpr const char* GOOD = "#6dff8a";
inline constexpr const char* BAD = "#ff6b6b";
inline constexpr Color PANEL_BG = Color(0.11f, 0.13f, 0.17f, 0.96f);

}  // namespace zul::ui_colors
