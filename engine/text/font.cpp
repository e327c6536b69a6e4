#include "engine/text/font.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "engine/core/hash.h"
#include "engine/core/res.h"
#include "engine/text/utf8.h"
#ifdef ZUL_HAVE_BAKERS
#include "engine/text/font_bake.h"
#endif

namespace zul {

namespace {

// The baked form of a font file when it is there and was made from the file as it is now (a
// font file that is not there, as in the browser's packed data, is taken as unchanged).
bool load_baked(const std::string& full_path, BakedFont& out, std::string& error) {
    std::string bytes;
    if (read_file_bytes(full_path, bytes) && bytes.compare(0, 4, "ZFNT") == 0)
        return decode_baked_font(bytes, out, &error);
    std::string source;
    source.swap(bytes);
    const std::string baked = baked_path(full_path, FONT_BAKED_SUFFIX);
    if (baked.empty() || !read_file_bytes(baked, bytes)) {
        error = full_path + ": no baked font";
        return false;
    }
    if (!decode_baked_font(bytes, out, &error)) {
        error = baked + ": " + error;
        return false;
    }
    if (!source.empty() && (source.size() != out.source_size || hash_text(source) != out.source_hash)) {
        error = baked + ": baked from another version of the font file";
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<Font> Font::from_baked(BakedFont baked) {
    if (baked.weights.empty()) return nullptr;
    std::shared_ptr<Font> font(new Font());
    static std::atomic<uint32_t> next_id{1};
    font->_id = next_id++;
    font->_baked = std::move(baked);
    for (const BakedCodepoint& c : font->_baked.codepoints) font->_cmap[c.codepoint] = c.glyph;
    return font;
}

std::shared_ptr<Font> Font::load(const std::string& full_path, std::string* error) {
    BakedFont baked;
    std::string why;
    if (load_baked(full_path, baked, why)) return from_baked(std::move(baked));
#ifdef ZUL_HAVE_BAKERS
    // No up-to-date baked form (a font added after the last build, a test's own file): the
    // native build bakes it now for the characters of the game's texts.
    if (std::unique_ptr<FontSource> src = FontSource::load(full_path)) {
        std::vector<uint32_t> cps = base_codepoints();
        for (const char* lang : {"lang/en.json", "lang/vi.json"}) {
            std::string text;
            if (res_read_text(lang, text)) {
                const std::vector<uint32_t> more = drawable_codepoints(text);
                cps.insert(cps.end(), more.begin(), more.end());
            }
        }
        if (bake_font(*src, cps, BAKED_FONT_WEIGHTS, baked)) return from_baked(std::move(baked));
    }
    why = full_path + ": cannot read the font";
#endif
    if (error) *error = why;
    return nullptr;
}

std::shared_ptr<Font> Font::shared(const std::string& res_rel_path) {
    // The loaded fonts of the process: a font file is read once however many labels use it.
    static std::mutex lock;
    static std::unordered_map<std::string, std::shared_ptr<Font>> fonts;
    std::lock_guard<std::mutex> guard(lock);
    const std::string path = res_path(res_rel_path);
    auto it = fonts.find(path);
    if (it != fonts.end()) return it->second;
    // A font that cannot be read is remembered too, so text layout does not retry the file
    // on every pass.
    std::shared_ptr<Font> f = load(path);
    fonts[path] = f;
    return f;
}

std::vector<float> Font::weights() const {
    std::vector<float> out;
    for (const BakedWeight& w : _baked.weights) out.push_back(w.weight);
    return out;
}

const BakedWeight& Font::_weight(float weight) const {
    if (!_baked.has_weight_axis) weight = DEFAULT_WEIGHT;
    weight = std::clamp(std::isfinite(weight) ? weight : DEFAULT_WEIGHT, _baked.min_weight, _baked.max_weight);
    weight = float(std::lround(weight));
    const BakedWeight* best = &_baked.weights.front();
    for (const BakedWeight& w : _baked.weights)
        if (std::fabs(w.weight - weight) < std::fabs(best->weight - weight)) best = &w;
    return *best;
}

float Font::baked_weight(float weight) const { return _weight(weight).weight; }

const BakedGlyph* Font::_glyph(const BakedWeight& w, uint32_t glyph) const {
    auto it = std::lower_bound(w.glyphs.begin(), w.glyphs.end(), glyph,
                               [](const BakedGlyph& g, uint32_t id) { return g.glyph < id; });
    return it != w.glyphs.end() && it->glyph == glyph ? &*it : nullptr;
}

uint32_t Font::glyph_index(uint32_t codepoint) const {
    auto it = _cmap.find(codepoint);
    return it == _cmap.end() ? 0u : it->second;
}

void Font::shape(std::string_view utf8, float weight, std::vector<ShapedGlyph>& out) const {
    out.clear();
    if (utf8.empty()) return;
    const BakedWeight& w = _weight(weight);
    const std::vector<BakedKern>& kerning = w.kerning;  // sorted by pair: searched, no table built at load
    size_t pos = 0;
    uint32_t cp = 0;
    while (true) {
        const size_t start = pos;
        if (!utf8_next(utf8, pos, cp)) break;
        ShapedGlyph g;
        g.glyph = glyph_index(cp);
        g.cluster = uint32_t(start);
        if (const BakedGlyph* bg = _glyph(w, g.glyph)) g.advance = bg->advance;
        if (!out.empty() && !kerning.empty()) {
            const uint32_t first = out.back().glyph;
            auto k = std::lower_bound(kerning.begin(), kerning.end(), BakedKern{first, g.glyph, 0.0f},
                                      [](const BakedKern& a, const BakedKern& b) {
                                          return a.first < b.first || (a.first == b.first && a.second < b.second);
                                      });
            if (k != kerning.end() && k->first == first && k->second == g.glyph) out.back().advance += k->adjust;
        }
        out.push_back(g);
    }
}

bool Font::render_sdf(uint32_t glyph, float weight, GlyphSdf& out) const {
    out = GlyphSdf();
    const BakedWeight& w = _weight(weight);
    const BakedGlyph* g = _glyph(w, glyph);
    if (g == nullptr || !decode_baked_glyph(w, *g, out.pixels)) return false;
    out.width = g->width;
    out.height = g->height;
    out.left = g->left;
    out.top = g->top;
    return true;
}

}  // namespace zul
