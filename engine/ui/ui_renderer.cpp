#include "engine/ui/ui_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>

#include "engine/os/os.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_device.h"

#include "engine/text/glyph_atlas.h"
#include "engine/ui/ui_canvas.h"

namespace zul {

namespace {

const char* VS_BODY = R"(
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec4 a_color2;
layout(location = 4) in vec2 a_local;
layout(location = 5) in vec2 a_half;
layout(location = 6) in vec4 a_radius;
layout(location = 7) in vec4 a_params;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
out vec4 v_color2;
out vec2 v_local;
out vec2 v_half;
out vec4 v_radius;
out vec4 v_params;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    v_color2 = a_color2;
    v_local = a_local;
    v_half = a_half;
    v_radius = a_radius;
    v_params = a_params;
    vec2 ndc = vec2(a_pos.x / u_screen.x * 2.0 - 1.0, 1.0 - a_pos.y / u_screen.y * 2.0);
    gl_Position = vec4(ndc, 0.0, 1.0);
}
)";

const char* FS_BODY = R"(
in vec2 v_uv;
in vec4 v_color;
in vec4 v_color2;
in vec2 v_local;
in vec2 v_half;
in vec4 v_radius;
in vec4 v_params;
uniform sampler2D u_tex;  // the glyph atlas (unit 0)
uniform sampler2D u_img;  // the image atlas, or an image too large for it (unit 1)
out vec4 frag;
// Signed distance to a box with a radius per corner (tl, tr, br, bl); y grows downward.
float sd_round_box(vec2 p, vec2 b, vec4 r) {
    float rad = (p.x > 0.0) ? ((p.y > 0.0) ? r.z : r.y) : ((p.y > 0.0) ? r.w : r.x);
    vec2 q = abs(p) - b + rad;
    return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - rad;
}
void main() {
    int mode = int(v_params.x + 0.5);
    if (mode == 0) {
        float d = sd_round_box(v_local, v_half, v_radius);
        float aa = clamp(0.5 - d, 0.0, 1.0);
        vec4 c = v_color;
        float bw = v_params.y;
        if (bw > 0.0) {
            float inner = clamp(0.5 - (d + bw), 0.0, 1.0);
            c = mix(v_color2, v_color, inner);
        }
        float a = c.a * aa;
        frag = vec4(c.rgb * a, a);
    } else if (mode == 1) {
        float v = texture(u_tex, v_uv).r;
        float dist = (v * 255.0 - 128.0) / SDF_STEP * v_params.w;
        float fa = clamp(dist + 0.5, 0.0, 1.0) * v_color.a;
        float ow = v_params.y;
        float oa = ow > 0.0 ? clamp(dist + ow + 0.5, 0.0, 1.0) * v_color2.a : 0.0;
        vec3 rgb = v_color.rgb * fa + v_color2.rgb * oa * (1.0 - fa);
        frag = vec4(rgb, fa + oa * (1.0 - fa));
    } else if (mode == 2) {
        vec4 t = texture(u_img, v_uv) * v_color;
        frag = vec4(t.rgb * t.a, t.a);
    } else if (mode == 3) {
        frag = vec4(v_color.rgb * v_color.a, v_color.a);
    } else {
        float d = sd_round_box(v_local, v_half, v_radius);
        float s = max(v_params.z, 1.0);
        float a = v_color.a * (1.0 - smoothstep(-s * 0.5, s, d));
        frag = vec4(v_color.rgb * a, a);
    }
}
)";

void set4(float* dst, const Color& c) {
    dst[0] = c.r;
    dst[1] = c.g;
    dst[2] = c.b;
    dst[3] = c.a;
}

struct QuadStyle {
    Color color;
    Color color2;
    float mode = 0.0f;
    float border = 0.0f;
    float soft = 0.0f;
    float dist_scale = 1.0f;
    float radius[4] = {0, 0, 0, 0};
};

// Two triangles covering [x0,x1] x [y0,y1]; box modes measure from the centre of the box
// (bx, by, bw, bh), which may differ from the quad (shadows reach past their box).
void push_quad(std::vector<UiRenderer::Vertex>& out, float x0, float y0, float x1, float y1, float u0, float v0,
               float u1, float v1, const QuadStyle& s, float bx, float by, float bw, float bh) {
    const float cx = bx + bw * 0.5f;
    const float cy = by + bh * 0.5f;
    auto vert = [&](float x, float y, float u, float v) {
        UiRenderer::Vertex vt{};
        vt.pos[0] = x;
        vt.pos[1] = y;
        vt.uv[0] = u;
        vt.uv[1] = v;
        set4(vt.color, s.color);
        set4(vt.color2, s.color2);
        vt.local[0] = x - cx;
        vt.local[1] = y - cy;
        vt.half[0] = bw * 0.5f;
        vt.half[1] = bh * 0.5f;
        for (int i = 0; i < 4; ++i) vt.radius[i] = s.radius[i];
        vt.params[0] = s.mode;
        vt.params[1] = s.border;
        vt.params[2] = s.soft;
        vt.params[3] = s.dist_scale;
        return vt;
    };
    const UiRenderer::Vertex a = vert(x0, y0, u0, v0);
    const UiRenderer::Vertex b = vert(x1, y0, u1, v0);
    const UiRenderer::Vertex c = vert(x1, y1, u1, v1);
    const UiRenderer::Vertex d = vert(x0, y1, u0, v1);
    out.insert(out.end(), {a, b, c, a, c, d});
}

}  // namespace

UiRenderer::UiRenderer() = default;

UiRenderer::~UiRenderer() {
    // GL objects belong to the context; when it is already gone there is nothing to free.
    if (!_ready) return;
    for (auto& [k, img] : _images) glDeleteTextures(1, &img.tex);
    glDeleteTextures(1, &_atlas_tex);
    glDeleteTextures(1, &_image_atlas);
    glDeleteBuffers(1, &_vbo);
    glDeleteVertexArrays(1, &_vao);
    glDeleteProgram(_program);
}

bool UiRenderer::_init() {
    if (_ready) return true;
    if (_failed) return false;
    _failed = true;
    // The render layer builds the program (version and precision lines for the context, the
    // compile and link, the driver's log); a failure is said once and the interface stays undrawn.
    const std::string step = "#define SDF_STEP " + std::to_string(Font::SDF_STEP) + "\n";
    _error.clear();
    _program = gl_make_program(VS_BODY, step + FS_BODY, &_error);
    if (_program == 0) {
        if (_error.empty()) _error = "no GL context";
        print_error("interface renderer: shader build failed: " + _error);
        return false;
    }
    _loc_screen = glGetUniformLocation(_program, "u_screen");
    _loc_tex = glGetUniformLocation(_program, "u_tex");
    _loc_img = glGetUniformLocation(_program, "u_img");

    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vbo);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    const GLsizei stride = sizeof(Vertex);
    auto attr = [&](GLuint loc, GLint n, size_t off) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(off));
    };
    attr(0, 2, offsetof(Vertex, pos));
    attr(1, 2, offsetof(Vertex, uv));
    attr(2, 4, offsetof(Vertex, color));
    attr(3, 4, offsetof(Vertex, color2));
    attr(4, 2, offsetof(Vertex, local));
    attr(5, 2, offsetof(Vertex, half));
    attr(6, 4, offsetof(Vertex, radius));
    attr(7, 4, offsetof(Vertex, params));
    glBindVertexArray(0);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glGenTextures(1, &_atlas_tex);
    glBindTexture(GL_TEXTURE_2D, _atlas_tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::SIZE, GlyphAtlas::SIZE, 0, GL_RED, GL_UNSIGNED_BYTE,
                 GlyphAtlas::shared().pixels());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    GlyphAtlas::shared().mark_clean();
    _atlas_generation = GlyphAtlas::shared().generation();

    // The image atlas: room for every mip level, written only where an image is placed (the
    // place whole, with its smaller levels, as the image is first drawn). Nothing samples
    // outside a place, so the rest is never read and is not filled: uploading zeros to the
    // three levels (21 MB) was the largest part of setting up the interface. Storage for all
    // levels in one call is quicker still (the software driver: 14 ms instead of 26 ms).
    glGenTextures(1, &_image_atlas);
    glBindTexture(GL_TEXTURE_2D, _image_atlas);
    if (gl_has_tex_storage()) {
        glTexStorage2D(GL_TEXTURE_2D, IMAGE_ATLAS_LEVELS + 1, GL_RGBA8, IMAGE_ATLAS_SIZE, IMAGE_ATLAS_SIZE);
    } else {
        for (int l = 0; l <= IMAGE_ATLAS_LEVELS; ++l)
            glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, IMAGE_ATLAS_SIZE >> l, IMAGE_ATLAS_SIZE >> l, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, IMAGE_ATLAS_LEVELS);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    _ready = true;
    _failed = false;
    return true;
}

uint32_t UiRenderer::_image_texture(const std::shared_ptr<const Image>& img) {
    auto it = _images.find(img.get());
    if (it != _images.end() && !it->second.image.expired() && it->second.image.lock() == img) return it->second.tex;
    if (it != _images.end()) {
        glDeleteTextures(1, &it->second.tex);
        _images.erase(it);
    }
    GLuint tex = 0;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE1);  // unit 0 keeps the glyph atlas of this frame
    glBindTexture(GL_TEXTURE_2D, tex);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img->width, img->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img->pixels.data());
    // The smaller levels are made here, not by the driver (whose first mipmap generation builds
    // a shader: a large part of the first frame in the software driver).
    Image level;
    const Image* src = img.get();
    for (int l = 1; src->width > 1 || src->height > 1; ++l) {
        level = half_size(*src);
        glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     level.pixels.data());
        src = &level;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glActiveTexture(GL_TEXTURE0);
    _images[img.get()] = {img, tex};
    return tex;
}

const UiRenderer::AtlasSlot* UiRenderer::_atlas_slot(const std::shared_ptr<const Image>& img) {
    auto it = _slots.find(img.get());
    if (it != _slots.end()) {
        if (it->second.image.lock() == img) return &it->second;
        _slots.erase(it);  // another image now lives at that address
    }
    if (img->width > IMAGE_ATLAS_MAX || img->height > IMAGE_ATLAS_MAX) return nullptr;
    // Each place starts and ends on a multiple of 2^levels texels, so that every smaller mip
    // level of a place is made from that place alone; the extra texels on the right and at the
    // bottom repeat the edge like the padding.
    constexpr int ALIGN = 1 << IMAGE_ATLAS_LEVELS;
    const int pw = (img->width + 2 * IMAGE_PAD + ALIGN - 1) / ALIGN * ALIGN;
    const int ph = (img->height + 2 * IMAGE_PAD + ALIGN - 1) / ALIGN * ALIGN;
    auto fits = [&] {
        if (_shelf_x + pw > IMAGE_ATLAS_SIZE) {  // the next shelf
            _shelf_y += _shelf_h;
            _shelf_x = 0;
            _shelf_h = 0;
        }
        return _shelf_y + ph <= IMAGE_ATLAS_SIZE;
    };
    if (!fits()) {
        // Full: start the atlas again; the images still shown are copied back as they are drawn.
        // What this frame queued so far is drawn first, from the places it knew.
        _flush();
        _slots.clear();
        _shelf_x = _shelf_y = _shelf_h = 0;
        if (!fits()) return nullptr;
    }
    // The image with its edge pixels repeated into the padding, so that filtering and the
    // smaller mip levels never mix in a neighbour.
    Image padded = make_image(pw, ph);
    for (int y = 0; y < ph; ++y) {
        const int sy = std::clamp(y - IMAGE_PAD, 0, img->height - 1);
        for (int x = 0; x < pw; ++x) {
            const int sx = std::clamp(x - IMAGE_PAD, 0, img->width - 1);
            std::memcpy(&padded.pixels[(size_t(y) * size_t(pw) + size_t(x)) * 4],
                        &img->pixels[(size_t(sy) * size_t(img->width) + size_t(sx)) * 4], 4);
        }
    }
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _image_atlas);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, _shelf_x, _shelf_y, pw, ph, GL_RGBA, GL_UNSIGNED_BYTE, padded.pixels.data());
    for (int l = 1; l <= IMAGE_ATLAS_LEVELS; ++l) {
        padded = half_size(padded);
        glTexSubImage2D(GL_TEXTURE_2D, l, _shelf_x >> l, _shelf_y >> l, padded.width, padded.height, GL_RGBA,
                        GL_UNSIGNED_BYTE, padded.pixels.data());
    }
    glActiveTexture(GL_TEXTURE0);
    AtlasSlot slot;
    slot.image = img;
    slot.x = _shelf_x + IMAGE_PAD;
    slot.y = _shelf_y + IMAGE_PAD;
    slot.w = img->width;
    slot.h = img->height;
    _shelf_x += pw;
    _shelf_h = std::max(_shelf_h, ph);
    return &(_slots[img.get()] = slot);
}

void UiRenderer::_flush() {
    if (_verts.empty()) return;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _batch_img);
    glActiveTexture(GL_TEXTURE0);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(_verts.size() * sizeof(Vertex)), _verts.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(_verts.size()));
    ++_draw_calls;
    _verts.clear();
    _batch_has_image = false;
}

// A frame of the interface: the glyphs it needs into the atlas, the 2D state, every command
// into batches, then the images nobody holds any more let go and the previous state back.
bool UiRenderer::render(const DrawList& list, int fb_w, int fb_h, float k) {
    _draw_calls = 0;
    if (fb_w <= 0 || fb_h <= 0 || !_init()) return false;
    _upload_glyphs(list);
    const SavedState saved = _begin_2d(fb_w, fb_h);
    for (const DrawCmd& c : list.cmds) {
        const Rect2 px{c.rect.x * k, c.rect.y * k, c.rect.w * k, c.rect.h * k};
        switch (c.kind) {
            case DrawKind::CLIP_PUSH:
            case DrawKind::CLIP_POP: _set_clip(c, px, fb_h); break;
            case DrawKind::BOX: _add_box(c, px, k); break;
            case DrawKind::GRADIENT: _add_gradient(c, px); break;
            case DrawKind::IMAGE: _add_image(c, px); break;
            case DrawKind::TEXT: _add_text(c, px, k); break;
        }
    }
    _flush();
    _release_unused_images();
    _end_2d(saved);
    return true;
}

// Glyph images are made on first use; that happens before drawing so that one upload of the
// atlas's changed rows covers every glyph of the frame.
void UiRenderer::_upload_glyphs(const DrawList& list) {
    GlyphAtlas& atlas = GlyphAtlas::shared();
    for (const DrawCmd& c : list.cmds) {
        if (c.kind != DrawKind::TEXT || !c.text || !c.font) continue;
        for (const PlacedGlyph& g : c.text->glyphs) atlas.get(*c.font, g.glyph, c.text->weight);
    }
    glActiveTexture(GL_TEXTURE0);
    if (atlas.dirty_bottom() > atlas.dirty_top() || atlas.generation() != _atlas_generation) {
        const int top = atlas.generation() != _atlas_generation ? 0 : atlas.dirty_top();
        const int bottom = atlas.generation() != _atlas_generation ? GlyphAtlas::SIZE : atlas.dirty_bottom();
        glBindTexture(GL_TEXTURE_2D, _atlas_tex);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, GlyphAtlas::SIZE, bottom - top, GL_RED, GL_UNSIGNED_BYTE,
                        atlas.pixels() + size_t(top) * GlyphAtlas::SIZE);
        atlas.mark_clean();
        _atlas_generation = atlas.generation();
    }
}

// State for 2D drawing over the frame; returns what was enabled before so it can be put back.
UiRenderer::SavedState UiRenderer::_begin_2d(int fb_w, int fb_h) {
    SavedState saved;
    saved.depth = glIsEnabled(GL_DEPTH_TEST);
    saved.cull = glIsEnabled(GL_CULL_FACE);
    saved.blend = glIsEnabled(GL_BLEND);
    saved.scissor = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, fb_w, fb_h);
    glUseProgram(_program);
    glUniform2f(_loc_screen, float(fb_w), float(fb_h));
    glUniform1i(_loc_tex, 0);
    glUniform1i(_loc_img, 1);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vbo);
    // Boxes and gradients sample nothing and text always samples the glyph atlas on unit 0, so
    // only an image that is in neither the image atlas nor the batch's own image texture ends
    // a batch; so do clip changes.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _atlas_tex);
    _batch_img = _image_atlas;
    _batch_has_image = false;
    _verts.clear();
    return saved;
}

void UiRenderer::_end_2d(const SavedState& saved) {
    glBindVertexArray(0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    if (saved.depth) glEnable(GL_DEPTH_TEST);
    if (saved.cull) glEnable(GL_CULL_FACE);
    if (!saved.blend) glDisable(GL_BLEND);
    if (saved.scissor)
        glEnable(GL_SCISSOR_TEST);
    else
        glDisable(GL_SCISSOR_TEST);
}

// The batch so far is drawn, then the scissor follows the clip (an endless rectangle: none).
void UiRenderer::_set_clip(const DrawCmd& c, const Rect2& px, int fb_h) {
    _flush();
    if (c.rect.w > 1e8f) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    const int sx = int(std::floor(px.x));
    const int sy = int(std::floor(px.y));
    const int sw = std::max(0, int(std::ceil(px.x + px.w)) - sx);
    const int sh = std::max(0, int(std::ceil(px.y + px.h)) - sy);
    glScissor(sx, fb_h - (sy + sh), sw, sh);
}

// A rounded box with its border, and its soft shadow under it when it has one.
void UiRenderer::_add_box(const DrawCmd& c, const Rect2& px, float k) {
    const float x = px.x, y = px.y, w = px.w, h = px.h;
    const StyleBox& s = c.style;
    const float sk = k * c.scale;
    QuadStyle q;
    const float max_r = std::min(w, h) * 0.5f;
    for (int i = 0; i < 4; ++i) q.radius[i] = std::clamp(s.radius[i] * sk, 0.0f, max_r);
    if (s.shadow_size > 0.0f && s.shadow_color.a > 0.0f) {
        QuadStyle sh = q;
        sh.mode = 4.0f;
        sh.color = s.shadow_color;
        sh.soft = s.shadow_size * sk;
        const float ox = x + s.shadow_offset.x * sk;
        const float oy = y + s.shadow_offset.y * sk;
        const float grow = sh.soft * 1.5f;
        push_quad(_verts, ox - grow, oy - grow, ox + w + grow, oy + h + grow, 0, 0, 1, 1, sh, ox, oy, w, h);
    }
    q.mode = 0.0f;
    q.color = s.draw_center ? s.bg : Color(s.border_color.r, s.border_color.g, s.border_color.b, 0.0f);
    q.color2 = s.border_color;
    q.border = s.border_width > 0.0f && s.border_color.a > 0.0f ? std::max(1.0f, s.border_width * sk) : 0.0f;
    push_quad(_verts, x - 1, y - 1, x + w + 1, y + h + 1, 0, 0, 1, 1, q, x, y, w, h);
}

// A vertical gradient: the vertex colours interpolate from the top colour to the bottom one.
void UiRenderer::_add_gradient(const DrawCmd& c, const Rect2& px) {
    QuadStyle top;
    top.mode = 3.0f;
    top.color = c.color;
    std::vector<Vertex> tmp;
    push_quad(tmp, px.x, px.y, px.x + px.w, px.y + px.h, 0, 0, 1, 1, top, px.x, px.y, px.w, px.h);
    for (int i : {2, 4, 5}) set4(tmp[size_t(i)].color, c.color2);
    _verts.insert(_verts.end(), tmp.begin(), tmp.end());
}

// An image from its place in the image atlas, or from a texture of its own when too large.
void UiRenderer::_add_image(const DrawCmd& c, const Rect2& px) {
    if (!c.image || c.image->empty()) return;
    float u0 = c.uv.x, v0 = c.uv.y, u1 = c.uv.x + c.uv.w, v1 = c.uv.y + c.uv.h;
    if (const AtlasSlot* slot = _atlas_slot(c.image)) {
        _use_image(_image_atlas);
        const float inv = 1.0f / float(IMAGE_ATLAS_SIZE);
        u0 = (float(slot->x) + u0 * float(slot->w)) * inv;
        u1 = (float(slot->x) + u1 * float(slot->w)) * inv;
        v0 = (float(slot->y) + v0 * float(slot->h)) * inv;
        v1 = (float(slot->y) + v1 * float(slot->h)) * inv;
    } else {
        _use_image(_image_texture(c.image));
    }
    _batch_has_image = true;
    QuadStyle q;
    q.mode = 2.0f;
    q.color = c.color;
    push_quad(_verts, px.x, px.y, px.x + px.w, px.y + px.h, u0, v0, u1, v1, q, px.x, px.y, px.w, px.h);
}

// One quad per glyph that has an image, sampling the distance-field atlas (fill and outline).
void UiRenderer::_add_text(const DrawCmd& c, const Rect2& px, float k) {
    if (!c.text || !c.font) return;
    GlyphAtlas& atlas = GlyphAtlas::shared();
    const float size_px = c.text->size * c.scale * k;  // font size in pixels
    const float unit = size_px / float(Font::SDF_EM);   // screen pixels per atlas pixel
    const float to_px = c.scale * k;                    // layout units to pixels
    QuadStyle q;
    q.mode = 1.0f;
    q.color = c.color;
    q.color2 = c.color2;
    q.border = c.outline * to_px;
    q.dist_scale = unit;
    const float inv = 1.0f / float(GlyphAtlas::SIZE);
    for (const PlacedGlyph& g : c.text->glyphs) {
        const AtlasGlyph& a = atlas.get(*c.font, g.glyph, c.text->weight);
        if (!a.has_image) continue;
        const float gx = px.x + g.x * to_px + float(a.left) * unit;
        const float gy = px.y + g.y * to_px - float(a.top) * unit;
        push_quad(_verts, gx, gy, gx + float(a.width) * unit, gy + float(a.height) * unit, float(a.x) * inv,
                  float(a.y) * inv, float(a.x + a.width) * inv, float(a.y + a.height) * inv, q, gx, gy, 0, 0);
    }
}

// The batch goes on with the given image texture; a different one ends the batch when it
// already holds an image.
void UiRenderer::_use_image(uint32_t tex) {
    if (tex == _batch_img) return;
    if (_batch_has_image) _flush();
    _batch_img = tex;
}

// Images that nobody holds any more give their textures back; their atlas places stay used
// until the atlas starts again.
void UiRenderer::_release_unused_images() {
    for (auto it = _slots.begin(); it != _slots.end();) it = it->second.image.expired() ? _slots.erase(it) : std::next(it);
    for (auto it = _images.begin(); it != _images.end();) {
        if (it->second.image.expired()) {
            glDeleteTextures(1, &it->second.tex);
            it = _images.erase(it);
        } else {
            ++it;
        }
    }
}

bool render_canvas(UiRenderer& renderer, UiCanvas& canvas, int w, int h) {
    const DrawList& list = canvas.frame_draw_list(w, h);
    return renderer.render(list, w, h, canvas.pixels_per_unit());
}

}  // namespace zul
