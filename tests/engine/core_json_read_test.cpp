// JSON reading: texts beyond the nesting, size and count bounds are refused with one line before
// the parser sees them, and ordinary documents (strings holding brackets included) still parse.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/json_read.h"

namespace zul {
namespace {

std::string nested(size_t depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

std::string map_with_keys(size_t n) {
    std::string text = "{";
    for (size_t i = 0; i < n; ++i) text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":1";
    return text + "}";
}

TEST(JsonRead, BoundsRefuseHostileTextsWithOneLine) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
    };
    const Case cases[] = {
        {"depth at the bound", nested(JSON_MAX_DEPTH), true},
        {"one level deeper", nested(JSON_MAX_DEPTH + 1), false},
        {"the crash that was", "{\"g\":{\"x\":" + nested(100000) + ",\"coins\":1}}", false},
        {"deep maps", std::string(200000, '{'), false},
        {"brackets inside a text do not count", "{\"t\":\"" + std::string(5000, '[') + "\\\"\"}", true},
        {"keys at the bound", map_with_keys(JSON_MAX_MAP_KEYS), true},
        {"one key more", map_with_keys(JSON_MAX_MAP_KEYS + 1), false},
        {"a long list is fine", "[1" + [] {
             std::string items;
             for (size_t i = 0; i < JSON_MAX_MAP_KEYS * 2; ++i) items += ",1";
             return items;
         }() + "]", true},
        {"a long bad token gives a short line", "[" + std::string(100000, '1') + "]", false},
        {"huge number", "[1e999]", false},
        {"not json", "{\"a\":", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json doc = Json::object();
        std::string error;
        EXPECT_EQ(json_parse(c.text, doc, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            EXPECT_LT(error.size(), 300u) << error;
            EXPECT_TRUE(doc.is_object() && doc.empty());  // left unchanged
        }
    }
}

TEST(JsonRead, FilesLargerThanTheBoundAreRefusedUnread) {
    char tmpl[] = "/tmp/zul_json_read_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/big.json";
    {
        std::ofstream out(path, std::ios::binary);
        out << "[\"" << std::string(4096, 'x') << "\"]";
    }
    Json doc;
    std::string error;
    EXPECT_TRUE(json_read_file(path, doc, &error, 8192)) << error;
    EXPECT_FALSE(json_read_file(path, doc, &error, 4096));
    EXPECT_NE(error.find("larger than 4096 bytes"), std::string::npos) << error;
    std::string text = "kept?";
    EXPECT_FALSE(read_file_bounded(path, text, 100, &error));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(json_read_file(std::string(tmpl) + "/missing.json", doc, &error));
    EXPECT_EQ(error, "cannot open file");
    std::filesystem::remove_all(tmpl);
}

}  // namespace
}  // namespace zul
