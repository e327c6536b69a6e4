/*
 * Turns the player's choice, the battery saver and the automatic measurement into one quality step
 * and hands it to the running renderer. Changes to any of the three go through apply(), which
 * works everything out again from the current state, so no derived value is stored here. Battle
 * frame times feed the automatic part only while it is the one deciding.
 */
#include "scripts/graphics_quality.h"

#include "engine/os/display.h"
#include "engine/render/renderer.h"

namespace zul {

namespace {

constexpr const char* SETTING_KEY = "graphics";

}  // namespace

// Only loads the choice; the renderer is untouched until something calls apply().
GraphicsQuality::GraphicsQuality(SettingsStore* settings) : _settings(settings) {
    if (_settings) parse_graphics_choice(_settings->get_text(SETTING_KEY, "auto"), _choice);
}

void GraphicsQuality::set(GraphicsChoice c) {
    _choice = c;
    apply();
    if (_settings) _settings->set_text(SETTING_KEY, graphics_choice_name(_choice));
}

GraphicsChoice GraphicsQuality::next(GraphicsChoice c) {
    switch (c) {
        case GraphicsChoice::AUTO: return GraphicsChoice::HIGH;
        case GraphicsChoice::HIGH: return GraphicsChoice::LOW;
        case GraphicsChoice::LOW: break;
    }
    return GraphicsChoice::AUTO;
}

// The choice itself is neither changed nor saved, so switching the saver off brings back what the
// player had picked.
void GraphicsQuality::set_battery_saver(bool on) {
    _battery = on;
    apply();
}

// The order is the priority: the saver beats even High, and the measured step counts only when
// neither it nor a fixed choice decides.
int GraphicsQuality::step() const {
    if (_battery || _choice == GraphicsChoice::LOW) return QUALITY_LOW;
    if (_choice == GraphicsChoice::HIGH) return QUALITY_HIGH;
    return _auto.step();
}

std::string GraphicsQuality::name() const {
    std::string n = graphics_choice_name(_choice);
    if (_battery) return "saver-low";
    if (_choice == GraphicsChoice::AUTO) n += std::string("-") + quality_step_name(_auto.step());
    return n;
}

float GraphicsQuality::render_scale(double content_scale) const {
    const float scale = quality_step(step()).render_scale;
    // High is the full picture the screen can show; the others cap the density.
    const bool capped = _battery || _choice != GraphicsChoice::HIGH;
    return capped ? scale * density_cap(content_scale) : scale;
}

// Without a display the content scale counts as 1.0.
void GraphicsQuality::apply() const {
    Renderer* r = current_renderer();
    if (!r) return;
    const RenderQuality q = quality_step(step());
    const Display* d = current_display();
    r->render_scale = render_scale(d ? d->content_scale() : 1.0);
    r->shadow_map_size = q.shadow_map_size;
    r->msaa_4x = q.msaa;
}

// The frame budget comes from the cap: 30 gives 33.3 ms, and a cap of 0 or less is taken as 60, or
// 16.7 ms. The renderer is updated only when feed() returns true.
void GraphicsQuality::battle_frame(double frame_ms, int fps_cap) {
    if (_choice != GraphicsChoice::AUTO || _battery) return;
    if (_auto.feed(frame_ms, 1000.0 / double(fps_cap > 0 ? fps_cap : 60))) apply();
}

}  // namespace zul
