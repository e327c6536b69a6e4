// The baked font: what text drawing needs from a variable font, made at build time by the font
// baker (FreeType rasterises, HarfBuzz measures) and read at run time without either library.
// For each baked weight: every glyph's advance, distance image size and offsets, the pair
// kerning, and the distance images packed in small blocks; for the font: the vertical metrics,
// the weight axis range and the code point to glyph map of the baked characters.
//
// Layout (little-endian):
//   "ZFNT", format version (u32),
//   tables (u32 length, then the bytes), the tables' Adler-32 (u32),
//   per weight, in the tables' order: its packed images (u32 length, then the bytes).
// Tables: source size (u64), source hash (u64), ascent, descent, line height (f32, em), has
// axis (u8), axis min and max (f32), distance-image em and spread (u32), kerning units per em
// (u32), code point map (count, then code point and glyph, u32 each, by code point), weights
// (count, then per weight: weight (f32); glyphs (count, then glyph (u32), advance (f32, em), has
// image (u8), width, height (u16), left, top (i16), image block (u16), byte offset of the image
// in its unpacked block (u32), by glyph); image blocks (count, then packed and unpacked size
// (u32), in order); kerning (count of first glyphs, then per first glyph: glyph (u16), pair count
// (u16), then per pair: second glyph (u16) and the first glyph's advance change (i16, kerning
// units), by first then second glyph)).
// An image block is one zlib stream of a few glyphs' images one after another (rows top first),
// every byte stored as its difference from the byte before it: distance fields are smooth ramps,
// which differences turn into long runs, and glyphs of one block (neighbouring characters, e.g.
// a letter and its accented forms) share shapes that zlib finds. A block is unpacked the first
// time one of its glyphs is drawn; layout needs none.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zul {

inline constexpr const char* FONT_BAKED_SUFFIX = ".zfnt";
// Raise it whenever the baker's output changes (format, distance field, shaping): the build's
// baker then bakes the font again instead of keeping the file it made before.
inline constexpr uint32_t FONT_BAKED_VERSION = 4;

struct BakedCodepoint {
    uint32_t codepoint = 0;
    uint32_t glyph = 0;
};

struct BakedGlyph {
    uint32_t glyph = 0;
    float advance = 0.0f;  // em
    bool has_image = false;
    int width = 0;
    int height = 0;
    int left = 0;  // distance-image pixels from the pen position to the image's left edge
    int top = 0;   // distance-image pixels from the baseline up to the image's top edge
    uint32_t block = 0;   // the image block that holds the image
    uint32_t offset = 0;  // where the image starts in the unpacked block
};

struct BakedKern {
    uint16_t first = 0;
    uint16_t second = 0;
    int16_t units = 0;  // the first glyph's advance change, in kerning units (BakedFont::kern_units_per_em)
};

struct BakedImageBlock {
    uint32_t start = 0;     // first byte in the weight's `packed`
    uint32_t size = 0;      // packed bytes
    uint32_t unpacked = 0;  // bytes once unpacked
};

struct BakedWeight {
    float weight = 0.0f;
    std::vector<BakedGlyph> glyphs;      // sorted by glyph
    std::vector<BakedKern> kerning;      // sorted by (first, second)
    std::vector<BakedImageBlock> blocks; // in order, back to back in `packed`
    std::string packed;
};

struct BakedFont {
    uint64_t source_size = 0;
    uint64_t source_hash = 0;  // hash_bytes of the font file's bytes
    float ascent = 0.8f;
    float descent = 0.2f;
    float line_height = 1.2f;
    bool has_weight_axis = false;
    float min_weight = 400.0f;
    float max_weight = 400.0f;
    int sdf_em = 0;
    int sdf_spread = 0;
    int kern_units_per_em = 1;
    std::vector<BakedCodepoint> codepoints;  // sorted by code point
    std::vector<BakedWeight> weights;        // sorted by weight
};

// The largest unpacked image block a baked font may ask for (a damaged size must not make a
// reader allocate gigabytes).
inline constexpr uint32_t BAKED_FONT_MAX_BLOCK = 16u << 20;

std::string encode_baked_font(const BakedFont& font);
// False (with the reason in `error`) when the bytes are not a baked font of this version, or are
// cut short, damaged (the tables' checksum) or inconsistent (an image outside its block, a block
// outside the packed data, unsorted tables). The packed images are checked when unpacked.
bool decode_baked_font(std::string_view bytes, BakedFont& out, std::string* error = nullptr);
// Unpacks one image block of a weight into `pixels` (its `unpacked` bytes); false, with
// `pixels` empty, when the block does not exist or its stream is damaged (it does not inflate
// to its size or its checksum differs).
bool unpack_baked_block(const BakedWeight& weight, size_t block, std::vector<uint8_t>& pixels);

}  // namespace zul
