/*
 * Looks a glyph up by font, rounded weight and id; on a miss it is rendered into _scratch, given
 * room on a shelf and copied row by row into the shared pixels. The copied rows join the dirty
 * range, which mark_clean() empties. Clearing drops every entry and raises the generation, so
 * places and references from get() hold only until then.
 */
#include "engine/text/glyph_atlas.h"

#include <algorithm>
#include <cmath>

namespace zul {

GlyphAtlas::GlyphAtlas() : _pixels(size_t(SIZE) * SIZE, 0) {}

GlyphAtlas& GlyphAtlas::shared() {
    static GlyphAtlas atlas;
    return atlas;
}

void GlyphAtlas::_clear() {
    std::fill(_pixels.begin(), _pixels.end(), uint8_t(0));
    _glyphs.clear();
    _shelf_x = _shelf_y = _shelf_h = 0;
    _dirty_top = 0;
    _dirty_bottom = SIZE;
    ++_generation;
}

void GlyphAtlas::mark_clean() { _dirty_top = _dirty_bottom = 0; }

bool GlyphAtlas::_place(int w, int h, int& x, int& y) {
    // Padding goes to the right and below: a 40x50 image in an empty atlas takes (0, 0), the next
    // one starts at x = 41, and the next shelf at y = 51 or lower.
    if (w + PADDING > SIZE || h + PADDING > SIZE) return false;
    if (_shelf_x + w + PADDING > SIZE) {  // next shelf
        _shelf_y += _shelf_h;
        _shelf_x = 0;
        _shelf_h = 0;
    }
    if (_shelf_y + h + PADDING > SIZE) return false;
    x = _shelf_x;
    y = _shelf_y;
    _shelf_x += w + PADDING;
    _shelf_h = std::max(_shelf_h, h + PADDING);
    return true;
}

const AtlasGlyph& GlyphAtlas::get(Font& font, uint32_t glyph, float weight) {
    // Key: font, weight and glyph id.
    const uint64_t font_bits = uint64_t(font.id()) & 0xFFFFu;
    // Font 1, weight 700, glyph 5 gives 0x000102BC00000005; weights 699.8 and 700.2 share that
    // entry.
    const uint64_t key = (font_bits << 48) | (uint64_t(std::lround(weight)) & 0xFFFFu) << 32 | glyph;
    auto it = _glyphs.find(key);
    if (it != _glyphs.end()) return it->second;

    AtlasGlyph entry;
    if (font.render_sdf(glyph, weight, _scratch)) {
        int x = 0;
        int y = 0;
        if (!_place(_scratch.width, _scratch.height, x, y)) {
            _clear();
            if (!_place(_scratch.width, _scratch.height, x, y)) return _glyphs[key] = entry;
        }
        for (int row = 0; row < _scratch.height; ++row)
            std::copy_n(_scratch.pixels.data() + size_t(row) * _scratch.width, _scratch.width,
                        _pixels.data() + size_t(y + row) * SIZE + x);
        entry.has_image = true;
        entry.x = x;
        entry.y = y;
        entry.width = _scratch.width;
        entry.height = _scratch.height;
        entry.left = _scratch.left;
        entry.top = _scratch.top;
        if (_dirty_bottom <= _dirty_top) {
            _dirty_top = y;
            _dirty_bottom = y + _scratch.height;
        } else {
            _dirty_top = std::min(_dirty_top, y);
            _dirty_bottom = std::max(_dirty_bottom, y + _scratch.height);
        }
    }
    // Glyphs without an image are stored too, so later lookups do not render them again.
    return _glyphs[key] = entry;
}

}  // namespace zul
