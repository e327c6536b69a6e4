#include "engine/text/font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <mutex>
#include <sstream>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include <hb.h>

#include "engine/core/res.h"

namespace zul {

struct Font::Instance {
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

Font::~Font() {
    for (auto& [w, inst] : _instances) {
        if (inst->buffer) hb_buffer_destroy(inst->buffer);
        if (inst->hb) hb_font_destroy(inst->hb);
        if (inst->face) FT_Done_Face(inst->face);
    }
    _instances.clear();
    if (_hb_face) hb_face_destroy(hbf(_hb_face));
    if (_ft_library) FT_Done_FreeType(ft(_ft_library));
}

std::shared_ptr<Font> Font::load(const std::string& full_path) {
    std::ifstream in(full_path, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream buf;
    buf << in.rdbuf();
    std::shared_ptr<Font> font(new Font());
    static std::atomic<uint32_t> next_id{1};
    font->_id = next_id++;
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

std::shared_ptr<Font> Font::shared(const std::string& res_rel_path) {
    // The loaded fonts of the process: a font file is parsed once however many labels use it.
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<Font>> fonts;
    std::lock_guard<std::mutex> guard(lock);
    const std::string path = res_path(res_rel_path);
    auto it = fonts.find(path);
    if (it != fonts.end()) return it->second;
    // A font that cannot be read is remembered too, so text layout does not retry the file
    // on every pass.
    std::shared_ptr<Font> f = load(path);
    fonts[path] = f;
    return f;
}

Font::Instance* Font::_instance(float weight) {
    if (_wght_axis < 0) weight = DEFAULT_WEIGHT;
    weight = std::clamp(std::isfinite(weight) ? weight : DEFAULT_WEIGHT, _wght_min, _wght_max);
    const int key = int(std::lround(weight));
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
    FT_Set_Pixel_Sizes(inst->face, 0, SDF_EM);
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

void Font::shape(std::string_view utf8, float weight, std::vector<ShapedGlyph>& out) {
    out.clear();
    Instance* inst = _instance(weight);
    if (inst == nullptr || utf8.empty()) return;
    hb_buffer_t* buf = inst->buffer;
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf8(buf, utf8.data(), int(utf8.size()), 0, int(utf8.size()));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(inst->hb, buf, nullptr, 0);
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

uint32_t Font::glyph_index(uint32_t codepoint) {
    Instance* inst = _instance(DEFAULT_WEIGHT);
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

bool Font::render_sdf(uint32_t glyph, float weight, GlyphSdf& out) {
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
    const int pad = SDF_SPREAD;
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
        out.pixels[i] = uint8_t(std::clamp(std::lround(128.0f - d * SDF_STEP), 0L, 255L));
    }
    return true;
}

}  // namespace zul
