#include "engine/text/font_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/bin_io.h"
#include "engine/core/image.h"

namespace zul {

namespace {

constexpr char MAGIC[4] = {'Z', 'F', 'N', 'T'};

// One glyph's rectangle of an atlas, each row stored as differences from the byte on its left
// (distance fields are smooth ramps, which differences turn into long runs zlib packs well), as
// one zlib stream. (Measured on the game font: smaller than PNG-like per-row filters or a plane
// predictor on these small images.)
std::string pack_glyph(const BakedWeight& w, const BakedGlyph& g) {
    std::vector<uint8_t> rows(size_t(g.width) * size_t(g.height));
    for (int y = 0; y < g.height; ++y) {
        const uint8_t* src = w.atlas.data() + size_t(g.y + y) * size_t(w.atlas_width) + size_t(g.x);
        uint8_t* dst = rows.data() + size_t(y) * size_t(g.width);
        uint8_t prev = 0;
        for (int x = 0; x < g.width; ++x) {
            dst[x] = uint8_t(src[x] - prev);
            prev = src[x];
        }
    }
    return zlib_compress(rows.data(), rows.size());
}

}  // namespace

bool decode_baked_glyph(const BakedWeight& w, const BakedGlyph& g, std::vector<uint8_t>& out) {
    out.clear();
    if (!g.has_image) return false;
    out.resize(size_t(g.width) * size_t(g.height));
    if (!w.atlas.empty()) {  // the baker's own font: the atlas is there
        for (int y = 0; y < g.height; ++y)
            std::copy_n(w.atlas.data() + size_t(g.y + y) * size_t(w.atlas_width) + size_t(g.x), size_t(g.width),
                        out.data() + size_t(y) * size_t(g.width));
        return true;
    }
    if (size_t(g.data_offset) + g.data_size > w.images.size() ||
        !zlib_decompress(reinterpret_cast<const uint8_t*>(w.images.data()) + g.data_offset, g.data_size, out.data(),
                         out.size())) {
        out.clear();
        return false;
    }
    for (int y = 0; y < g.height; ++y) {
        uint8_t* row = out.data() + size_t(y) * size_t(g.width);
        for (int x = 1; x < g.width; ++x) row[x] = uint8_t(row[x] + row[x - 1]);
    }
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
        // The glyph images, packed one by one (a font read from a file has them packed already).
        std::string images;
        std::vector<std::pair<uint32_t, uint32_t>> places;
        for (const BakedGlyph& g : bw.glyphs) {
            if (!g.has_image) {
                places.push_back({0, 0});
            } else if (bw.atlas.empty()) {
                places.push_back({uint32_t(images.size()), g.data_size});
                images.append(bw.images, g.data_offset, g.data_size);
            } else {
                const std::string packed = pack_glyph(bw, g);
                places.push_back({uint32_t(images.size()), uint32_t(packed.size())});
                images += packed;
            }
        }
        w.u32(uint32_t(bw.glyphs.size()));
        for (size_t i = 0; i < bw.glyphs.size(); ++i) {
            const BakedGlyph& g = bw.glyphs[i];
            w.u32(g.glyph);
            w.f32(g.advance);
            w.u8(g.has_image ? 1 : 0);
            w.u16(uint16_t(g.x));
            w.u16(uint16_t(g.y));
            w.u16(uint16_t(g.width));
            w.u16(uint16_t(g.height));
            w.i16(int16_t(g.left));
            w.i16(int16_t(g.top));
            w.u32(places[i].first);
            w.u32(places[i].second);
        }
        w.u32(uint32_t(bw.kerning.size()));
        for (const BakedKern& k : bw.kerning) {
            w.u32(k.first);
            w.u32(k.second);
            w.f32(k.adjust);
        }
        w.str(images);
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
        if (!r.ok() || aw == 0 || ah == 0 || aw > 16384 || ah > 16384) return fail("a weight's atlas size is wrong");
        const int w = int(aw);
        const int h = int(ah);
        bw.atlas_width = w;
        bw.atlas_height = h;
        bw.glyphs.resize(r.count(29));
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
            g.data_offset = r.u32();
            g.data_size = r.u32();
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
        bw.images = r.str();
        if (!r.ok()) return fail("a weight's tables are cut short");
        for (const BakedGlyph& g : bw.glyphs)
            if (g.has_image && (g.data_size == 0 || uint64_t(g.data_offset) + g.data_size > bw.images.size()))
                return fail("a glyph's image lies outside the image data");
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
