// A stable integer hash: the same input gives the same value on every run and machine
// (unlike std::hash). Used to derive seeds, e.g. the arena's prop scatter per biome.
#pragma once
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <type_traits>

namespace zul {

// SplitMix64 finaliser of the value.
inline uint64_t hash_int(uint64_t x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// FNV-1a over the bytes, then the same finaliser.
inline uint64_t hash_text(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return hash_int(h);
}

// A quick hash of many bytes, for telling whether a large file (a font, a model) is the one
// something was made from: eight bytes a step in four independent lanes, several times faster
// than hash_text on megabytes. Words are read little-endian (every machine the game builds for
// is), so the value is the same wherever it is computed.
inline uint64_t hash_bytes(std::string_view s) {
    static_assert(std::endian::native == std::endian::little, "hash_bytes reads little-endian words");
    constexpr uint64_t K = 0x9e3779b97f4a7c15ULL;
    auto mix = [](uint64_t l, uint64_t w) {
        l = (l ^ w) * K;
        return l ^ (l >> 32);
    };
    auto word = [&](size_t at) {
        uint64_t w = 0;
        std::memcpy(&w, s.data() + at, 8);
        return w;
    };
    uint64_t a = 0x243f6a8885a308d3ULL, b = 0x13198a2e03707344ULL, c = 0xa4093822299f31d0ULL, d = 0x082efa98ec4e6c89ULL;
    size_t i = 0;
    for (; i + 32 <= s.size(); i += 32) {
        a = mix(a, word(i));
        b = mix(b, word(i + 8));
        c = mix(c, word(i + 16));
        d = mix(d, word(i + 24));
    }
    for (; i + 8 <= s.size(); i += 8) a = mix(a, word(i));
    uint64_t tail = 0;
    for (size_t k = 0; i + k < s.size(); ++k) tail |= uint64_t(uint8_t(s[i + k])) << (8 * k);
    b = mix(b, tail);
    uint64_t h = hash_int(s.size());
    for (uint64_t l : {a, b, c, d}) h = hash_int(h ^ l);
    return h;
}

// The Adler-32 checksum of zlib streams (RFC 1950): a quick check that stored bytes are the ones
// written, used by the baked files.
inline uint32_t adler32(std::string_view s) {
    uint32_t a = 1, b = 0;
    size_t i = 0;
    while (i < s.size()) {
        // 5552 bytes is the most that can be summed before b could overflow 32 bits.
        const size_t end = std::min(s.size(), i + 5552);
        for (; i < end; ++i) {
            a += uint8_t(s[i]);
            b += a;
        }
        a %= 65521u;
        b %= 65521u;
    }
    return (b << 16) | a;
}

// A running FNV-1a hash fed piece by piece; used to tell whether a frame's inputs are the same
// as the last drawn frame's. Feed plain values without padding bytes (numbers, pointers, float
// arrays), never whole structs that contain bools next to floats.
struct ByteHasher {
    uint64_t value = 0xcbf29ce484222325ULL;
    void bytes(const void* p, size_t n) {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            value ^= b[i];
            value *= 0x100000001b3ULL;
        }
    }
    template <class T>
    void add(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        bytes(&v, sizeof(v));
    }
};

}  // namespace zul
