// A stable integer hash: the same input gives the same value on every run and machine
// (unlike std::hash). Used to derive seeds, e.g. the arena's prop scatter per biome.
#pragma once
#include <algorithm>
#include <cstdint>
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
