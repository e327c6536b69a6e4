// Tween helpers for controls: position (the visual translation, so containers keep their
// layout), scale about the centre, opacity and colour (modulate). Each adds one track to the
// tween and returns it for chaining; the setters hold weak references, so a control freed
// mid-tween is simply no longer touched.
#pragma once
#include "engine/core/tween.h"
#include "engine/ui/control.h"

namespace zul {

Tween& tween_translation(Tween& t, Control* c, Vec2 from, Vec2 to, double seconds, Ease ease = Ease::LINEAR);
Tween& tween_scale(Tween& t, Control* c, float from, float to, double seconds, Ease ease = Ease::LINEAR);
Tween& tween_opacity(Tween& t, Control* c, float from, float to, double seconds, Ease ease = Ease::LINEAR);
Tween& tween_modulate(Tween& t, Control* c, Color from, Color to, double seconds, Ease ease = Ease::LINEAR);

}  // namespace zul
