// The font baker of the native build: a variable font read with FreeType and shaped with
// HarfBuzz at any `wght` value (FontSource), and the bake that turns it into a BakedFont for a
// set of code points and weights: glyph advances, pair kerning and distance images per weight,
// packed in blocks (font_file.h). Distance images are computed from FreeType's anti-aliased
// coverage bitmap, not from the outlines: the variable font's glyphs are made of overlapping
// contours, and a field computed from the contours would leave holes where they overlap. Not
// part of the browser build.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/font.h"
#include "engine/text/font_file.h"

namespace zul {

class FontSource {
public:
    ~FontSource();
    FontSource(const FontSource&) = delete;
    FontSource& operator=(const FontSource&) = delete;

    // Loads a font file by its full path; null when it cannot be read or parsed.
    static std::unique_ptr<FontSource> load(const std::string& full_path);

    const std::string& bytes() const { return _bytes; }
    float ascent() const { return _ascent; }
    float descent() const { return _descent; }
    float line_height() const { return _line_height; }
    bool has_weight_axis() const { return _wght_axis >= 0; }
    float min_weight() const { return _wght_min; }
    float max_weight() const { return _wght_max; }
    // The weight actually used for a requested one (clamped to the axis, whole units).
    float effective_weight(float weight) const;

    // Shapes one line of UTF-8 text with HarfBuzz at the weight (without contextual alternates,
    // like the baked font).
    void shape(std::string_view utf8, float weight, std::vector<ShapedGlyph>& out);
    // A glyph's advance on its own, em.
    float advance(uint32_t glyph, float weight);
    // Renders a glyph's distance image at the weight; false for glyphs without an outline.
    bool render_sdf(uint32_t glyph, float weight, GlyphSdf& out);
    uint32_t glyph_index(uint32_t codepoint);
    // The font's design units per em: HarfBuzz's measures are whole multiples of 1 / this.
    int units_per_em() const { return _upem; }

private:
    FontSource() = default;
    struct Instance;
    Instance* _instance(float weight);

    std::string _bytes;
    void* _ft_library = nullptr;  // FT_Library
    void* _hb_face = nullptr;     // hb_face_t*
    std::map<int, std::unique_ptr<Instance>> _instances;  // by weight
    int _upem = 1000;
    int _wght_axis = -1;
    float _wght_min = 400.0f;
    float _wght_max = 400.0f;
    float _ascent = 0.8f;
    float _descent = 0.2f;
    float _line_height = 1.2f;
};

// The weights the game's text uses: labels 700 (the theme's and the default), buttons and the
// floating effects 800, titles and the studio's name 900. Only these are baked (each weight is a
// quarter of the file the browser downloads); any other weight draws with the nearest of them.
inline const std::vector<float> BAKED_FONT_WEIGHTS = {700.0f, 800.0f, 900.0f};

// The code points of UTF-8 text that can be drawn (no control characters), sorted, unique.
std::vector<uint32_t> drawable_codepoints(std::string_view utf8);
// Printable ASCII and every letter of the Vietnamese alphabet: always baked, so numbers and any
// text in either language (news and messages that come from outside too) never miss a glyph.
std::vector<uint32_t> base_codepoints();

// One image block's packed stream (zlib, best compression) of glyph images laid one after
// another: what unpack_baked_block (font_file.h) unpacks. Empty when it cannot be packed.
std::string pack_baked_block(const std::vector<uint8_t>& pixels);

// Bakes a font file for the code points (those the font lacks are left out) at the weights.
// False for a font the baked form cannot hold: more than 65536 glyphs, kerning that is not in
// whole font units or beyond 16 bits.
bool bake_font(const std::string& full_path, const std::vector<uint32_t>& codepoints, const std::vector<float>& weights,
               BakedFont& out, std::string* error = nullptr);
bool bake_font(FontSource& source, const std::vector<uint32_t>& codepoints, const std::vector<float>& weights,
               BakedFont& out);

}  // namespace zul
