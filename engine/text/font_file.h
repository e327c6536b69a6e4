// The baked font: what text drawing needs from a variable font, made at build time by the font
// baker (FreeType rasterises, HarfBuzz measures) and read at run time without either library.
// For each baked weight: one distance-field atlas (a grey PNG) with every glyph's rectangle and
// offsets, the glyph advances, and the pair kerning; for the font: the vertical metrics, the
// weight axis range and the code point to glyph map of the baked characters.
//
// Layout (little-endian): "ZFNT", format version (u32), source size (u64), source hash (u64),
// ascent, descent, line height (f32, em), has axis (u8), axis min and max (f32), distance-image
// em and spread (u32), code point map (count, then code point and glyph, u32 each, by code
// point), weights (count, then per weight: weight (f32), atlas width and height (u32), glyphs
// (count, then glyph (u32), advance (f32, em), has image (u8), x, y, width, height (u16), left,
// top (i16), image data offset and size (u32), by glyph), kerning pairs (count, then first and
// second glyph (u32) and the first glyph's advance change (f32, em), by pair), glyph image data
// (u32 length and bytes: one zlib stream per glyph of its rows, every byte stored as its
// difference from the one on its left)).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zul {

inline constexpr const char* FONT_BAKED_SUFFIX = ".zfnt";
// Raise it whenever the baker's output changes (format, distance field, shaping): the build's
// baker then bakes the font again instead of keeping the file it made before.
inline constexpr uint32_t FONT_BAKED_VERSION = 2;

struct BakedCodepoint {
    uint32_t codepoint = 0;
    uint32_t glyph = 0;
};

struct BakedGlyph {
    uint32_t glyph = 0;
    float advance = 0.0f;  // em
    bool has_image = false;
    int x = 0;  // rectangle in the weight's atlas, pixels
    int y = 0;
    int width = 0;
    int height = 0;
    int left = 0;  // distance-image pixels from the pen position to the image's left edge
    int top = 0;   // distance-image pixels from the baseline up to the image's top edge
    // Where the glyph's compressed image lies in its weight's `images` (a decoded font).
    uint32_t data_offset = 0;
    uint32_t data_size = 0;
};

struct BakedKern {
    uint32_t first = 0;
    uint32_t second = 0;
    float adjust = 0.0f;  // added to the first glyph's advance, em
};

struct BakedWeight {
    float weight = 0.0f;
    int atlas_width = 0;
    int atlas_height = 0;
    // One byte per pixel, top row first: what the baker makes. The file stores each glyph's
    // rectangle of it on its own (rows as differences, zlib), so a decoded font leaves this
    // empty and decompresses one glyph when its image is first asked for (decode_baked_glyph):
    // only the glyphs a screen shows cost anything, and layout needs none.
    std::vector<uint8_t> atlas;
    std::string images;
    std::vector<BakedGlyph> glyphs; // sorted by glyph
    std::vector<BakedKern> kerning; // sorted by (first, second)
};

struct BakedFont {
    uint64_t source_size = 0;
    uint64_t source_hash = 0;  // hash_text of the font file's bytes
    float ascent = 0.8f;
    float descent = 0.2f;
    float line_height = 1.2f;
    bool has_weight_axis = false;
    float min_weight = 400.0f;
    float max_weight = 400.0f;
    int sdf_em = 0;
    int sdf_spread = 0;
    std::vector<BakedCodepoint> codepoints;  // sorted by code point
    std::vector<BakedWeight> weights;        // sorted by weight
};

std::string encode_baked_font(const BakedFont& font);
// The image of one glyph of a weight (width * height bytes); false when it has none or its data
// does not decompress to its size.
bool decode_baked_glyph(const BakedWeight& weight, const BakedGlyph& glyph, std::vector<uint8_t>& out);
// False (with the reason in `error`) when the bytes are not a baked font of this version, or are
// cut short or inconsistent (a glyph outside its atlas, unsorted tables).
bool decode_baked_font(std::string_view bytes, BakedFont& out, std::string* error = nullptr);

}  // namespace zul
