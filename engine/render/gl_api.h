// The one place that says where the GL functions come from: libepoxy on the desktop (GL 3.3 core
// or GLES 3.0, chosen at run time), the browser's WebGL2 (GLES 3.0) in the browser build. All GL
// code is written to the GLES 3.0 subset, so only this loader differs between the builds.
#pragma once
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace zul {

// True when the current context is desktop GL (false for GLES and WebGL2).
inline bool gl_is_desktop() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}

}  // namespace zul
