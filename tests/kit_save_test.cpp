// Save file: atomic writes, the kept backup, recovery from damaged files (a record missing or not
// a map too), wipe, the write hook, and failed writes that are told, retried and cleared.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "addons/vemo_core/save.h"

namespace zul {
namespace {

namespace fs = std::filesystem;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

Json read_json(const std::string& path) {
    Json doc;
    EXPECT_TRUE(json_read_file(path, doc)) << path;
    return doc;
}

class KitSave : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/zul_kit_save_XXXXXX";
        const char* made = mkdtemp(tmpl);
        ASSERT_NE(made, nullptr);
        dir = made;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Writes a save with the given coins through a fresh SaveData.
    void save_coins(int coins) {
        SaveData s(dir, "save.json");
        s.record_key = "g";
        s.load();
        s.data["g"]["coins"] = coins;
        s.mark_dirty();
        ASSERT_TRUE(s.flush()) << s.last_error();
    }
    int corrupt_files() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".corrupt-") != std::string::npos) ++n;
        return n;
    }
    std::string dir;
};

TEST_F(KitSave, WriteAndReadBackKeepsKeyOrderAndLeavesNoTemporaryFile) {
    SaveData s(dir, "save.json");
    s.load();
    EXPECT_TRUE(s.data.is_object());
    EXPECT_TRUE(s.data.empty());
    s.data["zeta"] = 1;
    s.data["alpha"] = Json::array({1.5, "x"});
    s.data["g"] = Json{{"coins", 12}, {"name", "Tiếng Việt"}};
    EXPECT_TRUE(s.flush()) << s.last_error();  // not dirty yet: nothing to write, still true
    EXPECT_FALSE(fs::exists(s.path()));
    s.mark_dirty();
    ASSERT_TRUE(s.flush()) << s.last_error();
    EXPECT_FALSE(s.is_dirty());
    EXPECT_TRUE(fs::exists(s.path()));
    EXPECT_FALSE(fs::exists(s.path() + ".tmp"));

    SaveData again(dir, "save.json");
    again.load();
    EXPECT_EQ(again.data, s.data);
    EXPECT_EQ(again.data.begin().key(), "zeta");
    EXPECT_FALSE(again.loaded_from_backup());
}

TEST_F(KitSave, PreviousGoodFileBecomesTheBackup) {
    save_coins(1);
    EXPECT_FALSE(fs::exists(dir + "/save.json.bak"));
    save_coins(2);
    save_coins(3);
    EXPECT_EQ(read_json(dir + "/save.json")["g"]["coins"], 3);
    EXPECT_EQ(read_json(dir + "/save.json.bak")["g"]["coins"], 2);
}

TEST_F(KitSave, DamagedFileIsMovedAsideAndTheBackupIsUsed) {
    struct Damage {
        const char* name;
        std::string text;
    };
    const Damage damages[] = {
        {"empty", ""},
        {"cut short", "{\"g\": {\"coins\": 3"},
        {"not an object", "[1, 2, 3]"},
        {"garbage", std::string("\x00\xff\x13zz", 5)},
        // texts the reader refuses before building them (they used to overflow the stack)
        {"nested too deeply", "{\"g\":{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + ",\"coins\":1}}"},
        {"too many keys", "{\"g\":{" + [] {
             std::string keys;
             for (int i = 0; i <= 20000; ++i) keys += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":0";
             return keys;
         }() + "}}"},
        {"too large", "{\"g\":{\"pad\":\"" + std::string(9u << 20, 'x') + "\"}}"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        TearDown();
        SetUp();
        save_coins(1);
        save_coins(2);
        write_text(dir + "/save.json", d.text);

        SaveData s(dir, "save.json");
        s.load();
        EXPECT_TRUE(s.loaded_from_backup());
        EXPECT_EQ(s.data["g"]["coins"], 1);
        EXPECT_FALSE(s.last_error().empty());
        ASSERT_EQ(s.moved_aside().size(), 1u);
        EXPECT_NE(s.moved_aside()[0].find("save.json.corrupt-"), std::string::npos);
        EXPECT_EQ(read_text(s.moved_aside()[0]), d.text);  // kept byte for byte
        EXPECT_FALSE(fs::exists(dir + "/save.json"));

        // the recovered content is written back as the main file; the backup stays the good one
        EXPECT_TRUE(s.is_dirty());
        ASSERT_TRUE(s.flush()) << s.last_error();
        EXPECT_EQ(read_json(dir + "/save.json")["g"]["coins"], 1);
        EXPECT_EQ(read_json(dir + "/save.json.bak")["g"]["coins"], 1);
        EXPECT_EQ(corrupt_files(), 1);
    }
}

// A document that parses but holds no usable player record is damage like any other: loading it
// would start a new player, and the next writes would rotate the good backup away.
TEST_F(KitSave, AFileWithoutAUsableRecordIsUnreadableAndTheBackupStaysGood) {
    struct Damage {
        const char* name;
        std::string text;  // "GOOD" stands for the good file it replaces
        const char* why;
    };
    const Damage damages[] = {
        {"empty map", "{}", "no player record \"g\""},
        {"null record", R"({"g": null})", "\"g\" is not a map"},
        {"list record", R"({"g": []})", "\"g\" is not a map"},
        {"number record", R"({"g": 7, "version": 2})", "\"g\" is not a map"},
        {"other keys only", R"({"version": 2})", "no player record"},
        {"a second record appended", "GOOD,\"g\": 0}", "\"g\" appears twice"},
        {"a second, empty record appended", "GOOD,\"g\": {}}", "\"g\" appears twice"},
        {"a list", "[{\"g\": {}}]", "not a map"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        TearDown();
        SetUp();
        save_coins(1);
        save_coins(2);
        std::string text = d.text;
        if (text.rfind("GOOD", 0) == 0) {
            std::string good = read_text(dir + "/save.json");
            good.erase(good.find_last_of('}'));
            text = good + text.substr(4);
        }
        write_text(dir + "/save.json", text);

        SaveData s(dir, "save.json");
        s.record_key = "g";
        s.load();
        EXPECT_TRUE(s.loaded_from_backup());
        EXPECT_EQ(s.data["g"]["coins"], 1);
        EXPECT_NE(s.last_error().find(d.why), std::string::npos) << s.last_error();
        ASSERT_EQ(s.moved_aside().size(), 1u);
        EXPECT_EQ(read_text(s.moved_aside()[0]), text);
        // however many writes follow, the backup only ever holds a record that was loaded
        for (int i = 0; i < 3; ++i) {
            s.data["g"]["writes"] = i;
            s.mark_dirty();
            ASSERT_TRUE(s.flush()) << s.last_error();
            EXPECT_EQ(read_json(dir + "/save.json.bak")["g"]["coins"], 1);
        }
        EXPECT_EQ(read_json(dir + "/save.json")["g"]["writes"], 2);
    }
}

// The one check an import of a save uses too.
TEST_F(KitSave, TheLoadableCheckIsTheLoadersOwn) {
    const std::pair<std::string, bool> cases[] = {
        {R"({"g": {"coins": 3}, "other": 1})", true}, {R"({"g": {}})", true},         {"{}", false},
        {R"({"g": "x"})", false},                       {R"({"g": {}, "g": {}})", false}, {"[]", false},
        {"not json", false},                             {"", false},
    };
    SaveData s(dir, "save.json");
    s.record_key = "g";
    for (const auto& [text, ok] : cases) {
        Json out = Json::object();
        std::string why;
        EXPECT_EQ(s.parse_loadable(text, out, &why), ok) << text << " -> " << why;
        EXPECT_EQ(parse_loadable_save(text, "g", out, &why), ok) << text;
        if (ok) EXPECT_TRUE(out["g"].is_object());
        if (!ok) EXPECT_FALSE(why.empty());
    }
    Json out;
    EXPECT_TRUE(parse_loadable_save("{}", "", out));  // without a record key any map loads
}

// Only a regular file is read, and nothing waits: a named pipe or a folder in the place of the
// save or of its backup is moved aside like any unreadable file.
TEST_F(KitSave, SomethingElseThanAFileIsMovedAsideWithoutWaiting) {
    struct Case {
        const char* name;
        const char* which;  // "save.json" or "save.json.bak"
        bool pipe;          // else a folder
    };
    for (const Case c : {Case{"pipe as the save", "save.json", true}, Case{"pipe as the backup", "save.json.bak", true},
                         Case{"folder as the save", "save.json", false}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        save_coins(1);
        save_coins(2);
        const std::string target = dir + "/" + c.which;
        fs::remove(target);
        if (c.pipe)
            ASSERT_EQ(mkfifo(target.c_str(), 0644), 0);
        else
            fs::create_directories(target + "/inner");
        if (std::string(c.which) == "save.json.bak") fs::remove(dir + "/save.json");
        SaveData s(dir, "save.json");
        s.record_key = "g";
        s.load();
        EXPECT_FALSE(s.last_error().empty());
        EXPECT_NE(s.last_error().find(c.pipe ? "named pipe" : "a folder"), std::string::npos) << s.last_error();
        ASSERT_EQ(s.moved_aside().size(), 1u);
        if (std::string(c.which) == "save.json") {
            EXPECT_TRUE(s.loaded_from_backup());
            EXPECT_EQ(s.data["g"]["coins"], 1);
        } else {
            EXPECT_TRUE(s.data.empty());  // nothing readable is left: a new game
        }
        s.data["g"]["coins"] = 5;
        s.mark_dirty();
        ASSERT_TRUE(s.flush()) << s.last_error();
        EXPECT_EQ(read_json(dir + "/save.json")["g"]["coins"], 5);
    }
}

TEST_F(KitSave, RecoveryThatWasNeverWrittenSurvivesARestart) {
    save_coins(1);
    save_coins(2);
    write_text(dir + "/save.json", "{broken");
    {
        SaveData s(dir, "save.json");
        s.load();
        EXPECT_EQ(s.data["g"]["coins"], 1);
    }  // stopped before any write
    SaveData s(dir, "save.json");
    s.load();
    EXPECT_EQ(s.data["g"]["coins"], 1);
    EXPECT_EQ(corrupt_files(), 1);
}

TEST_F(KitSave, DamagedFileWithoutBackupGivesAnEmptySave) {
    write_text(dir + "/save.json", "{oops");
    SaveData s(dir, "save.json");
    s.load();
    EXPECT_TRUE(s.data.is_object());
    EXPECT_TRUE(s.data.empty());
    EXPECT_EQ(corrupt_files(), 1);
}

TEST_F(KitSave, BothDamagedAreBothKeptAside) {
    write_text(dir + "/save.json", "{oops");
    write_text(dir + "/save.json.bak", "also bad");
    SaveData s(dir, "save.json");
    s.load();
    EXPECT_TRUE(s.data.empty());
    EXPECT_EQ(s.moved_aside().size(), 2u);
    EXPECT_EQ(corrupt_files(), 2);
    s.data["g"] = Json::object();
    s.mark_dirty();
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(corrupt_files(), 2);
}

TEST_F(KitSave, LeftoverTemporaryFileFromACrashIsHarmless) {
    save_coins(5);
    write_text(dir + "/save.json.tmp", "{half a wri");
    write_text(dir + "/save.json.bak.tmp", "{half a backup");
    SaveData s(dir, "save.json");
    s.load();
    EXPECT_EQ(s.data["g"]["coins"], 5);
    // a kill during a write leaves these behind; the next start clears them away
    EXPECT_FALSE(fs::exists(dir + "/save.json.tmp"));
    EXPECT_FALSE(fs::exists(dir + "/save.json.bak.tmp"));
    s.data["g"]["coins"] = 6;
    s.mark_dirty();
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(read_json(dir + "/save.json")["g"]["coins"], 6);
    EXPECT_FALSE(fs::exists(dir + "/save.json.tmp"));
}

TEST_F(KitSave, BeforeWriteRunsBeforeEveryWriteAndItsChangesAreSaved) {
    SaveData s(dir, "save.json");
    s.load();
    int calls = 0;
    s.before_write = [&] {
        ++calls;
        s.data["g"]["writes"] = calls;
        s.mark_dirty();  // what an owner's touch would do; must not leave the save dirty
    };
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(calls, 0);  // nothing changed, nothing written
    s.mark_dirty();
    ASSERT_TRUE(s.flush());
    s.mark_dirty();
    ASSERT_TRUE(s.flush());
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(s.is_dirty());
    EXPECT_EQ(read_json(s.path())["g"]["writes"], 2);
}

TEST_F(KitSave, TickWritesAtMostOncePerInterval) {
    SaveData s(dir, "save.json");
    s.load();
    s.data["n"] = 1;
    s.mark_dirty();
    s.tick(1000.0);  // the first write is not held back
    EXPECT_FALSE(s.is_dirty());
    EXPECT_EQ(read_json(s.path())["n"], 1);

    s.data["n"] = 2;
    s.mark_dirty();
    s.tick(1000.0);  // too soon
    EXPECT_TRUE(s.is_dirty());
    EXPECT_EQ(read_json(s.path())["n"], 1);
    s.tick(0.0);
    EXPECT_FALSE(s.is_dirty());
    EXPECT_EQ(read_json(s.path())["n"], 2);
    s.tick(0.0);  // clean: nothing happens
    EXPECT_FALSE(s.is_dirty());
}

// A decision is written at the first tick after the short urgent interval, even while the
// routine interval holds ordinary changes back; the write also takes the ordinary changes along.
TEST_F(KitSave, UrgentMarkIsWrittenSoonWhileRoutineChangesWait) {
    SaveData s(dir, "save.json");
    s.load();
    const double step = SaveData::URGENT_INTERVAL_SEC * 1.5;
    double now = 5000.0;  // the clock is stepped by hand: a slow disk cannot shift the intervals
    s.data["n"] = 1;
    s.mark_dirty();
    s.tick_at(1000.0, now);
    ASSERT_FALSE(s.is_dirty());

    s.data["n"] = 2;
    s.mark_urgent();
    s.tick_at(1000.0, now);  // right after a write: even a decision waits the short interval
    EXPECT_TRUE(s.is_dirty());
    now += step;
    s.data["routine"] = true;
    s.tick_at(1000.0, now);
    EXPECT_FALSE(s.is_dirty());
    EXPECT_FALSE(s.is_urgent());
    EXPECT_EQ(read_json(s.path())["n"], 2);
    EXPECT_EQ(read_json(s.path())["routine"], true);

    // Once written, routine changes are back on the long interval.
    now += step;
    s.data["n"] = 3;
    s.mark_dirty();
    s.tick_at(1000.0, now);
    EXPECT_TRUE(s.is_dirty());
    EXPECT_EQ(read_json(s.path())["n"], 2);
    now += 1000.0;
    s.tick_at(1000.0, now);
    EXPECT_FALSE(s.is_dirty());
    EXPECT_EQ(read_json(s.path())["n"], 3);
}

TEST_F(KitSave, WipeEmptiesTheSaveAndKeepsTheOldFileAsBackup) {
    save_coins(9);
    SaveData s(dir, "save.json");
    s.load();
    s.wipe();
    EXPECT_TRUE(s.data.is_object());
    EXPECT_TRUE(s.data.empty());
    EXPECT_TRUE(s.is_dirty());
    ASSERT_TRUE(s.flush());
    SaveData again(dir, "save.json");
    again.load();
    EXPECT_TRUE(again.data.empty());
    EXPECT_EQ(read_json(dir + "/save.json.bak")["g"]["coins"], 9);
}

TEST_F(KitSave, FailedWriteIsReportedAndRetried) {
    write_text(dir + "/blocker", "a file where a folder should be");
    SaveData s(dir + "/blocker/inner", "save.json");
    s.load();
    s.data["x"] = 1;
    s.mark_dirty();
    EXPECT_FALSE(s.flush());
    EXPECT_FALSE(s.last_error().empty());
    EXPECT_TRUE(s.is_dirty());  // the change is not forgotten
}

// A failed write is told once (one line when it starts and one when it ends), says what is wrong
// for the player, keeps the change and the good files, and is retried until it works.
TEST_F(KitSave, FailingWritesAreToldRetriedAndClearedWhenAWriteWorks) {
    save_coins(1);
    save_coins(2);
    const std::string control = dir + "/fault";
    setenv("ZUL_TEST_WRITE_FAULT", control.c_str(), 1);
    SaveData s(dir, "save.json");
    s.record_key = "g";
    s.load();
    struct Step {
        const char* fault;  // what the control file holds ("" removes it)
        int code;
        WriteTrouble trouble;
        bool line;  // a line on standard error
    };
    const Step steps[] = {
        {"ENOSPC", ENOSPC, WriteTrouble::DISK_FULL, true}, {"ENOSPC", ENOSPC, WriteTrouble::DISK_FULL, false},
        {"EROFS", EROFS, WriteTrouble::READ_ONLY, true},   {"EACCES", EACCES, WriteTrouble::READ_ONLY, false},
        {"EIO", EIO, WriteTrouble::OTHER, true},           {"", 0, WriteTrouble::NONE, true},
        {"", 0, WriteTrouble::NONE, false},                {"EDQUOT", EDQUOT, WriteTrouble::DISK_FULL, true},
        {"", 0, WriteTrouble::NONE, true},
    };
    int coins = 10;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.fault);
        if (*st.fault)
            write_text(control, st.fault);
        else
            ::unlink(control.c_str());
        s.data["g"]["coins"] = ++coins;
        s.mark_dirty();
        testing::internal::CaptureStderr();
        s.tick(0.0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.write_trouble(), st.trouble);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), st.line ? 1 : 0) << said;
        if (st.trouble == WriteTrouble::NONE) {
            EXPECT_FALSE(s.is_dirty());
            EXPECT_EQ(read_json(s.path())["g"]["coins"], coins);
            if (st.line) EXPECT_NE(said.find("writing works again"), std::string::npos) << said;
        } else {
            EXPECT_TRUE(s.is_dirty());  // kept for the next try
            EXPECT_NE(s.last_error().find(std::strerror(st.code)), std::string::npos) << s.last_error();
            if (st.line) EXPECT_NE(said.find("progress is not being saved"), std::string::npos) << said;
            EXPECT_FALSE(fs::exists(s.path() + ".tmp"));
        }
    }
    unsetenv("ZUL_TEST_WRITE_FAULT");
    EXPECT_EQ(read_json(dir + "/save.json.bak")["g"]["coins"], 17);  // the good write before the last
}

// The same through the real file system: a user folder that is a file, and (where the tests do
// not run with every right) a read-only folder.
TEST_F(KitSave, AFolderThatCannotTakeTheSaveIsTold) {
    write_text(dir + "/blocker", "a file where a folder should be");
    SaveData blocked(dir + "/blocker", "save.json");
    blocked.load();
    blocked.data["x"] = 1;
    blocked.mark_dirty();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(blocked.flush());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(blocked.write_trouble(), WriteTrouble::OTHER);
    if (geteuid() == 0) GTEST_SKIP() << "a read-only folder is writable with every right";
    save_coins(3);
    ::chmod(dir.c_str(), 0555);
    SaveData s(dir, "save.json");
    s.load();
    s.data["g"]["coins"] = 4;
    s.mark_dirty();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(s.flush());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.write_trouble(), WriteTrouble::READ_ONLY);
    ::chmod(dir.c_str(), 0755);
    testing::internal::CaptureStderr();
    EXPECT_TRUE(s.flush());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(s.write_trouble(), WriteTrouble::NONE);
    EXPECT_EQ(read_json(s.path())["g"]["coins"], 4);
}

TEST_F(KitSave, ReadOnlySaveLoadsButNeverChangesTheFolder) {
    save_coins(1);
    save_coins(2);
    write_text(dir + "/save.json", "{broken");
    SaveData s(dir, "save.json");
    s.read_only = true;
    s.load();
    EXPECT_EQ(s.data["g"]["coins"], 1);  // the backup is still read
    EXPECT_EQ(corrupt_files(), 0);       // but nothing is moved
    EXPECT_EQ(read_text(dir + "/save.json"), "{broken");
    s.data["g"]["coins"] = 50;
    s.mark_dirty();
    s.tick(0.0);
    EXPECT_FALSE(s.flush());
    EXPECT_EQ(read_text(dir + "/save.json"), "{broken");
    EXPECT_EQ(read_json(dir + "/save.json.bak")["g"]["coins"], 1);
    EXPECT_FALSE(fs::exists(dir + "/save.json.tmp"));
}

TEST_F(KitSave, SeparateFileNamesDoNotTouchEachOther) {
    save_coins(4);
    SaveData dev(dir, "autotest_save.json");
    dev.load();
    EXPECT_TRUE(dev.data.empty());
    dev.data["g"]["coins"] = 100;
    dev.mark_dirty();
    ASSERT_TRUE(dev.flush());
    dev.wipe();
    ASSERT_TRUE(dev.flush());
    EXPECT_EQ(read_json(dir + "/save.json")["g"]["coins"], 4);
    EXPECT_FALSE(fs::exists(dir + "/save.json.bak"));
}

}  // namespace
}  // namespace zul
