/*
 * Turns a BakedFont into one byte string and back, and unpacks its glyph images on demand. The
 * string holds a magic and version, a length-prefixed table section with its Adler-32 checksum,
 * then one packed image string per weight. Decoding checks the header and checksum before it
 * parses the tables, and matches the image strings to the block sizes last. The images stay
 * compressed in each weight until unpack_baked_block is called for one block. Writer and reader
 * share no field list, so a change of order or width must be made in both, with FONT_BAKED_VERSION
 * raised.
 */
#include "engine/text/font_file.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/core/bin_io.h"
#include "engine/core/hash.h"
#include "engine/core/image.h"

namespace zul {

namespace {

constexpr char MAGIC[4] = {'Z', 'F', 'N', 'T'};

std::string encode_tables(const BakedFont& f) {
    ByteWriter w;
    w.u64(f.source_size);
    w.u64(f.source_hash);
    w.f32(f.ascent);
    w.f32(f.descent);
    w.f32(f.line_height);
    w.u8(f.has_weight_axis ? 1 : 0);
    w.f32(f.min_weight);
    w.f32(f.max_weight);
    w.u32(uint32_t(f.sdf_em));
    w.u32(uint32_t(f.sdf_spread));
    w.u32(uint32_t(f.kern_units_per_em));
    w.u32(uint32_t(f.codepoints.size()));
    for (const BakedCodepoint& c : f.codepoints) {
        w.u32(c.codepoint);
        w.u32(c.glyph);
    }
    w.u32(uint32_t(f.weights.size()));
    for (const BakedWeight& bw : f.weights) {
        w.f32(bw.weight);
        w.u32(uint32_t(bw.glyphs.size()));
        for (const BakedGlyph& g : bw.glyphs) {
            w.u32(g.glyph);
            w.f32(g.advance);
            w.u8(g.has_image ? 1 : 0);
            w.u16(uint16_t(g.width));
            w.u16(uint16_t(g.height));
            w.i16(int16_t(g.left));
            w.i16(int16_t(g.top));
            // pack_images gives up before a weight has more than 65535 blocks, so the index fits
            // 16 bits.
            w.u16(uint16_t(g.block));
            w.u32(g.offset);
        }
        w.u32(uint32_t(bw.blocks.size()));
        for (const BakedImageBlock& b : bw.blocks) {
            // The start of a block is not written, because the decoder rebuilds it by summing
            // sizes: blocks of 100 and 50 bytes start at 0 and 100.
            w.u32(b.size);
            w.u32(b.unpacked);
        }
        // Pairs grouped by their first glyph, which is then written once per group.
        std::vector<std::pair<size_t, size_t>> runs;  // [begin, end) of each first glyph's pairs
        // Needs the pairs sorted by first glyph: (5,7), (5,9), (8,2) give the runs [0,2) and
        // [2,3). A run stops at 65535 pairs since its length is written in 16 bits; a longer one
        // continues in a second run with the same first glyph, which the decoder accepts.
        for (size_t i = 0; i < bw.kerning.size();) {
            size_t j = i;
            while (j < bw.kerning.size() && bw.kerning[j].first == bw.kerning[i].first && j - i < 0xFFFF) ++j;
            runs.push_back({i, j});
            i = j;
        }
        w.u32(uint32_t(runs.size()));
        for (const auto& [begin, end] : runs) {
            w.u16(bw.kerning[begin].first);
            w.u16(uint16_t(end - begin));
            for (size_t i = begin; i < end; ++i) {
                w.u16(bw.kerning[i].second);
                w.i16(bw.kerning[i].units);
            }
        }
    }
    return w.take();
}

bool finite_all(std::initializer_list<float> values) {
    for (float v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

std::string encode_baked_font(const BakedFont& f) {
    ByteWriter w;
    w.raw(MAGIC, 4);
    w.u32(FONT_BAKED_VERSION);
    const std::string tables = encode_tables(f);
    w.str(tables);
    w.u32(adler32(tables));
    // These strings follow the order of f.weights, the only thing that ties them to their weights
    // when they are read back.
    for (const BakedWeight& bw : f.weights) w.str(bw.packed);
    return w.take();
}

bool decode_baked_font(std::string_view bytes, BakedFont& f, std::string* error) {
    f = BakedFont();
    // Clears the font again on every rejection, so a caller never sees one that is half filled.
    auto fail = [&](const char* why) {
        if (error) *error = why;
        f = BakedFont();
        return false;
    };
    ByteReader file(bytes);
    if (file.raw(4) != std::string_view(MAGIC, 4)) return fail("not a baked font");
    if (file.u32() != FONT_BAKED_VERSION) return fail("a baked font of another format version");
    const uint32_t tables_size = file.u32();
    const std::string_view tables = file.raw(tables_size);
    const uint32_t checksum = file.u32();
    if (!file.ok()) return fail("the font's tables are cut short");
    if (adler32(tables) != checksum) return fail("the font's tables are damaged (checksum)");

    ByteReader r(tables);
    f.source_size = r.u64();
    f.source_hash = r.u64();
    f.ascent = r.f32();
    f.descent = r.f32();
    f.line_height = r.f32();
    f.has_weight_axis = r.u8() != 0;
    f.min_weight = r.f32();
    f.max_weight = r.f32();
    f.sdf_em = int(r.u32());
    f.sdf_spread = int(r.u32());
    const uint32_t kern_units = r.u32();
    // Finiteness is tested first because a NaN would make the minimum and maximum comparison false
    // and pass it.
    if (!r.ok() || !finite_all({f.ascent, f.descent, f.line_height, f.min_weight, f.max_weight}) ||
        f.min_weight > f.max_weight || kern_units == 0 || kern_units > 65536)
        return fail("the font's metrics are wrong");
    f.kern_units_per_em = int(kern_units);
    f.codepoints.resize(r.count(8));
    for (BakedCodepoint& c : f.codepoints) {
        c.codepoint = r.u32();
        c.glyph = r.u32();
    }
    if (!r.ok()) return fail("the code point map is cut short");
    // Neighbours must strictly increase, so a repeated code point is refused as well as a wrong
    // order.
    if (std::adjacent_find(f.codepoints.begin(), f.codepoints.end(), [](const BakedCodepoint& a, const BakedCodepoint& b) {
            return a.codepoint >= b.codepoint;
        }) != f.codepoints.end())
        return fail("the code point map is not sorted");
    f.weights.resize(r.count(16));
    for (BakedWeight& bw : f.weights) {
        bw.weight = r.f32();
        if (!std::isfinite(bw.weight)) return fail("a weight is not a number");
        // 23 is the bytes encode_tables writes per glyph: 4 + 4 + 1 for id, advance and flag, 8
        // for the four 16-bit measures, 2 + 4 for block and offset.
        bw.glyphs.resize(r.count(23));
        for (BakedGlyph& g : bw.glyphs) {
            g.glyph = r.u32();
            g.advance = r.f32();
            g.has_image = r.u8() != 0;
            g.width = r.u16();
            g.height = r.u16();
            g.left = r.i16();
            g.top = r.i16();
            g.block = r.u16();
            g.offset = r.u32();
            if (!std::isfinite(g.advance)) return fail("a glyph's advance is not a number");
            if (g.has_image && (g.width == 0 || g.height == 0)) return fail("a glyph's image is empty");
        }
        if (!r.ok()) return fail("a weight's glyphs are cut short");
        if (std::adjacent_find(bw.glyphs.begin(), bw.glyphs.end(), [](const BakedGlyph& a, const BakedGlyph& b) {
                return a.glyph >= b.glyph;
            }) != bw.glyphs.end())
            return fail("a weight's glyphs are not sorted");
        bw.blocks.resize(r.count(8));
        // Summed in 64 bits so that a total past 32 bits is seen instead of wrapping. The
        // narrowing to b.start loses nothing, as the previous round already checked the sum.
        uint64_t start = 0;
        for (BakedImageBlock& b : bw.blocks) {
            b.start = uint32_t(start);
            b.size = r.u32();
            b.unpacked = r.u32();
            start += b.size;
            if (b.unpacked > BAKED_FONT_MAX_BLOCK || start > UINT32_MAX) return fail("an image block is too large");
        }
        if (!r.ok()) return fail("a weight's image blocks are cut short");
        // Has to wait until the blocks are read, since glyphs come before them in the stream. A 50
        // by 60 image at offset 2000 ends at 5000 and fits a block of 5000 unpacked bytes; at
        // offset 2001 it is refused.
        for (const BakedGlyph& g : bw.glyphs)
            if (g.has_image && (g.block >= bw.blocks.size() || uint64_t(g.offset) + uint64_t(g.width) * uint64_t(g.height) >
                                                                bw.blocks[g.block].unpacked))
                return fail("a glyph's image lies outside its image block");
        const uint32_t runs = r.count(4);
        for (uint32_t i = 0; i < runs && r.ok(); ++i) {
            const uint16_t first = r.u16();
            const uint16_t n = r.u16();
            // The encoder's runs hold at least one pair, so a zero length can only come from bad
            // data.
            if (n == 0) return fail("a weight's kerning has an empty group");
            for (uint16_t k = 0; k < n && r.ok(); ++k) {
                BakedKern kern;
                kern.first = first;
                kern.second = r.u16();
                kern.units = r.i16();
                bw.kerning.push_back(kern);
            }
        }
        if (!r.ok()) return fail("a weight's kerning is cut short");
        // Checked over the flattened list, so the order must also hold from one group to the next.
        if (std::adjacent_find(bw.kerning.begin(), bw.kerning.end(), [](const BakedKern& a, const BakedKern& b) {
                return a.first > b.first || (a.first == b.first && a.second >= b.second);
            }) != bw.kerning.end())
            return fail("a weight's kerning pairs are not sorted");
    }
    if (!r.at_end()) return fail("unexpected bytes after the weights");
    if (std::adjacent_find(f.weights.begin(), f.weights.end(), [](const BakedWeight& a, const BakedWeight& b) {
            return a.weight >= b.weight;
        }) != f.weights.end())
        return fail("the weights are not sorted");

    for (BakedWeight& bw : f.weights) {
        bw.packed = file.str();
        if (!file.ok()) return fail("a weight's images are cut short");
        // Blocks lie back to back, so the end of the last one is the whole length: start 100 plus
        // size 50 needs exactly 150 packed bytes. A weight without blocks needs an empty string.
        const uint64_t packed = bw.blocks.empty() ? 0 : uint64_t(bw.blocks.back().start) + bw.blocks.back().size;
        if (packed != bw.packed.size()) return fail("a weight's images are not the size its blocks add up to");
    }
    if (!file.at_end()) return fail("unexpected bytes after the images");
    return true;
}

bool unpack_baked_block(const BakedWeight& w, size_t block, std::vector<uint8_t>& pixels) {
    pixels.clear();
    if (block >= w.blocks.size()) return false;
    const BakedImageBlock& b = w.blocks[block];
    // Checked here too because a BakedWeight can come straight from bake_font without passing
    // through the decoder.
    if (uint64_t(b.start) + b.size > w.packed.size() || b.unpacked > BAKED_FONT_MAX_BLOCK) return false;
    pixels.resize(b.unpacked);
    if (!zlib_decompress(reinterpret_cast<const uint8_t*>(w.packed.data()) + b.start, b.size, pixels.data(),
                         pixels.size())) {
        pixels.clear();
        return false;
    }
    // Every byte was stored as its difference from the one before it.
    uint8_t prev = 0;
    // A running sum modulo 256 restores the pixels: stored 10, 5, 251 become 10, 15, 10, as 15 +
    // 251 = 266 wraps to 10. The sum runs across glyph borders, so a block can only be restored
    // from its start.
    for (uint8_t& p : pixels) {
        p = uint8_t(p + prev);
        prev = p;
    }
    return true;
}

}  // namespace zul
