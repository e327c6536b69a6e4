/*
 * Splits text at line breaks, shapes each paragraph as a whole, and cuts the shaped glyphs into
 * lines by greedy word wrap. layout_text() only passes the font on as a shaper; layout_text_with()
 * works in two passes, because alignment may need the widest line, known only once every paragraph
 * is wrapped. Advances and offsets are multiplied by the size to give pixels, with y growing
 * downwards.
 */
#include "engine/text/text_layout.h"

#include <algorithm>

namespace zul {

namespace {

struct LineRun {
    size_t first = 0;  // glyph range in the paragraph's shaped run
    size_t last = 0;
    float width = 0.0f;
};

// The cluster is a byte offset into the paragraph, so the glyphs must come from shaping this same
// view.
bool is_space(std::string_view para, uint32_t cluster) {
    return cluster < para.size() && (para[cluster] == ' ' || para[cluster] == '\t');
}

// Greedy word wrap of one shaped paragraph: a line ends before the word that would overflow.
// A single word wider than the width stays whole on its own line.
void wrap_paragraph(std::string_view para, const std::vector<ShapedGlyph>& g, float size, float wrap,
                    std::vector<LineRun>& lines) {
    size_t start = 0;
    const size_t n = g.size();
    while (start < n) {
        // Skip spaces at the start of a wrapped line.
        while (start < n && is_space(para, g[start].cluster) && !lines.empty()) ++start;
        if (start >= n) break;
        float pen = 0.0f;
        size_t i = start;
        size_t last_break = start;  // the first space after the last word that fit
        float width_at_break = 0.0f;
        bool broke = false;
        for (; i < n; ++i) {
            const bool space = is_space(para, g[i].cluster);
            // Only the first space of a run marks a break, so the width leaves out all spaces
            // before the next word. Leading spaces offer no break.
            if (space && i > start && !is_space(para, g[i - 1].cluster)) {
                last_break = i;
                width_at_break = pen;
            }
            const float next = pen + g[i].advance * size;
            // Spaces may hang over the edge, and a word with no break before it goes on. For "ab
            // cd ef" at 10 pixels a glyph and a wrap of 55, the e would reach 70, so the line ends
            // at the second space, 50 wide.
            if (wrap > 0.0f && !space && next > wrap && last_break > start) {
                broke = true;
                break;
            }
            pen = next;
        }
        if (broke) {
            lines.push_back({start, last_break, width_at_break});
            start = last_break;
        } else {
            // The rest fits: trailing spaces do not count toward the width.
            float w = pen;
            size_t end = n;
            while (end > start && is_space(para, g[end - 1].cluster)) w -= g[--end].advance * size;
            // The glyph range keeps the trailing spaces; max() catches a rounding error below
            // zero.
            lines.push_back({start, n, std::max(0.0f, w)});
            start = n;
        }
    }
}

}  // namespace

TextLayout layout_text(const Font& font, std::string_view text, const TextParams& p) {
    const LineShaper shape = [&font](std::string_view line, float weight, std::vector<ShapedGlyph>& out) {
        font.shape(line, weight, out);
    };
    return layout_text_with(shape, font.ascent(), font.line_height(), text, p);
}

TextLayout layout_text_with(const LineShaper& shape, float font_ascent, float font_line_height, std::string_view text,
                            const TextParams& p) {
    TextLayout out;
    out.size = p.size;
    out.weight = p.weight;
    if (text.empty() || p.size <= 0.0f) return out;
    const float line_h = font_line_height * p.size * p.line_spacing;
    const float ascent = font_ascent * p.size;

    struct Pending {
        std::vector<ShapedGlyph> glyphs;
        std::vector<LineRun> lines;
    };
    std::vector<Pending> paragraphs;
    size_t pos = 0;
    // The <= lets a final line break add an empty line: "a\n" gives two lines.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view para = text.substr(pos, nl - pos);
        // Drops the carriage return of a CRLF line ending before shaping.
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        Pending pend;
        shape(para, p.weight, pend.glyphs);
        wrap_paragraph(para, pend.glyphs, p.size, p.wrap_width, pend.lines);
        if (pend.lines.empty()) pend.lines.push_back({0, 0, 0.0f});  // an empty line still takes room
        for (const LineRun& l : pend.lines) out.width = std::max(out.width, l.width);
        paragraphs.push_back(std::move(pend));
        pos = nl + 1;
    }

    const float box = p.align_width > 0.0f ? p.align_width : out.width;
    int line_i = 0;
    for (const Pending& para : paragraphs) {
        for (const LineRun& l : para.lines) {
            float x = 0.0f;
            if (p.align == HAlign::CENTER) x = (box - l.width) * 0.5f;
            if (p.align == HAlign::RIGHT) x = box - l.width;
            // With size 20, ascent 0.8, line height 1.2 and spacing 1, baselines fall at 16, 40
            // and 64.
            const float baseline = ascent + float(line_i) * line_h;
            for (size_t i = l.first; i < l.last; ++i) {
                const ShapedGlyph& g = para.glyphs[i];
                // The offsets shift this glyph alone; the pen moves on by the advance only.
                out.glyphs.push_back({g.glyph, x + g.x_offset * p.size, baseline - g.y_offset * p.size});
                x += g.advance * p.size;
            }
            out.line_widths.push_back(l.width);
            ++line_i;
        }
    }
    out.height = float(line_i) * line_h;
    return out;
}

}  // namespace zul
