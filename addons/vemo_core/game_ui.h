// GameUI: the kit's widget factory on the engine's controls: labels and buttons in the game's
// font and colours, themes, the pop-in / pulse / count-up animations, the brand line and the
// studio's web address. Also installs the simulated rewarded advertisement (a full-screen
// sponsor card with a countdown) as the presenter of Ads.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "engine/core/image.h"
#include "engine/render/color.h"
#include "engine/ui/containers.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/widgets.h"

namespace zul::GameUI {

// The game's font: a variable font with a weight axis.
inline constexpr const char* FONT_PATH = "assets/fonts/InterVariable.ttf";
// The studio badge shown by the brand line and the sponsor card.
inline constexpr const char* BADGE_PATH = "addons/vemo_core/brand/korveth_512.png";
// How long the sponsor card counts down before the reward is earned.
inline constexpr double SPONSOR_SECONDS = 5.0;

// A text label in the game's font (pointer-transparent).
std::unique_ptr<Label> label(const std::string& text, float font_size = 34.0f, Color color = Color(1, 1, 1, 1));
// A styled button calling on_press when pressed; min_width 0 keeps its natural width.
// Colour names: "green", "blue", "yellow", "red" (anything else: the theme's look).
std::unique_ptr<Button> button(const std::string& text, std::function<void()> on_press, float min_width = 0.0f,
                               const std::string& color = "");
// Restyles an existing button in one of the colour names.
void apply_button_color(Button& button, const std::string& color);
// True for the four known colour names.
bool is_button_color(const std::string& color);
// A theme for the interface root: base font size, accent (progress fills), button colour.
std::shared_ptr<Theme> make_theme(Color accent, float font_size = 34.0f, const std::string& button_color = "yellow");

// A short pop-in when a control is first shown (scale up from the centre and fade in).
void pop_in(Control* control);
// A repeating pulse that draws attention to a control until it is removed.
void pulse(Control* control);
// Counts the label's number from `from` to `to` over the seconds, shown as prefix + number.
void count_up(Label* label, double from, double to, double seconds, const std::string& prefix = "");

// The studio's brand line for the foot of the menu.
std::unique_ptr<Control> brand_tag(float font_size = 26.0f);
// The studio's page of games, marked with the place it was opened from.
std::string site_url(const std::string& source);

// An image from the resources, loaded once and shared; null when unreadable.
std::shared_ptr<const Image> image(const std::string& res_rel_path);

// Makes Ads show rewarded advertisements as a sponsor card on top of the canvas.
void install_sponsor_card(UiCanvas* canvas);

}  // namespace zul::GameUI
