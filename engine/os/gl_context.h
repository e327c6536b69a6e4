// Which GL context is live: the display that makes a context registers it here, and the GL
// device (engine/render) reads it to know whether its GPU copies still belong to a live
// context. Bookkeeping only, no GL call: the platform layer and the renderer meet here without
// either one including the other.
#pragma once
#include <cstdint>

namespace zul {

// Marks a GL context as current and live (called by the display once the context is made
// current); returns its id. gl_context_lost() forgets it before the context is deleted.
uint64_t gl_context_created(bool is_gles);
void gl_context_lost();
// The live context's id, 0 when none.
uint64_t gl_context_id();
bool gl_is_gles();

}  // namespace zul
