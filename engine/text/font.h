// A variable font for drawing text, read from its baked form (font_file.h): glyph advances,
// pair kerning and signed-distance glyph images at the baked `wght` values, made from the font
// file at build time. Shaping maps each character to its glyph and applies the pair kerning; no
// font library runs at run time, so the desktop and browser builds lay text out the same way.
// A weight that was not baked uses the nearest baked one. Measuring and shaping need no GL, so
// layout works in headless runs.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/font_file.h"

namespace zul {

// One shaped glyph, in em units (multiply by the font size in pixels).
struct ShapedGlyph {
    uint32_t glyph = 0;
    uint32_t cluster = 0;  // byte offset of the source text this glyph comes from
    float advance = 0.0f;
    float x_offset = 0.0f;
    float y_offset = 0.0f;  // up is positive, as in the font
};

// A signed-distance image of one glyph rendered at SDF_EM pixels per em.
// 128 is the outline edge; larger values lie inside; each pixel of distance moves the value by
// 128 / SDF_SPREAD, so SDF_SPREAD pixels on either side span the range. The spread sets the
// widest outline: SDF_SPREAD / SDF_EM of an em (the effects outline 37 px on 129 px text).
struct GlyphSdf {
    int width = 0;
    int height = 0;
    int left = 0;  // pixels from the pen position to the image's left edge
    int top = 0;   // pixels from the baseline up to the image's top edge
    std::vector<uint8_t> pixels;
};

class Font {
public:
    static constexpr int SDF_EM = 64;
    static constexpr int SDF_SPREAD = 24;
    // Value steps per pixel of distance in a distance image.
    static constexpr float SDF_STEP = 128.0f / float(SDF_SPREAD);
    static constexpr float DEFAULT_WEIGHT = 700.0f;

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads a font by the full path of its font file: its baked form under the baked root when
    // that is there and made from this file; else (native build) the file is baked now. A full
    // path to a baked file itself loads that. Null when neither can be read.
    static std::shared_ptr<Font> load(const std::string& full_path, std::string* error = nullptr);
    // The font of a resource path, loaded once and shared; null when unreadable.
    static std::shared_ptr<Font> shared(const std::string& res_rel_path);
    // A font made from baked data; null when it has no weight.
    static std::shared_ptr<Font> from_baked(BakedFont baked);

    // Vertical metrics in em units.
    float ascent() const { return _baked.ascent; }
    float descent() const { return _baked.descent; }  // positive below the baseline
    float line_height() const { return _baked.line_height; }
    bool has_weight_axis() const { return _baked.has_weight_axis; }
    float min_weight() const { return _baked.min_weight; }
    float max_weight() const { return _baked.max_weight; }
    // The baked weights, lightest first.
    std::vector<float> weights() const;
    // The weight whose metrics and images a requested weight uses.
    float baked_weight(float weight) const;

    // Shapes one line of UTF-8 text (no line breaks) at the weight.
    void shape(std::string_view utf8, float weight, std::vector<ShapedGlyph>& out) const;
    // A glyph's distance image at the weight; false for glyphs without an outline (spaces),
    // which need no image, for glyphs that were not baked and when the packed images holding it
    // are damaged. Unpacks the glyph's image block the first time one of its glyphs is asked
    // for and keeps it (so, like the glyph atlas, not for use from several threads at once).
    bool render_sdf(uint32_t glyph, float weight, GlyphSdf& out) const;
    // The glyph for a code point (0 when the font has none or it was not baked).
    uint32_t glyph_index(uint32_t codepoint) const;
    // A number unique to this font among all fonts loaded in the process.
    uint32_t id() const { return _id; }
    const BakedFont& baked() const { return _baked; }

private:
    Font() = default;
    const BakedWeight& _weight(float weight) const;
    const BakedGlyph* _glyph(const BakedWeight& w, uint32_t glyph) const;

    // A weight's image block once unpacked (or found damaged, which is not tried again).
    struct UnpackedBlock {
        enum State : uint8_t { NOT_YET, READY, DAMAGED } state = NOT_YET;
        std::vector<uint8_t> pixels;
    };
    const std::vector<uint8_t>* _block(const BakedWeight& w, uint32_t block) const;

    BakedFont _baked;
    mutable std::vector<std::vector<UnpackedBlock>> _blocks;  // per weight, per block
    std::unordered_map<uint32_t, uint32_t> _cmap;  // code point -> glyph
    uint32_t _id = 0;
};

}  // namespace zul
