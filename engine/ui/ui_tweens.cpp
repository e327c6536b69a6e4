/*
 * Builds callbacks that move a control's visual properties between two values. The start and end
 * values are copied into each callback, so they may go out of scope in the caller, while the
 * control is looked up again at every step.
 */
#include "engine/ui/ui_tweens.h"

namespace zul {

Tween& tween_translation(Tween& t, Control* c, Vec2 from, Vec2 to, double seconds, Ease ease) {
    WeakRef<Control> ref(c);
    return t.method([ref, from, to](double f) {
        // f = 0 gives from and f = 1 gives to: between x 10 and x 30, f = 0.25 gives 15.
        if (Control* x = ref.get()) x->set_translation(from + (to - from) * float(f));
    }, seconds, ease);
}

Tween& tween_scale(Tween& t, Control* c, float from, float to, double seconds, Ease ease) {
    WeakRef<Control> ref(c);
    return t.method([ref, from, to](double f) {
        const float s = from + (to - from) * float(f);
        if (Control* x = ref.get()) x->set_scale({s, s});
    }, seconds, ease);
}

Tween& tween_opacity(Tween& t, Control* c, float from, float to, double seconds, Ease ease) {
    WeakRef<Control> ref(c);
    return t.method([ref, from, to](double f) {
        if (Control* x = ref.get()) x->set_opacity(from + (to - from) * float(f));
    }, seconds, ease);
}

Tween& tween_modulate(Tween& t, Control* c, Color from, Color to, double seconds, Ease ease) {
    WeakRef<Control> ref(c);
    return t.method([ref, from, to](double f) {
        if (Control* x = ref.get()) x->set_modulate(from.lerp(to, float(f)));
    }, seconds, ease);
}

}  // namespace zul
