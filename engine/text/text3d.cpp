#include "engine/text/text3d.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/text/font.h"
#include "engine/text/text_layout.h"

namespace zul {

namespace {

MaterialPtr make_text_material(int priority) {
    MaterialPtr m = make_unshaded_material(Color(1, 1, 1, 1), true);
    m->name = "text3d";
    m->no_depth_test = true;
    m->billboard = true;
    m->render_priority = priority;
    m->cast_shadow = false;
    m->cull_back = false;
    return m;
}

const Image& empty_image() {
    static const Image img;
    return img;
}

// Bilinear sample of a distance image at a point in its pixel space (outside reads as far out).
float sample(const GlyphSdf& g, float x, float y) {
    const float fx = x - 0.5f;
    const float fy = y - 0.5f;
    const int x0 = int(std::floor(fx));
    const int y0 = int(std::floor(fy));
    const float tx = fx - float(x0);
    const float ty = fy - float(y0);
    auto at = [&](int xx, int yy) -> float {
        if (xx < 0 || yy < 0 || xx >= g.width || yy >= g.height) return 0.0f;
        return float(g.pixels[size_t(yy) * g.width + xx]);
    };
    const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

}  // namespace

Text3D::Text3D() : Node3D("Text3D") { _make_quads(); }
Text3D::Text3D(std::string node_name) : Node3D(std::move(node_name)) { _make_quads(); }

void Text3D::_make_quads() {
    _outline_mat = make_text_material(9);
    _text_mat = make_text_material(10);
    _outline_quad = make_child<MeshInstance3D>("outline");
    _outline_quad->cast_shadow = false;
    _outline_quad->material_override = _outline_mat;
    _outline_quad->visible = false;
    _text_quad = make_child<MeshInstance3D>("text");
    _text_quad->cast_shadow = false;
    _text_quad->material_override = _text_mat;
    _text_quad->visible = false;
    _apply_tints();
}

void Text3D::set_text(const std::string& t) {
    if (t == _text) return;
    _text = t;
    _dirty = true;
}

void Text3D::set_font(const std::string& res_path) {
    _font_path = res_path;
    _dirty = true;
}

void Text3D::set_font_size(int px) {
    _font_size = std::max(1, px);
    _dirty = true;
}

void Text3D::set_font_weight(float w) {
    _weight = w;
    _dirty = true;
}

void Text3D::set_outline_size(int px) {
    _outline_size = std::max(0, px);
    _dirty = true;
}

void Text3D::set_pixel_size(float s) {
    _pixel_size = s > 0.0f ? s : 0.0055f;
    _dirty = true;
}

void Text3D::set_modulate(Color c) {
    _modulate = c;
    _apply_tints();
}

void Text3D::set_outline_modulate(Color c) {
    _outline_modulate = c;
    _apply_tints();
}

void Text3D::set_text_alpha(float a) {
    _modulate.a = a;
    _apply_tints();
}

void Text3D::set_outline_alpha(float a) {
    _outline_modulate.a = a;
    _apply_tints();
}

void Text3D::set_render_priority(int text_priority, int outline_priority) {
    _text_mat->render_priority = text_priority;
    _outline_mat->render_priority = outline_priority;
}

void Text3D::_apply_tints() {
    _text_mat->albedo = _modulate;
    _outline_mat->albedo = _outline_modulate;
}

const Image& Text3D::fill_image() const { return _fill_tex ? _fill_tex->image() : empty_image(); }
const Image& Text3D::outline_image() const { return _outline_tex ? _outline_tex->image() : empty_image(); }

bool Text3D::rasterize() {
    if (!_dirty) return _fill_tex != nullptr;
    _dirty = false;
    _text_quad->visible = false;
    _outline_quad->visible = false;
    std::shared_ptr<Font> font = Font::shared(_font_path);
    if (!font || _text.empty()) return false;
    TextParams p;
    p.size = float(_font_size);
    p.weight = _weight;
    p.align = HAlign::CENTER;
    const TextLayout layout = layout_text(*font, _text, p);
    if (layout.glyphs.empty()) return false;

    // The outline can reach only as far as the distance images do.
    const float k = float(_font_size) / float(Font::SDF_EM);  // raster pixels per distance-image pixel
    const float outline = std::min(float(_outline_size), float(Font::SDF_SPREAD) * k - 1.0f);
    const int pad = int(std::ceil(outline)) + 2;
    const int w = int(std::ceil(layout.width)) + 2 * pad;
    const int h = int(std::ceil(layout.height)) + 2 * pad;
    std::vector<float> fill(size_t(w) * h, 0.0f);
    std::vector<float> edge(size_t(w) * h, 0.0f);
    std::unordered_map<uint32_t, GlyphSdf> glyphs;
    for (const PlacedGlyph& pg : layout.glyphs) {
        auto it = glyphs.find(pg.glyph);
        if (it == glyphs.end()) {
            GlyphSdf g;
            font->render_sdf(pg.glyph, _weight, g);
            it = glyphs.emplace(pg.glyph, std::move(g)).first;
        }
        const GlyphSdf& g = it->second;
        if (g.width == 0) continue;
        const float gx = float(pad) + pg.x + float(g.left) * k;
        const float gy = float(pad) + pg.y - float(g.top) * k;
        const int x0 = std::max(0, int(std::floor(gx)));
        const int y0 = std::max(0, int(std::floor(gy)));
        const int x1 = std::min(w, int(std::ceil(gx + float(g.width) * k)));
        const int y1 = std::min(h, int(std::ceil(gy + float(g.height) * k)));
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                const float v = sample(g, (float(x) + 0.5f - gx) / k, (float(y) + 0.5f - gy) / k);
                const float dist = (v - 128.0f) / Font::SDF_STEP * k;  // raster pixels, inside positive
                const size_t i = size_t(y) * w + x;
                fill[i] = std::max(fill[i], std::clamp(dist + 0.5f, 0.0f, 1.0f));
                edge[i] = std::max(edge[i], std::clamp(dist + outline + 0.5f, 0.0f, 1.0f));
            }
        }
    }
    Image fi = make_image(w, h, {255, 255, 255, 0});
    Image oi = make_image(w, h, {255, 255, 255, 0});
    for (size_t i = 0; i < fill.size(); ++i) {
        fi.pixels[i * 4 + 3] = uint8_t(std::lround(fill[i] * 255.0f));
        oi.pixels[i * 4 + 3] = uint8_t(std::lround((outline > 0.0f ? edge[i] : 0.0f) * 255.0f));
    }
    _fill_tex = std::make_shared<Texture>(std::move(fi));
    _outline_tex = std::make_shared<Texture>(std::move(oi));
    for (auto* t : {_fill_tex.get(), _outline_tex.get()}) {
        t->repeat = false;
        t->mipmaps = true;
    }
    _text_mat->albedo_texture = _fill_tex;
    _outline_mat->albedo_texture = _outline_tex;
    _world_size = {float(w) * _pixel_size, float(h) * _pixel_size};
    MeshPtr quad = make_quad_mesh(_world_size);
    _text_quad->mesh = quad;
    _outline_quad->mesh = quad;
    _text_quad->visible = true;
    _outline_quad->visible = outline > 0.0f;
    return true;
}

void Text3D::enter_tree() {
    if (current_renderer() != nullptr) rasterize();
}

void Text3D::process(double) {
    if (_dirty && current_renderer() != nullptr) rasterize();
}

}  // namespace zul
