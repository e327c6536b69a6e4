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

// True when the context makes a texture's storage for all its levels in one call
// (glTexStorage2D): GLES 3.0 and WebGL2 always, desktop GL from 4.2 or with ARB_texture_storage.
inline bool gl_has_tex_storage() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return !epoxy_is_desktop_gl() || epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
#endif
}

}  // namespace zul
