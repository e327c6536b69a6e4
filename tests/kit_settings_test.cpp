// The settings store, the one owner of settings.json: the language, the sound player and the
// battery saver read it once and tell it their changes; the whole file is written each time, a
// damaged file is moved aside instead of overwritten, and a failed write keeps the old file.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/settings.h"
#include "addons/vemo_core/sfx.h"
#include "engine/core/json_read.h"
#include "scripts/battery_saver.h"

using namespace zul;

namespace {

class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zul_settings_XXXXXX";
        const char* made = mkdtemp(tmpl);
        ASSERT_NE(made, nullptr);
        dir = made;
        path = dir + "/settings.json";
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    static std::string read_all(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    Json file_doc() const {
        Json doc;
        EXPECT_TRUE(json_read_file(path, doc)) << read_all(path);
        return doc;
    }
    std::vector<std::string> corrupt_copies() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            const std::string name = e.path().filename().string();
            if (name.rfind("settings.json.corrupt-", 0) == 0) out.push_back(e.path().string());
        }
        return out;
    }
    std::string dir;
    std::string path;
};

}  // namespace

TEST_F(Settings, ChangesInARowFromEveryOwnerAreAllInTheFile) {
    std::ofstream(path) << R"({"lang": "en", "extra": {"kept": 1}})";
    {
        SettingsStore store(path);
        EXPECT_TRUE(store.last_error().empty());
        Language lang(&store);
        SoundFx sfx(&store, false);
        BatterySaver saver(&store);
        lang.toggle();
        sfx.set_sfx(false);
        saver.set(true);
        EXPECT_TRUE(store.last_error().empty()) << store.last_error();
    }
    const Json doc = file_doc();
    EXPECT_EQ(json_text_at(doc, "lang"), "vi");
    EXPECT_EQ(json_bool_at(doc, "sfx", true), false);
    EXPECT_EQ(json_bool_at(doc, "battery_saver", false), true);
    EXPECT_EQ(doc["extra"]["kept"], 1);  // a key nobody asks for is written back
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    // A later run reads the three choices back.
    SettingsStore again(path);
    EXPECT_EQ(Language(&again).current, "vi");
    EXPECT_FALSE(SoundFx(&again, false).sfx_on());
    EXPECT_TRUE(BatterySaver(&again).on());
}

TEST_F(Settings, EveryChangeReachesTheFileAtOnce) {
    SettingsStore store(path);
    Language lang(&store);
    SoundFx sfx(&store, false);
    lang.toggle();
    EXPECT_EQ(json_text_at(file_doc(), "lang"), "vi");
    sfx.set_sfx(false);
    const Json doc = file_doc();
    EXPECT_EQ(json_text_at(doc, "lang"), "vi");  // the first change is not lost by the second
    EXPECT_EQ(json_bool_at(doc, "sfx", true), false);
}

TEST_F(Settings, ValuesOfTheWrongTypeReadAsTheDefaults) {
    std::ofstream(path) << R"({"lang": 7, "sfx": "no", "battery_saver": [true]})";
    SettingsStore store(path);
    EXPECT_TRUE(store.last_error().empty());
    EXPECT_EQ(Language(&store).current, "en");
    EXPECT_TRUE(SoundFx(&store, false).sfx_on());
    EXPECT_FALSE(BatterySaver(&store).on());
}

TEST_F(Settings, AnUnreadableFileIsReportedAndMovedAsideBeforeTheFirstChange) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"cut short", R"({"lang": "vi", "sfx": fal)"},
        {"not a map", R"(["lang", "vi"])"},
        {"too large", std::string(SettingsStore::MAX_FILE_BYTES + 10, ' ') + "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& old : corrupt_copies()) std::filesystem::remove(old);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        SettingsStore store(path);
        EXPECT_NE(store.last_error().find("unreadable settings file " + path), std::string::npos) << store.last_error();
        Language lang(&store);
        EXPECT_EQ(lang.current, "en");
        // Looking changes nothing on disk.
        EXPECT_EQ(read_all(path), c.bytes);
        EXPECT_TRUE(corrupt_copies().empty());

        ::testing::internal::CaptureStderr();
        lang.toggle();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("settings: the unreadable file was moved aside to " + path + ".corrupt-"), std::string::npos)
            << err;
        const std::vector<std::string> aside = corrupt_copies();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(read_all(aside[0]), c.bytes);  // nothing of the old file is lost
        EXPECT_EQ(json_text_at(file_doc(), "lang"), "vi");
        EXPECT_TRUE(store.last_error().empty());
    }
}

// A named pipe in place of the file is reported like any unreadable file, without waiting on it,
// and moved aside before the first change writes a real file.
TEST_F(Settings, ANamedPipeInPlaceOfTheFileIsNotWaitedOn) {
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    {
        SettingsStore store(path);
        EXPECT_NE(store.last_error().find("a named pipe (FIFO), not a regular file"), std::string::npos) << store.last_error();
        EXPECT_TRUE(store.values().empty());
        EXPECT_TRUE(store.set_text("lang", "vi")) << store.last_error();
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(file_doc()["lang"], "vi");
    ASSERT_EQ(corrupt_copies().size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(corrupt_copies()[0].c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(Settings, AFailedWriteIsReportedAndKeepsTheOldFile) {
    const std::string old_text = R"({"lang": "en", "sfx": true})";
    std::ofstream(path) << old_text;
    SettingsStore store(path);
    SoundFx sfx(&store, false);
    // A folder where the temporary file must go: no write can succeed (also for the superuser).
    std::filesystem::create_directory(path + ".tmp");

    ::testing::internal::CaptureStderr();
    sfx.set_sfx(false);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("settings: cannot write " + path + ".tmp"), std::string::npos) << err;
    EXPECT_NE(store.last_error().find("keeps its previous content"), std::string::npos) << store.last_error();
    EXPECT_EQ(read_all(path), old_text);
    EXPECT_FALSE(sfx.sfx_on());  // the choice holds for this run

    // Once writing works again, setting the same value writes it (it never reached the file).
    std::filesystem::remove(path + ".tmp");
    sfx.set_sfx(false);
    EXPECT_TRUE(store.last_error().empty()) << store.last_error();
    EXPECT_EQ(json_bool_at(file_doc(), "sfx", true), false);
    EXPECT_EQ(json_text_at(file_doc(), "lang"), "en");
}

TEST_F(Settings, WithoutAFileTheValuesLiveInMemory) {
    SettingsStore store("");
    Language lang(&store);
    lang.toggle();
    EXPECT_TRUE(store.set_bool("sfx", false));
    EXPECT_EQ(store.get_text("lang", "en"), "vi");
    EXPECT_FALSE(store.get_bool("sfx", true));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}
