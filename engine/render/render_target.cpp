/*
 * Builds, binds, resolves, reads back and frees an off-screen framebuffer whose GL handles live in
 * a RenderTarget. A caller first needs target_ensure to return true, then binds the target, draws,
 * and resolves before it samples the texture or reads pixels. The stored context id ties the
 * handles to the GL context that made them, and release and read-back check it before they touch
 * GL.
 */
#include "engine/render/render_target.h"

#include "engine/render/gl_api.h"

#include "engine/render/gl_device.h"

namespace zul {

void target_release(RenderTarget& t) {
    // Handle numbers mean something only in the context that made them; deleting them in another
    // could destroy unrelated objects with the same numbers.
    if (t.context != 0 && t.context == gl_context_id()) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.color_tex) glDeleteTextures(1, &t.color_tex);
        if (t.depth_rb) glDeleteRenderbuffers(1, &t.depth_rb);
        if (t.msaa_fbo) glDeleteFramebuffers(1, &t.msaa_fbo);
        if (t.msaa_color_rb) glDeleteRenderbuffers(1, &t.msaa_color_rb);
        if (t.msaa_depth_rb) glDeleteRenderbuffers(1, &t.msaa_depth_rb);
    }
    // Zeroed even when nothing was deleted, so a second release does nothing.
    t = RenderTarget{};
}

bool target_ensure(RenderTarget& t, int w, int h, bool msaa) {
    uint64_t ctx = gl_context_id();
    if (ctx == 0 || w <= 0 || h <= 0) return false;
    // An unchanged target returns here without touching any GL binding, so this is cheap to call
    // every frame.
    if (t.context == ctx && t.fbo && t.w == w && t.h == h && t.msaa == msaa) return true;
    if (t.context != ctx) t = RenderTarget{};  // handles of a dead context are forgotten
    target_release(t);
    // Set before any object is made, because target_release deletes only when the context matches,
    // and the failure path below relies on that.
    t.context = ctx;
    t.w = w;
    t.h = h;
    t.msaa = msaa;
    glGenTextures(1, &t.color_tex);
    glBindTexture(GL_TEXTURE_2D, t.color_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenRenderbuffers(1, &t.depth_rb);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth_rb);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    glGenFramebuffers(1, &t.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color_tex, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth_rb);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The multisampled pair has the same size and formats as the single-sample one, which the
    // resolve blit relies on.
    if (ok && msaa) {
        glGenRenderbuffers(1, &t.msaa_color_rb);
        glBindRenderbuffer(GL_RENDERBUFFER, t.msaa_color_rb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &t.msaa_depth_rb);
        glBindRenderbuffer(GL_RENDERBUFFER, t.msaa_depth_rb);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH24_STENCIL8, w, h);
        glGenFramebuffers(1, &t.msaa_fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.msaa_fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msaa_color_rb);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.msaa_depth_rb);
        ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // Success also ends with framebuffer 0 bound, so callers must still call target_bind_draw.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Frees whatever was made so far and zeroes the target, so the next call tries again from
    // nothing.
    if (!ok) target_release(t);
    return ok;
}

void target_bind_draw(const RenderTarget& t) {
    glBindFramebuffer(GL_FRAMEBUFFER, t.msaa ? t.msaa_fbo : t.fbo);
    glViewport(0, 0, t.w, t.h);
}

void target_resolve(const RenderTarget& t) {
    if (!t.msaa || !t.msaa_fbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.msaa_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.fbo);
    // Only colour is resolved; the depth in t.fbo is not updated.
    glBlitFramebuffer(0, 0, t.w, t.h, 0, 0, t.w, t.h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
}

Image target_read(const RenderTarget& t) {
    if (t.context == 0 || t.context != gl_context_id() || !t.fbo) return {};
    Image img = make_image(t.w, t.h);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, t.w, t.h, GL_RGBA, GL_UNSIGNED_BYTE, img.pixels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    flip_rows(img);  // GL's first row is the bottom one
    return img;
}

}  // namespace zul
