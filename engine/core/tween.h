// Property animation bound to a node, on setter functions rather than property names.
// A tween is a sequence of steps; each step runs one or more tracks side by side (parallel()).
// Tracks interpolate a value with an easing curve and hand it to a setter every frame.
// A tween pauses with its owner node, ends when its owner is freed, and emits `finished`.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace zul {

enum class Ease { LINEAR, QUAD_OUT, CUBIC_OUT, CUBIC_IN, SINE_IN_OUT, BACK_OUT };

// The eased fraction for t in [0, 1].
double ease_value(Ease ease, double t);

class Tween {
public:
    explicit Tween(const Node* owner) : _owner(owner) {}

    // Animates from -> to over seconds, calling set(value) every frame and once at the end.
    template <class T>
    Tween& prop(std::function<void(const T&)> set, T from, T to, double seconds, Ease ease = Ease::LINEAR) {
        auto apply = [set = std::move(set), from, to](double f) { set(from + (to - from) * f); };
        return _add_track(seconds, ease, std::move(apply));
    }
    // Calls fn(fraction) every frame with the eased fraction (for custom interpolation).
    Tween& method(std::function<void(double)> fn, double seconds, Ease ease = Ease::LINEAR) {
        return _add_track(seconds, ease, std::move(fn));
    }
    // A pause of its own step.
    Tween& delay(double seconds);
    // Calls fn once when the sequence reaches this point.
    Tween& callback(std::function<void()> fn);
    // The next track joins the step of the previous one instead of following it.
    Tween& parallel() {
        _join_next = true;
        return *this;
    }
    // Repeats the whole sequence; 0 repeats until the owner is freed or kill() is called.
    Tween& set_loops(int loops) {
        _loops = loops;
        return *this;
    }
    int loops() const { return _loops; }
    void kill() { _killed = true; }
    bool is_running() const { return !_killed && !_done; }
    double total_duration() const;

    Signal<> finished;

    // Advances by dt; returns false once the tween has ended (finished, killed, owner gone).
    bool step(double dt);
    const Node* owner() const { return _owner.get(); }

private:
    struct Track {
        double seconds = 0.0;
        Ease ease = Ease::LINEAR;
        std::function<void(double)> apply;
        std::function<void()> call;  // a callback track has no duration
        bool fired = false;
    };
    struct Step {
        std::vector<Track> tracks;
        double length() const;
    };
    Tween& _add_track(double seconds, Ease ease, std::function<void(double)> apply);
    // Appends a track to the last step (after parallel()) or as a step of its own.
    Tween& _push(Track tr, bool may_join);

    WeakRef<Node> _owner;
    std::vector<Step> _steps;
    size_t _step_i = 0;
    double _step_t = 0.0;
    int _loops = 1;
    int _loop_i = 0;
    bool _join_next = false;
    bool _killed = false;
    bool _done = false;
};

}  // namespace zul
