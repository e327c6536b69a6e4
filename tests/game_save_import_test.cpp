// Save import: a file is checked with the save's own loader rules before it may replace the
// player's save (size, JSON, a map, a game record that is a map, fields read as the game reads
// them, unknown keys kept); a refused file changes nothing, an accepted one keeps the old save.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <string>

#include "addons/vemo_core/save.h"
#include "engine/core/file_write.h"
#include "scripts/save_transfer.h"
#include "tests/game_fixture.h"
#include "tests/record_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

struct RefusedCase {
    const char* what;
    std::string text;
};

class SaveImportRefusedTest : public GameTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SaveImportRefusedTest, IsRefusedWithAReason) {
    const RefusedCase& c = GetParam();
    const SaveImport got = check_save_import(c.text);
    EXPECT_FALSE(got.ok) << c.what;
    EXPECT_FALSE(got.why.empty()) << c.what;
}

// The last text is valid JSON with a map as its record. Its padding alone is MAX_BYTES long, so
// the whole exceeds the limit and size is the one ground for refusal.
INSTANTIATE_TEST_SUITE_P(
    Files, SaveImportRefusedTest,
    ::testing::Values(RefusedCase{"empty file", ""}, RefusedCase{"not JSON", "PNG\x89 not a save"},
                      RefusedCase{"cut short", "{\"g\": {\"coins\": 5"}, RefusedCase{"a list", "[1, 2, 3]"},
                      RefusedCase{"a number", "42"}, RefusedCase{"no game record", "{\"settings\": {}}"},
                      RefusedCase{"record not a map", "{\"g\": [1, 2]}"}, RefusedCase{"record is text", "{\"g\": \"x\"}"},
                      RefusedCase{"larger than a save", "{\"g\": {}, \"pad\": \"" + std::string(SaveData::MAX_BYTES, 'a') + "\"}"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) {
        std::string name;
        // GoogleTest names may hold letters, digits and underscores, so spaces in what become
        // underscores, and the labels must stay distinct after that. The cast is needed because
        // isalnum is undefined for negative char values.
        for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(GameTest, ImportReadsFieldsAsTheSaveDoesAndKeepsUnknownKeys) {
    // coins holds text, which does not get the file refused. Two keys the game does not know, one
    // inside the record and one beside it, must be carried along unchanged.
    const SaveImport got = check_save_import(
        R"({"g": {"stage": 4, "level": 3, "coins": "lots", "bolts": 12, "from_a_newer_game": {"a": 1}}, "other": [1]})");
    ASSERT_TRUE(got.ok) << got.why;
    EXPECT_EQ(got.stage, 4);
    EXPECT_EQ(got.level, 3);
    EXPECT_GT(got.power, 0);
    EXPECT_EQ(got.doc["g"]["bolts"], 12);
    EXPECT_TRUE(got.doc["g"]["coins"].is_number_integer()) << "a wrong type reads as the default";
    EXPECT_EQ(got.doc["g"]["from_a_newer_game"], (Json{{"a", 1}}));
    EXPECT_EQ(got.doc["other"], Json::array({1}));
}

class SaveImportApplyTest : public GameTest {
protected:
    std::unique_ptr<SaveData> save;
    std::string dir;
    void SetUp() override {
        char tmpl[] = "/tmp/zul_save_import_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        save = std::make_unique<SaveData>(dir);
        Save = save.get();
        GameTest::SetUp();
    }
    void TearDown() override {
        GameTest::TearDown();
        save.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // Reads the file itself, not the save's memory. EXPECT is used because a fatal ASSERT cannot
    // stand in a function that returns a value.
    Json on_disk(const std::string& path) {
        Json doc;
        EXPECT_TRUE(json_read_file(path, doc)) << path;
        return doc;
    }
};

TEST_F(SaveImportApplyTest, CheckingChangesNothingAndApplyingKeepsTheOldSave) {
    test_record(*game).coins = 77;
    // The test wrote the record directly, so it marks the save itself. The flush puts 77 on disk,
    // and that is the state .before-import must hold later.
    save->mark_dirty();
    ASSERT_TRUE(save->flush());
    const Json before = save->data;

    const SaveImport got = check_save_import(R"({"g": {"coins": 5000, "stage": 2, "kept": true}})");
    ASSERT_TRUE(got.ok) << got.why;
    EXPECT_EQ(save->data, before) << "a check alone changes the save";
    EXPECT_EQ(game->coins(), 77);
    // Checking must also leave the global pointer on the player's save.
    EXPECT_EQ(Save, save.get());

    std::string error;
    ASSERT_TRUE(apply_save_import(got, &error)) << error;
    EXPECT_EQ(game->coins(), 5000);
    EXPECT_EQ(game->stage(), 2);
    // Applying has already written the new save, so nothing is left pending, and the running game
    // has taken over the new record.
    EXPECT_FALSE(save->is_dirty());
    EXPECT_EQ(on_disk(save->path())["g"]["coins"], 5000);
    EXPECT_EQ(on_disk(save->path())["g"]["kept"], true);
    EXPECT_EQ(on_disk(save->path() + ".before-import")["g"]["coins"], 77);
}

TEST_F(SaveImportApplyTest, RefusedImportIsNeverApplied) {
    test_record(*game).coins = 77;
    const SaveImport bad = check_save_import("{\"g\": 3}");
    std::string error;
    EXPECT_FALSE(apply_save_import(bad, &error));
    EXPECT_EQ(game->coins(), 77);
    // The text parses, but its record is a number, so ok is false. A refused import must not leave
    // a backup file behind either.
    EXPECT_FALSE(std::filesystem::exists(save->path() + ".before-import"));
}

}  // namespace
