/*
 * Turns a string into two alpha masks and shows them on two child quads of one size. Setters that
 * change the shape mark the text dirty, while colours, alphas and priorities go straight to the
 * materials. Once a renderer exists, enter_tree() and process() call rasterize(), which lays the
 * text out, samples its glyphs from the shared atlas into coverage buffers and builds the textures
 * and the mesh from them. Mask pixels are font pixels times raster_scale(), a factor the scene
 * size divides out again.
 */
#include "engine/text/text3d.h"

#include <algorithm>
#include <cmath>

#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/text/font.h"
#include "engine/text/glyph_atlas.h"
#include "engine/text/text_layout.h"

namespace zul {

namespace {

// With the depth test off, the render priority is what puts the text over its outline, hence the 9
// and 10 in _make_quads().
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

}  // namespace

Text3D::Text3D() : Node3D("Text3D") { _make_quads(); }
Text3D::Text3D(std::string node_name) : Node3D(std::move(node_name)) { _make_quads(); }

// Both materials must exist before _apply_tints() writes to them. The quads stay hidden until
// rasterize() has a mesh and textures for them.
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
    // Setting the same text every frame costs no new raster.
    if (t == _text) return;
    _text = t;
    _dirty = true;
}

void Text3D::set_font(const std::string& res_path) {
    _font_path = res_path;
    _dirty = true;
}

void Text3D::set_font_size(int px) {
    // At least 1, because raster_scale() divides by the size.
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
    // Zero, negative and NaN values fall back to the default scale.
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

// Size 40 gives 1, size 160 gives 0.5.
float Text3D::raster_scale() const { return std::min(1.0f, RASTER_MAX_EM / float(_font_size)); }

bool Text3D::rasterize() {
    if (!_dirty) return _fill_tex != nullptr;
    // Cleared before the font is looked up, so an empty text or unreadable font is not tried again
    // every frame, only after a setter marks the text dirty. The quads are hidden first, so a
    // failed raster leaves no old text on show.
    _dirty = false;
    _text_quad->visible = false;
    _outline_quad->visible = false;
    std::shared_ptr<Font> font = Font::shared(_font_path);
    if (!font || _text.empty()) return false;
    TextParams p;
    p.size = float(_font_size);
    p.weight = _weight;
    p.align = HAlign::CENTER;
    // With no wrap width set, lines end only at line breaks and are centred in the widest one.
    // Positions are in font pixels and still need the factor r.
    const TextLayout layout = layout_text(*font, _text, p);
    if (layout.glyphs.empty()) return false;

    // Large texts are rasterised at most RASTER_MAX_EM pixels per em (about what they cover
    // on screen) and stretched back to their size in the scene.
    const float r = raster_scale();
    const float k = float(_font_size) * r / float(Font::SDF_EM);  // raster pixels per distance-image pixel
    // The outline can reach only as far as the distance images do.
    const float outline = std::min(float(_outline_size) * r, float(Font::SDF_SPREAD) * k - 1.0f);
    // Room on each side for the outline, its soft edge and rounding: an outline of 10 mask pixels
    // gives a pad of 12.
    const int pad = int(std::ceil(outline)) + 2;
    const int w = int(std::ceil(layout.width * r)) + 2 * pad;
    const int h = int(std::ceil(layout.height * r)) + 2 * pad;
    std::vector<float> fill(size_t(w) * h, 0.0f);
    std::vector<float> edge(size_t(w) * h, 0.0f);
    // The glyphs' distance images come from the shared atlas, so texts repeat no glyph work.
    GlyphAtlas& atlas = GlyphAtlas::shared();
    for (int attempt = 0; attempt < 2; ++attempt) {
        const uint32_t generation = atlas.generation();
        std::fill(fill.begin(), fill.end(), 0.0f);
        std::fill(edge.begin(), edge.end(), 0.0f);
        for (const PlacedGlyph& pg : layout.glyphs) {
            const AtlasGlyph a = atlas.get(*font, pg.glyph, _weight);
            if (!a.has_image) continue;
            // The left and top edges of the glyph's image in the mask. a.top counts upwards from
            // the baseline while mask rows go down, so it is subtracted.
            const float gx = float(pad) + pg.x * r + float(a.left) * k;
            const float gy = float(pad) + pg.y * r - float(a.top) * k;
            const int x0 = std::max(0, int(std::floor(gx)));
            const int y0 = std::max(0, int(std::floor(gy)));
            const int x1 = std::min(w, int(std::ceil(gx + float(a.width) * k)));
            const int y1 = std::min(h, int(std::ceil(gy + float(a.height) * k)));
            if (x1 <= x0 || y1 <= y0) continue;
            // Bilinear sampling of the glyph's image; the image's own border is far outside
            // the glyph, so clamping reads at the border is the same as reading "outside".
            // The column positions are the same for every row: work them out once.
            const int cols = x1 - x0;
            std::vector<int> sx0(size_t(cols), 0);
            std::vector<int> sx1(size_t(cols), 0);
            std::vector<float> stx(size_t(cols), 0.0f);
            for (int c = 0; c < cols; ++c) {
                // Maps the centre of a mask pixel to image coordinates in which whole numbers are
                // texel centres. With gx = 10 and k = 0.5, column 10 gives (10.5 - 10) / 0.5 - 0.5
                // = 0.5, halfway between texels 0 and 1.
                const float fx = (float(x0 + c) + 0.5f - gx) / k - 0.5f;
                const int ix = int(std::floor(fx));
                stx[size_t(c)] = fx - float(ix);
                sx0[size_t(c)] = std::clamp(ix, 0, a.width - 1);
                sx1[size_t(c)] = std::clamp(ix + 1, 0, a.width - 1);
            }
            const uint8_t* base = atlas.pixels() + size_t(a.y) * GlyphAtlas::SIZE + size_t(a.x);
            for (int y = y0; y < y1; ++y) {
                const float fy = (float(y) + 0.5f - gy) / k - 0.5f;
                const int iy = int(std::floor(fy));
                const float ty = fy - float(iy);
                const uint8_t* r0 = base + size_t(std::clamp(iy, 0, a.height - 1)) * GlyphAtlas::SIZE;
                const uint8_t* r1 = base + size_t(std::clamp(iy + 1, 0, a.height - 1)) * GlyphAtlas::SIZE;
                float* frow = fill.data() + size_t(y) * w + x0;
                float* erow = edge.data() + size_t(y) * w + x0;
                for (int c = 0; c < cols; ++c) {
                    const float tx = stx[size_t(c)];
                    const float top = float(r0[sx0[size_t(c)]]) + (float(r0[sx1[size_t(c)]]) - float(r0[sx0[size_t(c)]])) * tx;
                    const float bot = float(r1[sx0[size_t(c)]]) + (float(r1[sx1[size_t(c)]]) - float(r1[sx0[size_t(c)]])) * tx;
                    const float v = top + (bot - top) * ty;
                    // The value 128 is the glyph's edge; SDF_STEP levels make one distance-image
                    // pixel, and k turns those into mask pixels.
                    const float dist = (v - 128.0f) / Font::SDF_STEP * k;  // raster pixels, inside positive
                    // A ramp one pixel wide: distance 0 gives 0.5, half a pixel inside gives full
                    // coverage. The maximum merges overlapping glyphs instead of adding them up.
                    frow[c] = std::max(frow[c], std::clamp(dist + 0.5f, 0.0f, 1.0f));
                    // The same ramp moved outwards: with an outline of 3, a distance of -3 gives
                    // 0.5. This mask covers the inside of the glyph as well.
                    erow[c] = std::max(erow[c], std::clamp(dist + outline + 0.5f, 0.0f, 1.0f));
                }
            }
        }
        // A full atlas is cleared while glyphs are added: earlier glyphs then read stale
        // places, so draw once more from the refilled atlas.
        if (atlas.generation() == generation) break;
    }
    Image fi;
    fi.width = w;
    fi.height = h;
    // White everywhere, so the material tint alone sets the colour.
    fi.pixels.assign(size_t(w) * h * 4, 255);
    Image oi = fi;
    // With an outline of 0 the edge mask would equal the fill, so its alpha is blanked.
    const float edge_k = outline > 0.0f ? 255.0f : 0.0f;
    for (size_t i = 0; i < fill.size(); ++i) {
        fi.pixels[i * 4 + 3] = uint8_t(fill[i] * 255.0f + 0.5f);
        oi.pixels[i * 4 + 3] = uint8_t(edge[i] * edge_k + 0.5f);
    }
    _fill_tex = std::make_shared<Texture>(std::move(fi));
    _outline_tex = std::make_shared<Texture>(std::move(oi));
    for (auto* t : {_fill_tex.get(), _outline_tex.get()}) {
        t->repeat = false;
        t->mipmaps = true;
    }
    _text_mat->albedo_texture = _fill_tex;
    _outline_mat->albedo_texture = _outline_tex;
    // A mask 200 pixels wide at r = 0.5 and 0.0055 units per pixel becomes 2.2 units wide, padding
    // included.
    _world_size = {float(w) * _pixel_size / r, float(h) * _pixel_size / r};
    MeshPtr quad = make_quad_mesh(_world_size);
    // Both quads share one mesh, so fill and outline line up.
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
    // Several changes between two calls cost a single raster.
    if (_dirty && current_renderer() != nullptr) rasterize();
}

}  // namespace zul
