/*
 * Maps graphics choices and quality steps to names and settings, and lets AutoQuality move the
 * step by measured frame times. A higher step number means cheaper settings. AutoQuality::feed
 * gathers a window of frames and judges its median: one window over budget lowers the quality at
 * once, while raising it takes several good windows in a row.
 */
#include "engine/render/render_quality.h"

#include <algorithm>

namespace zul {

const char* graphics_choice_name(GraphicsChoice c) {
    switch (c) {
        case GraphicsChoice::HIGH: return "high";
        case GraphicsChoice::LOW: return "low";
        case GraphicsChoice::AUTO: break;
    }
    return "auto";
}

// `out` is left as it was when the word is unknown.
bool parse_graphics_choice(const std::string& word, GraphicsChoice& out) {
    for (GraphicsChoice c : {GraphicsChoice::AUTO, GraphicsChoice::HIGH, GraphicsChoice::LOW}) {
        if (word == graphics_choice_name(c)) {
            out = c;
            return true;
        }
    }
    return false;
}

RenderQuality quality_step(int step) {
    switch (std::clamp(step, QUALITY_HIGH, QUALITY_LOW)) {
        case 0: return {1.0f, 2048, false};
        case 1: return {0.85f, 1024, false};
        default: return {0.7f, 512, false};
    }
}

const char* quality_step_name(int step) {
    switch (std::clamp(step, QUALITY_HIGH, QUALITY_LOW)) {
        case 0: return "high";
        case 1: return "medium";
        default: return "low";
    }
}

float density_cap(double content_scale, double max_density) {
    // The negated comparisons also catch NaN. A scale of 3 with a limit of 2 gives about 0.67.
    if (!(content_scale > max_density) || !(max_density > 0.0)) return 1.0f;
    return static_cast<float>(max_density / content_scale);
}

bool AutoQuality::feed(double frame_ms, double budget_ms) {
    if (!(frame_ms > 0.0) || !(budget_ms > 0.0)) return false;
    if (frame_ms > _t.ignore_ms) return false;  // a pause or a load, not the frame rate
    _frames.push_back(frame_ms);
    if (static_cast<int>(_frames.size()) < std::max(1, _t.window)) return false;
    std::vector<double> sorted = _frames;
    _frames.clear();
    // The median is used so that a few slow frames do not decide the window.
    std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
    const double median = sorted[sorted.size() / 2];
    const bool over = median > budget_ms * _t.over_ratio;
    const bool held = median <= budget_ms * _t.held_ratio;
    if (over) {
        _held = 0;
        // _trying is set only for the window right after a step up. Failing there doubles the wait
        // before the next attempt, up to the limit, which keeps the quality from swinging back and
        // forth.
        if (_trying) _wait = std::min(_wait * 2, _t.max_held_windows);  // the better step cannot hold
        _trying = false;
        if (_step >= QUALITY_LOW) return false;
        ++_step;
        return true;
    }
    _trying = false;
    if (!held) {
        _held = 0;  // near the budget: stay
        return false;
    }
    if (++_held < _wait || _step <= QUALITY_HIGH) return false;
    _held = 0;
    --_step;
    _trying = true;
    return true;
}

}  // namespace zul
