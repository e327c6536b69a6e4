// Quality of the 3D scene: the player's choice (Auto, High, Low), the steps Auto moves between
// (render scale of the frame, largest shadow map, multisampling), the cap on pixel density for
// high-density screens, and Auto's stepping: drawn frames' intervals in, a step out. Plain data
// and arithmetic, no GL: the renderer is only told the result, so all of it is tested headless.
#pragma once
#include <string>
#include <vector>

namespace zul {

enum class GraphicsChoice { AUTO, HIGH, LOW };

// "auto", "high", "low" (the settings file's words).
const char* graphics_choice_name(GraphicsChoice c);
// False (and `out` unchanged) for any other word.
bool parse_graphics_choice(const std::string& word, GraphicsChoice& out);

// What the 3D scene is drawn with at one step.
struct RenderQuality {
    float render_scale = 1.0f;   // of the frame's pixels, before the density cap
    int shadow_map_size = 1024;  // the largest shadow map; the renderer sizes it to the frame
    bool msaa = false;
};

// Auto's ladder, best first: 0 high, 1 medium, 2 low. High is the full picture; Low is render
// scale 0.7, a small shadow map and no multisampling.
constexpr int QUALITY_HIGH = 0;
constexpr int QUALITY_LOW = 2;
RenderQuality quality_step(int step);
const char* quality_step_name(int step);  // "high", "medium", "low"

// The share of its pixels a screen of `content_scale` device pixels per point (per CSS pixel in a
// browser) draws the 3D scene at so that it has at most max_density pixels per point: 1 for
// ordinary screens, 2/3 for a density of 3.
float density_cap(double content_scale, double max_density = 2.0);

// Auto: steps down when the median interval of a window of drawn battle frames is over the
// budget, and tries the next better step again after a run of windows that held the budget;
// a try that fails doubles the wait before the next one.
struct AutoQualityTuning {
    int window = 30;             // drawn frames per judgement
    double over_ratio = 1.25;    // median over budget * this: step down
    double held_ratio = 1.10;    // median at most budget * this: the window held the budget
    int held_windows = 4;        // windows held before trying a better step
    int max_held_windows = 64;   // the longest wait between tries
    double ignore_ms = 500.0;    // intervals longer than this are pauses, not frames
};

class AutoQuality {
public:
    explicit AutoQuality(AutoQualityTuning t = {}) : _t(t), _wait(t.held_windows) {}
    int step() const { return _step; }
    // One drawn frame's interval against the frame budget (1000 / frame-rate cap). True when
    // the step changed with it.
    bool feed(double frame_ms, double budget_ms);
    // Forgets the frames of the window in progress (the battle stopped; a new one starts).
    void restart_window() { _frames.clear(); }

private:
    AutoQualityTuning _t;
    int _step = QUALITY_HIGH;
    std::vector<double> _frames;
    int _held = 0;          // windows in a row that held the budget
    int _wait = 4;          // windows to hold before the next try of a better step
    bool _trying = false;   // the step was just raised: its first window decides
};

}  // namespace zul
