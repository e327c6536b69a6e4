// The glyph atlas: one single-channel image holding the distance images of every glyph in
// use, for every size (distance fields scale, so one image per glyph and weight serves all
// sizes and the 3D texts). Glyphs are added on first draw with shelf packing; the renderer
// uploads the rows that changed. When the image is full it is cleared and refilled.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/text/font.h"

namespace zul {

struct AtlasGlyph {
    bool has_image = false;  // false for blank glyphs such as spaces
    int x = 0;               // image rectangle in the atlas, pixels
    int y = 0;
    int width = 0;
    int height = 0;
    int left = 0;  // from the pen position, in distance-image pixels (SDF_EM per em)
    int top = 0;
};

class GlyphAtlas {
public:
    static constexpr int SIZE = 2048;
    static constexpr int PADDING = 1;

    GlyphAtlas();

    // The atlas entry of a glyph at a weight, rendering it when it is new. A blank entry when
    // it cannot be drawn.
    const AtlasGlyph& get(Font& font, uint32_t glyph, float weight);

    const uint8_t* pixels() const { return _pixels.data(); }
    // Rows [dirty_top, dirty_bottom) changed since the last mark_clean(); empty when equal.
    int dirty_top() const { return _dirty_top; }
    int dirty_bottom() const { return _dirty_bottom; }
    void mark_clean();
    // Counts every clearing of a full atlas; text laid out before must look its glyphs up again.
    uint32_t generation() const { return _generation; }
    size_t glyph_count() const { return _glyphs.size(); }

    // The atlas shared by all text drawing.
    static GlyphAtlas& shared();

private:
    void _clear();
    bool _place(int w, int h, int& x, int& y);

    std::vector<uint8_t> _pixels;
    std::unordered_map<uint64_t, AtlasGlyph> _glyphs;
    GlyphSdf _scratch;
    int _shelf_x = 0;
    int _shelf_y = 0;
    int _shelf_h = 0;
    int _dirty_top = 0;
    int _dirty_bottom = 0;
    uint32_t _generation = 0;
};

}  // namespace zul
