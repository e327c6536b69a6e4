#include "engine/text/font_file.h"

#include <algorithm>
#include <cstring>

#include "engine/core/bin_io.h"
#include "engine/core/image.h"

namespace zul {

namespace {

constexpr char MAGIC[4] = {'Z', 'F', 'N', 'T'};

// Whether PNG bytes start with the signature and a header of this size (at most 16384 square).
bool png_size(std::string_view png, uint32_t width, uint32_t height) {
    static const unsigned char SIG[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 33 || std::memcmp(png.data(), SIG, 8) != 0 || png.substr(12, 4) != "IHDR") return false;
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
               (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
    };
    return be32(16) == width && be32(20) == height && width > 0 && height > 0 && width <= 16384 && height <= 16384;
}

}  // namespace

bool decode_baked_atlas(BakedWeight& bw) {
    if (!bw.atlas.empty()) return true;
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    if (!decode_image_gray(reinterpret_cast<const uint8_t*>(bw.atlas_png.data()), bw.atlas_png.size(), w, h, px) ||
        w != bw.atlas_width || h != bw.atlas_height)
        return false;
    bw.atlas = std::move(px);
    bw.atlas_png.clear();
    bw.atlas_png.shrink_to_fit();
    return true;
}

std::string encode_baked_font(const BakedFont& f) {
    ByteWriter w;
    w.raw(MAGIC, 4);
    w.u32(FONT_BAKED_VERSION);
    w.u64(f.source_size);
    w.u64(f.source_hash);
    w.f32(f.ascent);
    w.f32(f.descent);
    w.f32(f.line_height);
    w.u8(f.has_weight_axis ? 1 : 0);
    w.f32(f.min_weight);
    w.f32(f.max_weight);
    w.u32(uint32_t(f.sdf_em));
    w.u32(uint32_t(f.sdf_spread));
    w.u32(uint32_t(f.codepoints.size()));
    for (const BakedCodepoint& c : f.codepoints) {
        w.u32(c.codepoint);
        w.u32(c.glyph);
    }
    w.u32(uint32_t(f.weights.size()));
    for (const BakedWeight& bw : f.weights) {
        w.f32(bw.weight);
        w.u32(uint32_t(bw.atlas_width));
        w.u32(uint32_t(bw.atlas_height));
        w.str(bw.atlas.empty() ? bw.atlas_png : encode_png_gray(bw.atlas.data(), bw.atlas_width, bw.atlas_height));
        w.u32(uint32_t(bw.glyphs.size()));
        for (const BakedGlyph& g : bw.glyphs) {
            w.u32(g.glyph);
            w.f32(g.advance);
            w.u8(g.has_image ? 1 : 0);
            w.u16(uint16_t(g.x));
            w.u16(uint16_t(g.y));
            w.u16(uint16_t(g.width));
            w.u16(uint16_t(g.height));
            w.i16(int16_t(g.left));
            w.i16(int16_t(g.top));
        }
        w.u32(uint32_t(bw.kerning.size()));
        for (const BakedKern& k : bw.kerning) {
            w.u32(k.first);
            w.u32(k.second);
            w.f32(k.adjust);
        }
    }
    return w.take();
}

bool decode_baked_font(std::string_view bytes, BakedFont& f, std::string* error) {
    f = BakedFont();
    auto fail = [&](const char* why) {
        if (error) *error = why;
        f = BakedFont();
        return false;
    };
    ByteReader r(bytes);
    if (r.raw(4) != std::string_view(MAGIC, 4)) return fail("not a baked font");
    if (r.u32() != FONT_BAKED_VERSION) return fail("a baked font of another format version");
    f.source_size = r.u64();
    f.source_hash = r.u64();
    f.ascent = r.f32();
    f.descent = r.f32();
    f.line_height = r.f32();
    f.has_weight_axis = r.u8() != 0;
    f.min_weight = r.f32();
    f.max_weight = r.f32();
    f.sdf_em = int(r.u32());
    f.sdf_spread = int(r.u32());
    f.codepoints.resize(r.count(8));
    for (BakedCodepoint& c : f.codepoints) {
        c.codepoint = r.u32();
        c.glyph = r.u32();
    }
    if (!r.ok()) return fail("the code point map is cut short");
    auto by_cp = [](const BakedCodepoint& a, const BakedCodepoint& b) { return a.codepoint < b.codepoint; };
    if (std::adjacent_find(f.codepoints.begin(), f.codepoints.end(),
                           [&](const BakedCodepoint& a, const BakedCodepoint& b) { return !by_cp(a, b); }) !=
        f.codepoints.end())
        return fail("the code point map is not sorted");
    f.weights.resize(r.count(16));
    for (BakedWeight& bw : f.weights) {
        bw.weight = r.f32();
        const uint32_t aw = r.u32();
        const uint32_t ah = r.u32();
        bw.atlas_png = r.str();
        if (!r.ok()) return fail("a weight's atlas is cut short");
        // The image is decoded when first needed; its header must already give the size.
        if (png_size(bw.atlas_png, aw, ah) == false) return fail("a weight's atlas is not a PNG of its size");
        const int w = int(aw);
        const int h = int(ah);
        bw.atlas_width = w;
        bw.atlas_height = h;
        bw.glyphs.resize(r.count(21));
        for (BakedGlyph& g : bw.glyphs) {
            g.glyph = r.u32();
            g.advance = r.f32();
            g.has_image = r.u8() != 0;
            g.x = r.u16();
            g.y = r.u16();
            g.width = r.u16();
            g.height = r.u16();
            g.left = r.i16();
            g.top = r.i16();
            if (g.has_image && (g.width == 0 || g.height == 0 || g.x + g.width > w || g.y + g.height > h))
                return fail("a glyph lies outside its atlas");
        }
        if (std::adjacent_find(bw.glyphs.begin(), bw.glyphs.end(), [](const BakedGlyph& a, const BakedGlyph& b) {
                return a.glyph >= b.glyph;
            }) != bw.glyphs.end())
            return fail("a weight's glyphs are not sorted");
        bw.kerning.resize(r.count(12));
        for (BakedKern& k : bw.kerning) {
            k.first = r.u32();
            k.second = r.u32();
            k.adjust = r.f32();
        }
        if (std::adjacent_find(bw.kerning.begin(), bw.kerning.end(), [](const BakedKern& a, const BakedKern& b) {
                return a.first > b.first || (a.first == b.first && a.second >= b.second);
            }) != bw.kerning.end())
            return fail("a weight's kerning pairs are not sorted");
        if (!r.ok()) return fail("a weight's tables are cut short");
    }
    if (std::adjacent_find(f.weights.begin(), f.weights.end(), [](const BakedWeight& a, const BakedWeight& b) {
            return a.weight >= b.weight;
        }) != f.weights.end())
        return fail("the weights are not sorted");
    if (!r.ok()) return fail("the font is cut short");
    if (!r.at_end()) return fail("unexpected bytes after the weights");
    return true;
}

}  // namespace zul
