// UTF-8 decoding for text shaping: one code point at a time, with the byte offset where it
// starts (the glyph's cluster). A malformed sequence gives U+FFFD for its first byte and goes on
// with the next byte, as text shapers do.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace zul {

inline constexpr uint32_t UTF8_REPLACEMENT = 0xFFFD;

// Decodes the code point at `pos` and moves `pos` past it; false at the end of the text.
inline bool utf8_next(std::string_view s, size_t& pos, uint32_t& cp) {
    if (pos >= s.size()) return false;
    const uint8_t b0 = uint8_t(s[pos]);
    int len = 0;
    uint32_t min = 0;
    if (b0 < 0x80) {
        cp = b0;
        pos += 1;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        cp = UTF8_REPLACEMENT;
        pos += 1;
        return true;
    }
    if (pos + size_t(len) > s.size()) {
        cp = UTF8_REPLACEMENT;
        pos += 1;
        return true;
    }
    for (int i = 1; i < len; ++i) {
        const uint8_t b = uint8_t(s[pos + size_t(i)]);
        if ((b & 0xC0) != 0x80) {
            cp = UTF8_REPLACEMENT;
            pos += 1;
            return true;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        cp = UTF8_REPLACEMENT;
        pos += 1;
        return true;
    }
    pos += size_t(len);
    return true;
}

// Appends the UTF-8 bytes of a code point.
inline void utf8_append(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

}  // namespace zul
