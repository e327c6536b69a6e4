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
    if (!source.empty() && (source.size() != out.source_size || hash_bytes(source) != out.source_hash)) {
        error = baked + ": baked from another version of the font file";
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<Font> Font::from_baked(BakedFont baked) {
    if (baked.weights.empty() || baked.kern_units_per_em <= 0) return nullptr;
    std::shared_ptr<Font> font(new Font());
    static std::atomic<uint32_t> next_id{1};
    font->_id = next_id++;
    font->_baked = std::move(baked);
    for (const BakedCodepoint& c : font->_baked.codepoints) font->_cmap[c.codepoint] = c.glyph;
    font->_blocks.resize(font->_baked.weights.size());
    for (size_t i = 0; i < font->_blocks.size(); ++i) font->_blocks[i].resize(font->_baked.weights[i].blocks.size());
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
    const float kern_unit = 1.0f / float(_baked.kern_units_per_em);
    size_t pos = 0;
    uint32_t cp = 0;
    while (true) {
        const size_t start = pos;
        if (!utf8_next(utf8, pos, cp)) break;
        ShapedGlyph g;
        g.glyph = glyph_index(cp);
        g.cluster = uint32_t(start);
        if (const BakedGlyph* bg = _glyph(w, g.glyph)) g.advance = bg->advance;
        // Kerning pairs name glyphs in 16 bits (the baker refuses fonts with more glyphs).
        if (!out.empty() && !kerning.empty() && out.back().glyph <= 0xFFFF && g.glyph <= 0xFFFF) {
            const BakedKern key{uint16_t(out.back().glyph), uint16_t(g.glyph), 0};
            auto k = std::lower_bound(kerning.begin(), kerning.end(), key, [](const BakedKern& a, const BakedKern& b) {
                return a.first < b.first || (a.first == b.first && a.second < b.second);
            });
            if (k != kerning.end() && k->first == key.first && k->second == key.second)
                out.back().advance += float(k->units) * kern_unit;
        }
        out.push_back(g);
    }
}

const std::vector<uint8_t>* Font::_block(const BakedWeight& w, uint32_t block) const {
    std::vector<UnpackedBlock>& blocks = _blocks[size_t(&w - _baked.weights.data())];
    if (block >= blocks.size()) return nullptr;
    UnpackedBlock& b = blocks[block];
    if (b.state == UnpackedBlock::NOT_YET)
        b.state = unpack_baked_block(w, block, b.pixels) ? UnpackedBlock::READY : UnpackedBlock::DAMAGED;
    return b.state == UnpackedBlock::READY ? &b.pixels : nullptr;
}

bool Font::render_sdf(uint32_t glyph, float weight, GlyphSdf& out) const {
    out = GlyphSdf();
    const BakedWeight& w = _weight(weight);
    const BakedGlyph* g = _glyph(w, glyph);
    if (g == nullptr || !g->has_image) return false;
    const std::vector<uint8_t>* pixels = _block(w, g->block);
    const size_t size = size_t(g->width) * size_t(g->height);
    // (decode_baked_font checked that every image lies inside its block's unpacked size.)
    if (pixels == nullptr || size_t(g->offset) + size > pixels->size()) return false;
    out.width = g->width;
    out.height = g->height;
    out.left = g->left;
    out.top = g->top;
    out.pixels.assign(pixels->begin() + ptrdiff_t(g->offset), pixels->begin() + ptrdiff_t(g->offset + size));
    return true;
}

}  // namespace zul
