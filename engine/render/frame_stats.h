// Developer frame statistics: what the drawn frames cost (milliseconds of drawing work, the
// interval between drawn frames, draw calls of the 3D passes, of the shadow pass and of the
// interface, triangles, fragment-shader invocations and samples written where the driver counts
// them) and what they were drawn with (shadow map, render scale, multisampling), averaged over a period of about a second for the `--stats` console
// line and overlay. Plain data and arithmetic: no GL, so it is tested without a context.
#pragma once
#include <cstdint>
#include <string>

namespace zul {

// One drawn frame.
struct FrameSample {
    double draw_ms = 0.0;         // time the draw step took (the renderer waits for the GL work)
    int draw_calls = 0;           // every 3D draw call, the shadow pass included
    int shadow_draw_calls = 0;    // the shadow pass's share of draw_calls
    int ui_draw_calls = 0;        // the interface's draw calls
    int64_t triangles = 0;        // triangles of the main 3D passes
    int64_t fragments = -1;       // fragment-shader invocations; -1: not counted by the driver
    int64_t samples = -1;         // samples written; -1: not counted by the driver
    int shadow_map = 0;           // side of the shadow map in texels, 0 without shadows
    float render_scale = 1.0f;    // the 3D scene's pixels per frame pixel
    int msaa_samples = 1;         // samples per pixel of the 3D scene
};

// The averages of one finished period.
struct FrameAverages {
    int frames = 0;
    double frame_ms = 0.0;  // real time between drawn frames
    double draw_ms = 0.0;
    double max_draw_ms = 0.0;
    double draw_calls_3d = 0.0;  // 3D draw calls without the shadow pass
    double shadow_draw_calls = 0.0;
    double ui_draw_calls = 0.0;
    double triangles = 0.0;
    double fragments = -1.0;  // per frame, over the frames that counted; -1 when none did
    double samples = -1.0;
    int shadow_map = 0;        // as in the period's last frame
    float render_scale = 1.0f;
    int msaa_samples = 1;
    double total_draw_calls() const { return draw_calls_3d + shadow_draw_calls + ui_draw_calls; }
};

// A count as text: the whole number, or "n/a" for a negative (not counted) value.
std::string work_count_text(double v);

class FrameStatsMeter {
public:
    explicit FrameStatsMeter(double period_sec = 1.0) : _period(period_sec > 0.0 ? period_sec : 1.0) {}

    // Adds a frame drawn at now_sec (a monotonic clock). True when this frame closed a period:
    // averages() and line() then tell of it. The first frame only starts the first period.
    bool add(const FrameSample& s, double now_sec);
    const FrameAverages& averages() const { return _avg; }
    // "STATS fps=.. frame_ms=.. draw_ms=.. (max ..) draws=.. (3d=.. shadow=.. ui=..) triangles=..
    // fragments=.. samples=.. shadow_map=.. scale=.. msaa=..", counts the driver cannot give as n/a
    // (never a guess)
    std::string line() const;

private:
    double _period;
    double _start = -1.0;
    int _frames = 0;
    double _draw_ms = 0.0, _max_draw_ms = 0.0;
    double _calls_3d = 0.0, _shadow = 0.0, _ui = 0.0, _tris = 0.0;
    double _frags = 0.0, _samples = 0.0;
    int _frag_frames = 0, _sample_frames = 0;
    FrameAverages _avg;
};

}  // namespace zul
