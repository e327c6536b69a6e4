/*
 * Sums the costs of drawn frames and, once a period has passed, turns the sums into averages and
 * starts over. The finished averages stay readable until the next period closes, so the text line
 * can be asked for at any time between.
 */
#include "engine/render/frame_stats.h"

#include <algorithm>
#include <cstdio>

namespace zul {

bool FrameStatsMeter::add(const FrameSample& s, double now_sec) {
    // This frame marks a point in time and its costs are dropped, so the frames counted later
    // match the intervals between them. Frames at 0, 0.5 and 1.0 s close a one-second period with
    // two frames of 500 ms.
    if (_start < 0.0 || now_sec < _start) {  // the first frame, or a clock that went back
        _start = now_sec;
        _frames = 0;
        _draw_ms = _max_draw_ms = _calls_3d = _shadow = _ui = _tris = _frags = _samples = 0.0;
        _frag_frames = _sample_frames = 0;
        return false;
    }
    ++_frames;
    _draw_ms += s.draw_ms;
    _max_draw_ms = std::max(_max_draw_ms, s.draw_ms);
    _calls_3d += double(std::max(0, s.draw_calls - s.shadow_draw_calls));
    _shadow += double(s.shadow_draw_calls);
    _ui += double(s.ui_draw_calls);
    _tris += double(s.triangles);
    // Counted frames have their own divisor, so a frame without a driver count does not pull the
    // average down.
    if (s.fragments >= 0) {
        _frags += double(s.fragments);
        ++_frag_frames;
    }
    if (s.samples >= 0) {
        _samples += double(s.samples);
        ++_sample_frames;
    }
    const double span = now_sec - _start;
    if (span < _period) return false;
    const double n = double(_frames);
    _avg.frames = _frames;
    _avg.frame_ms = span * 1000.0 / n;
    _avg.draw_ms = _draw_ms / n;
    _avg.max_draw_ms = _max_draw_ms;
    _avg.draw_calls_3d = _calls_3d / n;
    _avg.shadow_draw_calls = _shadow / n;
    _avg.ui_draw_calls = _ui / n;
    _avg.triangles = _tris / n;
    _avg.fragments = _frag_frames > 0 ? _frags / _frag_frames : -1.0;
    _avg.samples = _sample_frames > 0 ? _samples / _sample_frames : -1.0;
    _avg.shadow_map = s.shadow_map;
    _avg.render_scale = s.render_scale;
    _avg.msaa_samples = s.msaa_samples;
    // The closing frame's time also opens the next period, so no interval is lost between periods.
    _start = now_sec;
    _frames = 0;
    _draw_ms = _max_draw_ms = _calls_3d = _shadow = _ui = _tris = _frags = _samples = 0.0;
    _frag_frames = _sample_frames = 0;
    return true;
}

std::string work_count_text(double v) {
    if (v < 0.0) return "n/a";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// Before the first period closes frame_ms is 0, and fps is printed as 0.0 instead of dividing by
// it.
std::string FrameStatsMeter::line() const {
    const FrameAverages& a = _avg;
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "STATS fps=%.1f frame_ms=%.1f draw_ms=%.1f (max %.1f) draws=%.0f (3d=%.0f shadow=%.0f ui=%.0f) "
                  "triangles=%.0f fragments=%s samples=%s shadow_map=%d scale=%.2f msaa=%dx",
                  a.frame_ms > 0.0 ? 1000.0 / a.frame_ms : 0.0, a.frame_ms, a.draw_ms, a.max_draw_ms,
                  a.total_draw_calls(), a.draw_calls_3d, a.shadow_draw_calls, a.ui_draw_calls, a.triangles,
                  work_count_text(a.fragments).c_str(), work_count_text(a.samples).c_str(), a.shadow_map,
                  double(a.render_scale), a.msaa_samples);
    return buf;
}

}  // namespace zul
