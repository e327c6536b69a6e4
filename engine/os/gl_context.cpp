#include "engine/os/gl_context.h"

namespace zul {

namespace {

struct ContextState {
    uint64_t live = 0;
    uint64_t next = 1;
    bool gles = false;
};

// The one GL context of the process (there is at most one live context at a time).
ContextState& context_state() {
    static ContextState s;
    return s;
}

}  // namespace

uint64_t gl_context_created(bool is_gles) {
    ContextState& s = context_state();
    s.live = s.next++;
    s.gles = is_gles;
    return s.live;
}

void gl_context_lost() { context_state().live = 0; }
uint64_t gl_context_id() { return context_state().live; }
bool gl_is_gles() { return context_state().gles; }

}  // namespace zul
