// The quick file hash and the Adler-32 checksum of the baked files.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/hash.h"

using namespace zul;

TEST(CoreHash, QuickHashSeesEveryByteAndTheLength) {
    // Every length around the eight- and 32-byte steps, and one changed bit at every place.
    std::string base;
    for (int i = 0; i < 100; ++i) base += char(i * 37 + 11);
    std::set<uint64_t> seen;
    for (size_t n = 0; n <= base.size(); ++n) {
        const std::string_view s(base.data(), n);
        EXPECT_EQ(hash_bytes(s), hash_bytes(std::string(s))) << n;
        EXPECT_TRUE(seen.insert(hash_bytes(s)).second) << "length " << n;
    }
    for (size_t at = 0; at < base.size(); ++at) {
        for (int bit : {0, 7}) {
            std::string changed = base;
            changed[at] = char(changed[at] ^ (1 << bit));
            EXPECT_TRUE(seen.insert(hash_bytes(changed)).second) << "byte " << at << " bit " << bit;
        }
    }
    // Zero bytes added at the end are a different file.
    EXPECT_NE(hash_bytes(std::string(8, '\0')), hash_bytes(std::string(16, '\0')));
    EXPECT_NE(hash_bytes(""), hash_bytes(std::string(1, '\0')));
}

TEST(CoreHash, Adler32MatchesKnownValues) {
    struct Case {
        std::string text;
        uint32_t value;
    };
    const Case cases[] = {{"", 0x00000001u}, {"a", 0x00620062u}, {"Wikipedia", 0x11E60398u}};
    for (const Case& c : cases) EXPECT_EQ(adler32(c.text), c.value) << c.text;
    // Past the 5552-byte step the sums are reduced modulo 65521 on the way: the same as the
    // definition worked out byte by byte.
    const std::string ones(6000, char(0xFF));
    uint64_t a = 1, b = 0;
    for (char ch : ones) {
        a = (a + uint8_t(ch)) % 65521;
        b = (b + a) % 65521;
    }
    EXPECT_EQ(adler32(ones), uint32_t((b << 16) | a));
}
