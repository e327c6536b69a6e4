// The desktop window display (SDL2): its one piece that other code may call directly, the turning
// of one SDL event into the engine's event. Everything else is reached through Display and
// make_window_display (display.h); no SDL header is included here, so including this names no
// platform type beyond two forward declarations.
#pragma once

#include "engine/core/input_event.h"

union SDL_Event;
struct SDL_Window;

namespace zul {

// Turns one SDL event into the engine's event; false when the engine has no use for it (mouse
// events SDL makes up from touches, window events other than those InputKind names). Mouse
// positions are in window points with that window's size beside them; finger positions, which
// SDL gives as fractions, are scaled to the touched window, else the window with the keyboard
// focus, else `fallback` (the display's own window). The content size of a RESIZE is left to the
// caller, which knows its drawable size.
bool sdl_input_event(const SDL_Event& e, SDL_Window* fallback, InputEvent& out);

}  // namespace zul
