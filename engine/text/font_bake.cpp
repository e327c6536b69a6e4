#include "engine/text/font_bake.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include <hb.h>
#include <zlib.h>

#include "engine/core/hash.h"
#include "engine/core/res.h"
#include "engine/text/font_file.h"
#include "engine/text/utf8.h"

namespace zul {

struct FontSource::Instance {
    FT_Face face = nullptr;
    hb_font_t* hb = nullptr;
    hb_buffer_t* buffer = nullptr;
};

namespace {

FT_Library ft(void* p) { return static_cast<FT_Library>(p); }
hb_face_t* hbf(void* p) { return static_cast<hb_face_t*>(p); }

constexpr FT_ULong tag4(char a, char b, char c, char d) {
    return (FT_ULong(uint8_t(a)) << 24) | (FT_ULong(uint8_t(b)) << 16) | (FT_ULong(uint8_t(c)) << 8) | FT_ULong(uint8_t(d));
}

}  // namespace

FontSource::~FontSource() {
    for (auto& [w, inst] : _instances) {
        if (inst->buffer) hb_buffer_destroy(inst->buffer);
        if (inst->hb) hb_font_destroy(inst->hb);
        if (inst->face) FT_Done_Face(inst->face);
    }
    _instances.clear();
    if (_hb_face) hb_face_destroy(hbf(_hb_face));
    if (_ft_library) FT_Done_FreeType(ft(_ft_library));
}

std::unique_ptr<FontSource> FontSource::load(const std::string& full_path) {
    std::ifstream in(full_path, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream buf;
    buf << in.rdbuf();
    std::unique_ptr<FontSource> font(new FontSource());
    font->_bytes = buf.str();
    if (font->_bytes.empty()) return nullptr;

    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return nullptr;
    font->_ft_library = lib;

    // A probe face reads the metrics and the weight axis.
    FT_Face probe = nullptr;
    if (FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(font->_bytes.data()), FT_Long(font->_bytes.size()), 0,
                           &probe) != 0)
        return nullptr;
    if (!FT_IS_SCALABLE(probe)) {
        FT_Done_Face(probe);
        return nullptr;
    }
    font->_upem = probe->units_per_EM > 0 ? probe->units_per_EM : 1000;
    const float upem = float(font->_upem);
    font->_ascent = float(probe->ascender) / upem;
    font->_descent = float(-probe->descender) / upem;
    font->_line_height = std::max(float(probe->height) / upem, font->_ascent + font->_descent);
    FT_MM_Var* mm = nullptr;
    if (FT_HAS_MULTIPLE_MASTERS(probe) && FT_Get_MM_Var(probe, &mm) == 0) {
        for (FT_UInt i = 0; i < mm->num_axis; ++i) {
            if (mm->axis[i].tag == tag4('w', 'g', 'h', 't')) {
                font->_wght_axis = int(i);
                font->_wght_min = float(mm->axis[i].minimum) / 65536.0f;
                font->_wght_max = float(mm->axis[i].maximum) / 65536.0f;
            }
        }
        FT_Done_MM_Var(lib, mm);
    }
    FT_Done_Face(probe);

    hb_blob_t* blob = hb_blob_create(font->_bytes.data(), unsigned(font->_bytes.size()), HB_MEMORY_MODE_READONLY,
                                     nullptr, nullptr);
    font->_hb_face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    return font;
}

float FontSource::effective_weight(float weight) const {
    if (_wght_axis < 0) weight = Font::DEFAULT_WEIGHT;
    weight = std::clamp(std::isfinite(weight) ? weight : Font::DEFAULT_WEIGHT, _wght_min, _wght_max);
    return float(std::lround(weight));
}

FontSource::Instance* FontSource::_instance(float weight) {
    const int key = int(effective_weight(weight));
    auto it = _instances.find(key);
    if (it != _instances.end()) return it->second.get();

    auto inst = std::make_unique<Instance>();
    if (FT_New_Memory_Face(ft(_ft_library), reinterpret_cast<const FT_Byte*>(_bytes.data()), FT_Long(_bytes.size()), 0,
                           &inst->face) != 0)
        return nullptr;
    if (_wght_axis >= 0) {
        FT_MM_Var* mm = nullptr;
        if (FT_Get_MM_Var(inst->face, &mm) == 0) {
            std::vector<FT_Fixed> coords(mm->num_axis, 0);
            for (FT_UInt i = 0; i < mm->num_axis; ++i) coords[i] = mm->axis[i].def;
            coords[size_t(_wght_axis)] = FT_Fixed(key) * 65536;
            FT_Set_Var_Design_Coordinates(inst->face, mm->num_axis, coords.data());
            FT_Done_MM_Var(ft(_ft_library), mm);
        }
    }
    FT_Set_Pixel_Sizes(inst->face, 0, Font::SDF_EM);
    inst->hb = hb_font_create(hbf(_hb_face));
    hb_font_set_scale(inst->hb, _upem, _upem);
    if (_wght_axis >= 0) {
        hb_variation_t var = {HB_TAG('w', 'g', 'h', 't'), float(key)};
        hb_font_set_variations(inst->hb, &var, 1);
    }
    inst->buffer = hb_buffer_create();
    Instance* raw = inst.get();
    _instances[key] = std::move(inst);
    return raw;
}

void FontSource::shape(std::string_view utf8, float weight, std::vector<ShapedGlyph>& out) {
    out.clear();
    Instance* inst = _instance(weight);
    if (inst == nullptr || utf8.empty()) return;
    hb_buffer_t* buf = inst->buffer;
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, utf8.data(), int(utf8.size()), 0, int(utf8.size()));
    hb_buffer_guess_segment_properties(buf);
    // Contextual alternates are off: they swap punctuation for raised forms by the characters
    // around it (a bracket or plus sign next to capitals and digits), which glyph-pair tables
    // cannot reproduce, and the baked font that both builds draw with has only pair tables.
    static const hb_feature_t no_calt = {HB_TAG('c', 'a', 'l', 't'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END};
    hb_shape(inst->hb, buf, &no_calt, 1);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &count);
    const float upem = float(_upem);
    out.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        out[i].glyph = info[i].codepoint;
        out[i].cluster = info[i].cluster;
        out[i].advance = float(pos[i].x_advance) / upem;
        out[i].x_offset = float(pos[i].x_offset) / upem;
        out[i].y_offset = float(pos[i].y_offset) / upem;
    }
}

float FontSource::advance(uint32_t glyph, float weight) {
    Instance* inst = _instance(weight);
    if (inst == nullptr) return 0.0f;
    return float(hb_font_get_glyph_h_advance(inst->hb, glyph)) / float(_upem);
}

uint32_t FontSource::glyph_index(uint32_t codepoint) {
    Instance* inst = _instance(Font::DEFAULT_WEIGHT);
    if (inst == nullptr) return 0;
    return FT_Get_Char_Index(inst->face, codepoint);
}

namespace {

constexpr float SDF_INF = 1e20f;

// One dimension of the exact squared Euclidean distance transform (Felzenszwalb and
// Huttenlocher): f holds squared distances to the nearest seed along the line; it is replaced
// by the lower envelope of the parabolas rooted at each sample.
void edt_1d(float* f, int n, int stride, std::vector<float>& d, std::vector<int>& v, std::vector<float>& z) {
    auto cross = [&](int q, int r) {
        return ((f[q * stride] + float(q) * float(q)) - (f[r * stride] + float(r) * float(r))) / (2.0f * float(q - r));
    };
    int k = 0;
    v[0] = 0;
    z[0] = -SDF_INF;
    z[1] = SDF_INF;
    for (int q = 1; q < n; ++q) {
        float s = cross(q, v[size_t(k)]);
        while (s <= z[size_t(k)]) {  // stops at k == 0, where z is -infinity
            --k;
            s = cross(q, v[size_t(k)]);
        }
        ++k;
        v[size_t(k)] = q;
        z[size_t(k)] = s;
        z[size_t(k) + 1] = SDF_INF;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[size_t(k) + 1] < float(q)) ++k;
        const int r = v[size_t(k)];
        d[size_t(q)] = float(q - r) * float(q - r) + f[r * stride];
    }
    for (int q = 0; q < n; ++q) f[q * stride] = d[size_t(q)];
}

void edt_2d(std::vector<float>& grid, int w, int h) {
    const int n = std::max(w, h);
    std::vector<float> d(static_cast<size_t>(n), 0.0f);
    std::vector<float> z(static_cast<size_t>(n) + 1, 0.0f);
    std::vector<int> v(static_cast<size_t>(n), 0);
    for (int x = 0; x < w; ++x) edt_1d(grid.data() + x, h, w, d, v, z);
    for (int y = 0; y < h; ++y) edt_1d(grid.data() + size_t(y) * w, w, 1, d, v, z);
}

}  // namespace

bool FontSource::render_sdf(uint32_t glyph, float weight, GlyphSdf& out) {
    out = GlyphSdf();
    Instance* inst = _instance(weight);
    if (inst == nullptr) return false;
    if (FT_Load_Glyph(inst->face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
    FT_GlyphSlot slot = inst->face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return false;
    // An anti-aliased coverage image, then distances measured from its sub-pixel edge (the
    // grey level of an edge pixel tells how far inside the edge lies). Much faster than
    // FreeType's own distance renderer at this spread.
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    if (bm.width == 0 || bm.rows == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return false;
    const int pad = Font::SDF_SPREAD;
    const int w = int(bm.width) + 2 * pad;
    const int h = int(bm.rows) + 2 * pad;
    std::vector<float> outer(size_t(w) * h, SDF_INF);
    std::vector<float> inner(size_t(w) * h, 0.0f);
    for (int y = 0; y < int(bm.rows); ++y) {
        const uint8_t* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
        for (int x = 0; x < int(bm.width); ++x) {
            const float a = float(row[x]) / 255.0f;
            const size_t i = size_t(y + pad) * w + size_t(x + pad);
            if (a >= 1.0f) {
                outer[i] = 0.0f;
                inner[i] = SDF_INF;
            } else if (a > 0.0f) {
                const float o = std::max(0.0f, 0.5f - a);
                const float n = std::max(0.0f, a - 0.5f);
                outer[i] = o * o;
                inner[i] = n * n;
            }
        }
    }
    edt_2d(outer, w, h);
    edt_2d(inner, w, h);
    out.width = w;
    out.height = h;
    out.left = slot->bitmap_left - pad;
    out.top = slot->bitmap_top + pad;
    out.pixels.resize(size_t(w) * h);
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        const float d = std::sqrt(outer[i]) - std::sqrt(inner[i]);  // positive outside
        out.pixels[i] = uint8_t(std::clamp(std::lround(128.0f - d * Font::SDF_STEP), 0L, 255L));
    }
    return true;
}

std::vector<uint32_t> drawable_codepoints(std::string_view utf8) {
    std::vector<uint32_t> out;
    size_t pos = 0;
    uint32_t cp = 0;
    while (utf8_next(utf8, pos, cp)) {
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0) || cp == UTF8_REPLACEMENT) continue;
        out.push_back(cp);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<uint32_t> base_codepoints() {
    std::vector<uint32_t> out;
    for (uint32_t c = 0x20; c < 0x7F; ++c) out.push_back(c);
    // Vietnamese: the accented vowels of Latin-1, the letters with breve, stroke, tilde and horn,
    // and the block of vowels with tone marks.
    const std::vector<uint32_t> vi = drawable_codepoints(
        "ÀÁÂÃÈÉÊÌÍÒÓÔÕÙÚÝàáâãèéêìíòóôõùúýĂăĐđĨĩŨũƠơƯư");
    out.insert(out.end(), vi.begin(), vi.end());
    for (uint32_t c = 0x1EA0; c <= 0x1EF9; ++c) out.push_back(c);
    return out;
}

std::string pack_baked_block(const std::vector<uint8_t>& pixels) {
    // The transform unpack_baked_block undoes: every byte as its difference from the one before.
    std::vector<uint8_t> diff(pixels.size());
    uint8_t prev = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        diff[i] = uint8_t(pixels[i] - prev);
        prev = pixels[i];
    }
    uLongf size = compressBound(uLong(diff.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, diff.data(), uLong(diff.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

namespace {

// Glyphs of neighbouring characters (a letter, its accented forms) look alike, so images are
// packed in blocks of this many glyphs in code point order: zlib then finds the shapes they share
// (a block of 8 packs to about 60 % of its glyphs packed one by one), and a screen of plain
// Latin text unpacks only the blocks of the characters it shows. (Measured on the game font: per
// glyph 1.18 MB, blocks of 4 0.89 MB, of 8 0.80 MB, of 16 0.75 MB; the first menu unpacks about
// 1.3 MB of blocks of 8 for 0.54 MB of glyphs it draws.) Changing it changes the baked file:
// raise FONT_BAKED_VERSION.
constexpr size_t GLYPHS_PER_IMAGE_BLOCK = 8;

// Fills a weight's image blocks from the glyph images (images[i] belongs to bw.glyphs[i]).
bool pack_images(const std::vector<BakedCodepoint>& codepoints, const std::vector<GlyphSdf>& images, BakedWeight& bw) {
    // Each glyph with an image, by its first code point (the missing-glyph box, which has none, first).
    std::vector<std::pair<uint32_t, size_t>> order;
    for (size_t i = 0; i < bw.glyphs.size(); ++i) {
        if (!bw.glyphs[i].has_image) continue;
        uint32_t first = 0;
        for (const BakedCodepoint& c : codepoints)
            if (c.glyph == bw.glyphs[i].glyph && (first == 0 || c.codepoint < first)) first = c.codepoint;
        order.push_back({first, i});
    }
    std::sort(order.begin(), order.end());
    bw.blocks.clear();
    bw.packed.clear();
    for (size_t at = 0; at < order.size(); at += GLYPHS_PER_IMAGE_BLOCK) {
        std::vector<uint8_t> pixels;
        for (size_t k = at; k < std::min(order.size(), at + GLYPHS_PER_IMAGE_BLOCK); ++k) {
            BakedGlyph& g = bw.glyphs[order[k].second];
            g.block = uint32_t(bw.blocks.size());
            g.offset = uint32_t(pixels.size());
            const std::vector<uint8_t>& img = images[order[k].second].pixels;
            pixels.insert(pixels.end(), img.begin(), img.end());
        }
        const std::string packed = pack_baked_block(pixels);
        if (packed.empty() || pixels.size() > BAKED_FONT_MAX_BLOCK || bw.blocks.size() >= 0xFFFF) return false;
        bw.blocks.push_back({uint32_t(bw.packed.size()), uint32_t(packed.size()), uint32_t(pixels.size())});
        bw.packed += packed;
    }
    return true;
}

}  // namespace

bool bake_font(FontSource& src, const std::vector<uint32_t>& codepoints, const std::vector<float>& weights,
               BakedFont& out) {
    out = BakedFont();
    out.source_size = src.bytes().size();
    out.source_hash = hash_bytes(src.bytes());
    out.ascent = src.ascent();
    out.descent = src.descent();
    out.line_height = src.line_height();
    out.has_weight_axis = src.has_weight_axis();
    out.min_weight = src.min_weight();
    out.max_weight = src.max_weight();
    out.sdf_em = Font::SDF_EM;
    out.sdf_spread = Font::SDF_SPREAD;

    std::vector<uint32_t> cps = codepoints;
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    std::vector<uint32_t> glyph_ids = {0};  // the missing-glyph box is drawn for unknown characters
    for (uint32_t cp : cps) {
        const uint32_t g = src.glyph_index(cp);
        if (g == 0) continue;
        out.codepoints.push_back({cp, g});
        glyph_ids.push_back(g);
    }
    std::sort(glyph_ids.begin(), glyph_ids.end());
    glyph_ids.erase(std::unique(glyph_ids.begin(), glyph_ids.end()), glyph_ids.end());
    if (glyph_ids.back() > 0xFFFF) return false;  // kerning pairs name glyphs in 16 bits
    out.kern_units_per_em = src.units_per_em();

    std::vector<float> ws;
    for (float w : weights) ws.push_back(src.effective_weight(w));
    if (ws.empty()) ws.push_back(src.effective_weight(Font::DEFAULT_WEIGHT));
    std::sort(ws.begin(), ws.end());
    ws.erase(std::unique(ws.begin(), ws.end()), ws.end());

    std::vector<ShapedGlyph> shaped;
    for (float w : ws) {
        BakedWeight bw;
        bw.weight = w;
        std::vector<GlyphSdf> images(glyph_ids.size());
        for (size_t i = 0; i < glyph_ids.size(); ++i) {
            BakedGlyph g;
            g.glyph = glyph_ids[i];
            g.advance = src.advance(g.glyph, w);
            if (src.render_sdf(g.glyph, w, images[i])) {
                g.has_image = true;
                g.width = images[i].width;
                g.height = images[i].height;
                g.left = images[i].left;
                g.top = images[i].top;
            }
            bw.glyphs.push_back(g);
        }
        // The advance HarfBuzz gives a code point on its own is what shaping starts from.
        for (const BakedCodepoint& c : out.codepoints) {
            std::string one;
            utf8_append(one, c.codepoint);
            src.shape(one, w, shaped);
            if (shaped.size() != 1 || shaped[0].glyph != c.glyph) continue;
            auto it = std::lower_bound(bw.glyphs.begin(), bw.glyphs.end(), c.glyph,
                                       [](const BakedGlyph& g, uint32_t id) { return g.glyph < id; });
            if (it != bw.glyphs.end() && it->glyph == c.glyph) it->advance = shaped[0].advance;
        }
        // Pair kerning: shape every ordered pair of baked characters and keep the change of the
        // first glyph's advance. Pairs that the font substitutes are not kerning and stay out.
        std::string pair;
        for (const BakedCodepoint& a : out.codepoints) {
            for (const BakedCodepoint& b : out.codepoints) {
                pair.clear();
                utf8_append(pair, a.codepoint);
                utf8_append(pair, b.codepoint);
                src.shape(pair, w, shaped);
                if (shaped.size() != 2 || shaped[0].glyph != a.glyph || shaped[1].glyph != b.glyph) continue;
                auto it = std::lower_bound(bw.glyphs.begin(), bw.glyphs.end(), a.glyph,
                                           [](const BakedGlyph& g, uint32_t id) { return g.glyph < id; });
                const float solo = it != bw.glyphs.end() && it->glyph == a.glyph ? it->advance : 0.0f;
                // HarfBuzz measures in whole font units (its scale is the font's units per em).
                const double units = double(shaped[0].advance - solo) * double(src.units_per_em());
                const long whole = std::lround(units);
                if (std::fabs(units - double(whole)) > 0.01 || whole < INT16_MIN || whole > INT16_MAX) return false;
                if (whole != 0) bw.kerning.push_back({uint16_t(a.glyph), uint16_t(b.glyph), int16_t(whole)});
            }
        }
        std::sort(bw.kerning.begin(), bw.kerning.end(), [](const BakedKern& x, const BakedKern& y) {
            return x.first < y.first || (x.first == y.first && x.second < y.second);
        });
        bw.kerning.erase(std::unique(bw.kerning.begin(), bw.kerning.end(),
                                     [](const BakedKern& x, const BakedKern& y) {
                                         return x.first == y.first && x.second == y.second;
                                     }),
                         bw.kerning.end());
        if (!pack_images(out.codepoints, images, bw)) return false;
        out.weights.push_back(std::move(bw));
    }
    return true;
}

bool bake_font(const std::string& full_path, const std::vector<uint32_t>& codepoints, const std::vector<float>& weights,
               BakedFont& out, std::string* error) {
    std::unique_ptr<FontSource> src = FontSource::load(full_path);
    if (!src) {
        if (error) *error = full_path + ": cannot read the font";
        return false;
    }
    return bake_font(*src, codepoints, weights, out);
}

}  // namespace zul
