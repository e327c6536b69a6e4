// Text layout: shapes text with a font at a size and weight, breaks it into lines at line
// breaks and (when a width is given) between words, and aligns each line. The result is glyph
// positions in pixels with the origin at the top left of the text block; no GL involved.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/font.h"

namespace zul {

enum class HAlign { LEFT, CENTER, RIGHT };

struct TextParams {
    float size = 34.0f;  // pixels per em
    float weight = Font::DEFAULT_WEIGHT;
    float wrap_width = 0.0f;   // > 0: break lines between words to fit this width
    float align_width = 0.0f;  // width that lines are aligned in (0: the widest line)
    HAlign align = HAlign::LEFT;
    float line_spacing = 1.0f;  // multiplies the font's line height
};

struct PlacedGlyph {
    uint32_t glyph = 0;
    float x = 0.0f;  // pen position, pixels from the block's left
    float y = 0.0f;  // baseline, pixels from the block's top
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<float> line_widths;
    float width = 0.0f;   // widest line
    float height = 0.0f;  // all lines
    float size = 0.0f;
    float weight = 0.0f;
    int line_count() const { return int(line_widths.size()); }
};

// Lays out UTF-8 text; an empty text gives no lines and zero size.
TextLayout layout_text(const Font& font, std::string_view text, const TextParams& params);

// The same layout from any shaper of single lines (the font's vertical metrics in em): lets the
// baked font's layout be checked against the font file's own shaping.
using LineShaper = std::function<void(std::string_view line, float weight, std::vector<ShapedGlyph>& out)>;
TextLayout layout_text_with(const LineShaper& shape, float ascent, float line_height, std::string_view text,
                            const TextParams& params);

}  // namespace zul
