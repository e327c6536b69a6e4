// A variable font loaded once from a file: HarfBuzz shapes text (kerning, marks, ligatures)
// and FreeType renders signed-distance glyph images, both at a chosen `wght` axis value.
// Measuring and shaping need no GL, so layout works in headless runs. Faces for each weight
// are made on first use and kept.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Loads a font file by its full path; null when it cannot be read or parsed.
    static std::shared_ptr<Font> load(const std::string& full_path);
    // The font of a resource path, loaded once and shared; null when unreadable.
    static std::shared_ptr<Font> shared(const std::string& res_rel_path);

    // Vertical metrics in em units.
    float ascent() const { return _ascent; }
    float descent() const { return _descent; }  // positive below the baseline
    float line_height() const { return _line_height; }
    bool has_weight_axis() const { return _wght_axis >= 0; }
    float min_weight() const { return _wght_min; }
    float max_weight() const { return _wght_max; }

    // Shapes one line of UTF-8 text (no line breaks) at the weight.
    void shape(std::string_view utf8, float weight, std::vector<ShapedGlyph>& out);
    // Renders a glyph's distance image at the weight; false for glyphs without an outline
    // (spaces), which need no image.
    bool render_sdf(uint32_t glyph, float weight, GlyphSdf& out);
    // The glyph for a code point (0 when the font has none).
    uint32_t glyph_index(uint32_t codepoint);
    // A number unique to this font among all fonts loaded in the process.
    uint32_t id() const { return _id; }

private:
    Font() = default;
    struct Instance;
    Instance* _instance(float weight);

    std::string _bytes;
    void* _ft_library = nullptr;  // FT_Library
    void* _hb_face = nullptr;     // hb_face_t*
    std::map<int, std::unique_ptr<Instance>> _instances;  // by weight
    uint32_t _id = 0;
    int _upem = 1000;
    int _wght_axis = -1;
    float _wght_min = 400.0f;
    float _wght_max = 400.0f;
    float _ascent = 0.8f;
    float _descent = 0.2f;
    float _line_height = 1.2f;
};

}  // namespace zul
