/*
 * Builds a tween's sequence of steps and plays it against elapsed time. The builder calls wrap
 * their work in a track and pass it to _push(), which opens a new step or joins the last one.
 * After that, step() must be called with each frame's time; it eases the tracks of the current
 * step and moves on when the longest has run out.
 */
#include "engine/core/tween.h"

#include <algorithm>
#include <cmath>

namespace zul {

double ease_value(Ease ease, double t) {
    t = std::clamp(t, 0.0, 1.0);
    switch (ease) {
        case Ease::LINEAR: return t;
        case Ease::QUAD_OUT: return 1.0 - (1.0 - t) * (1.0 - t);
        case Ease::CUBIC_OUT: return 1.0 - std::pow(1.0 - t, 3.0);
        case Ease::CUBIC_IN: return t * t * t;
        case Ease::SINE_IN_OUT: return 0.5 - 0.5 * std::cos(t * M_PI);
        case Ease::BACK_OUT: {
            // Overshoots a little past the target before settling (the classic 1.70158 curve).
            const double c1 = 1.70158, c3 = c1 + 1.0;
            // u runs from -1 to 0, so the curve starts at 0 and ends at 1; at t = 0.5 it is
            // already about 1.088.
            double u = t - 1.0;
            return 1.0 + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

double Tween::Step::length() const {
    double len = 0.0;
    for (auto& tr : tracks) len = std::max(len, tr.seconds);
    return len;
}

Tween& Tween::_push(Track tr, bool may_join) {
    if (may_join && _join_next && !_steps.empty())
        _steps.back().tracks.push_back(std::move(tr));
    else
        _steps.push_back(Step{{std::move(tr)}});
    // Cleared even when the track did not join, so parallel() before a delay is used up.
    _join_next = false;
    return *this;
}

Tween& Tween::_add_track(double seconds, Ease ease, std::function<void(double)> apply) {
    Track tr;
    tr.seconds = std::max(0.0, seconds);
    tr.ease = ease;
    tr.apply = std::move(apply);
    return _push(std::move(tr), true);
}

Tween& Tween::delay(double seconds) {
    Track tr;
    tr.seconds = std::max(0.0, seconds);
    return _push(std::move(tr), false);  // a delay always has a step of its own
}

Tween& Tween::callback(std::function<void()> fn) {
    Track tr;
    tr.call = std::move(fn);
    return _push(std::move(tr), true);
}

// The length of one pass; loops are not counted.
double Tween::total_duration() const {
    double len = 0.0;
    for (auto& s : _steps) len += s.length();
    return len;
}

bool Tween::step(double dt) {
    if (_killed || _done) return false;
    if (!_owner) {
        _killed = true;
        return false;
    }
    double budget = dt;
    // Several short steps may finish within one frame; carry the leftover time forward.
    for (int guard = 0; guard < 10000; ++guard) {
        if (_step_i >= _steps.size()) {
            ++_loop_i;
            if (_loops == 0 || _loop_i < _loops) {
                if (_steps.empty() || total_duration() <= 0.0) {
                    // A loop of zero length would spin forever: finish instead.
                    break;
                }
                _step_i = 0;
                _step_t = 0.0;
                // Without this reset, callbacks would stay silent from the second pass on.
                for (auto& s : _steps)
                    for (auto& tr : s.tracks) tr.fired = false;
                continue;
            }
            break;
        }
        Step& st = _steps[_step_i];
        double len = st.length();
        _step_t += budget;
        for (auto& tr : st.tracks) {
            if (tr.call) {
                if (!tr.fired) {
                    tr.fired = true;
                    tr.call();
                    // The callback may have killed the tween or freed its owner, so no further
                    // track may run.
                    if (_killed || !_owner) return false;
                }
                continue;
            }
            // A delay's track has no setter; it only lengthens its step.
            if (!tr.apply) continue;
            double f = tr.seconds <= 0.0 ? 1.0 : std::min(1.0, _step_t / tr.seconds);
            tr.apply(ease_value(tr.ease, f));
        }
        if (_step_t + 1e-12 < len) return true;
        // With steps of 0.1 s and 0.2 s, a dt of 0.15 ends the first and starts the second at 0.05
        // s, a fraction of 0.25.
        budget = _step_t - len;
        _step_i++;
        _step_t = 0.0;
    }
    // Set before the emit, so handlers already see is_running() as false.
    _done = true;
    finished.emit();
    return false;
}

}  // namespace zul
