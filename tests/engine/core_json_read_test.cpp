// JSON reading: texts beyond the nesting, size and count bounds are refused with one line while
// they are read, ordinary documents (strings holding brackets included) still parse, repeated
// keys follow the chosen rule, and only regular files are read.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/json_read.h"

namespace zul {
namespace {

// Checks the JSON reader on texts and on files: what is refused, what the error says, and what the
// caller's objects hold afterwards. The two helpers build texts that sit on a bound or just past
// it, so a table can pair the last accepted size with the first refused one. Text cases go
// straight to json_parse, file cases through read_file_bounded or json_read_file. Tests that need
// files make their own folder under /tmp and remove it as their last step.
std::string nested(size_t depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

// The keys k0, k1 and so on are all different, so the count alone decides whether the map is
// accepted and the rule for repeated keys plays no part. With n = 2 the text is {"k0":1,"k1":1},
// with n = 0 it is {}.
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
             // The leading 1 and twice 10000 more items make a list of 20001. The key bound holds
             // for maps only, and the list stays well under the 200000 entries a document may
             // have.
             for (size_t i = 0; i < JSON_MAX_MAP_KEYS * 2; ++i) items += ",1";
             return items;
         }() + "]", true},
        {"a long bad token gives a short line", "[" + std::string(100000, '1') + "]", false},
        {"huge number", "[1e999]", false},
        {"not json", "{\"a\":", false},
        // many maps each within the bound: the whole document is still refused
        {"sixty maps of the largest size", "[" + [] {
             std::string maps;
             // Each map is exactly at its own bound, but 60 times 10000 keys is three times what
             // one document may hold.
             for (int i = 0; i < 60; ++i) maps += (i ? "," : "") + map_with_keys(JSON_MAX_MAP_KEYS);
             return maps;
         }() + "]", false},
        {"entries at the bound", "[" + [] {
             std::string maps;
             // A map counts as one entry of the list besides its keys, hence the minus one: 200000
             // / 10000 gives 20 maps, each 1 + 9999 entries, together exactly 200000.
             for (size_t i = 0; i < JSON_MAX_ENTRIES / JSON_MAX_MAP_KEYS; ++i) maps += (i ? "," : "") + map_with_keys(JSON_MAX_MAP_KEYS - 1);
             return maps;
         }() + "]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as an empty object, not as the default null, so a refused parse that reset or
        // partly filled it would show below.
        Json doc = Json::object();
        std::string error;
        EXPECT_EQ(json_parse(c.text, doc, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
            // The bad number token alone is 100000 characters long, so this fails if the message
            // quotes its input in full.
            EXPECT_LT(error.size(), 300u) << error;
            EXPECT_TRUE(doc.is_object() && doc.empty());  // left unchanged
        }
    }
}

// What the message says: the bound that was passed, or what the text is when it is plainly not
// JSON (an image in place of a save used to be reported as nesting too deep).
TEST(JsonRead, RefusalsNameWhatWasWrong) {
    // The 65 brackets in the PNG case are one past the depth bound, so the image must be
    // recognised before the nesting is judged. Its zero bytes need the explicit length 4, since a
    // plain literal would end at the first of them.
    const std::pair<std::string, const char*> cases[] = {
        {std::string("\x89PNG\r\n\x1a\n") + std::string("\0\0\0\r", 4) + "IHDR" + std::string(65, '['),
         "a PNG image"},
        {"\xff\xd8\xff\xe0{{{", "a JPEG image"},
        {"", "empty"},
        {"  \n", "empty"},
        {nested(JSON_MAX_DEPTH + 1), "nested deeper than 64 levels"},
        {map_with_keys(JSON_MAX_MAP_KEYS + 1), "a map with more than 10000 keys"},
        {"[" + [] {
             std::string items;
             // The loop includes its upper end, which gives 200001 items, one more than allowed.
             for (size_t i = 0; i <= JSON_MAX_ENTRIES; ++i) items += i ? ",0" : "0";
             return items;
         }() + "]",
         "more than 200000 keys and values in one document"},
        {"{\"a\": 1 \"b\"}", "parse error"},
    };
    for (const auto& [text, want] : cases) {
        Json doc;
        std::string error;
        EXPECT_FALSE(json_parse(text, doc, &error)) << want;
        // Looks for a part of the message only, so the words around it may change without breaking
        // the test.
        EXPECT_NE(error.find(want), std::string::npos) << want << " -> " << error;
    }
}

TEST(JsonRead, RepeatedKeysKeepTheFirstPlaceAndLastValueOrAreRefused) {
    // Past the size where a map gets its index, too: the rule must not change with the size.
    for (size_t before : {0u, 3u, 40u}) {
        SCOPED_TRACE(before);
        // The key g comes first with a map as its value and again at the very end with 0, with the
        // filler keys in between.
        std::string text = "{\"g\": {\"coins\": 5}";
        for (size_t i = 0; i < before; ++i) text += ",\"k" + std::to_string(i) + "\": " + std::to_string(i);
        text += ", \"g\": 0}";
        Json doc;
        ASSERT_TRUE(json_parse(text, doc));
        // The later value replaces the earlier one whole, a number in place of a map, while the
        // key keeps its first position. Both count once: with 3 fillers the size is 4.
        EXPECT_EQ(doc.begin().key(), "g");
        EXPECT_EQ(doc["g"], 0);
        EXPECT_EQ(doc.size(), before + 1);
        std::string error;
        Json kept = Json::object();
        EXPECT_FALSE(json_parse(text, kept, &error, DuplicateKeys::REFUSE));
        EXPECT_NE(error.find("\"g\" appears twice"), std::string::npos) << error;
        // The repeat is the last key of the text, so all the others were read before the refusal,
        // and still none of them may reach the caller.
        EXPECT_TRUE(kept.empty());
    }
    Json doc;
    ASSERT_TRUE(json_parse(R"({"a": {"x": 1}, "b": {"x": 2}, "c": [{"x": 3}, {"x": 4}]})", doc, nullptr, DuplicateKeys::REFUSE));
    EXPECT_EQ(doc.dump(), R"({"a":{"x":1},"b":{"x":2},"c":[{"x":3},{"x":4}]})");  // same key in other maps is fine
}

TEST(JsonRead, OnlyRegularFilesAreReadAndNothingWaits) {
    char tmpl[] = "/tmp/zul_json_read_XXXXXX";
    // mkdtemp writes the final name into the array it is given, so tmpl must be writable and holds
    // the real folder path from here on.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // Opening a pipe for reading normally blocks until a writer comes, and none ever does here: a
    // reader that simply opened the path would hang the test.
    ASSERT_EQ(mkfifo((dir + "/pipe.json").c_str(), 0644), 0);
    std::filesystem::create_directory(dir + "/folder.json");
    const std::pair<std::string, const char*> cases[] = {
        {dir + "/pipe.json", "a named pipe (FIFO), not a regular file"},
        {"/dev/zero", "a device, not a regular file"},
        {dir + "/folder.json", "a folder, not a regular file"},
    };
    for (const auto& [path, want] : cases) {
        // The text starts filled so that the check below proves a refusal clears it. This differs
        // from json_parse, which leaves its document as it was.
        std::string text = "kept?", error;
        EXPECT_FALSE(read_file_bounded(path, text, 1000, &error)) << path;  // returns at once
        EXPECT_EQ(error, want);
        EXPECT_TRUE(text.empty());
    }
    std::filesystem::remove_all(dir);
}

TEST(JsonRead, FilesLargerThanTheBoundAreRefusedUnread) {
    char tmpl[] = "/tmp/zul_json_read_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/big.json";
    {
        std::ofstream out(path, std::ios::binary);
        // Two characters on each side of 4096 make a file of 4100 bytes: it fits the bound of 8192
        // and passes that of 4096 by four.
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
