// Event log: line format, buffering until flush, size rotation, the file override, and only a
// regular file written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "addons/vemo_core/stats.h"

namespace zul {
namespace {

namespace fs = std::filesystem;

std::vector<Json> read_lines(const std::string& path) {
    std::vector<Json> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        Json doc;
        EXPECT_TRUE(json_parse(line, doc)) << line;
        out.push_back(doc);
    }
    return out;
}

class KitStats : public ::testing::Test {
protected:
    void SetUp() override {
        const char* over = std::getenv("ZUL_EVENTS_FILE");  // a developer's own override is set aside
        had_override = over != nullptr;
        if (over) saved_override = over;
        unsetenv("ZUL_EVENTS_FILE");
        char tmpl[] = "/tmp/zul_kit_stats_XXXXXX";
        const char* made = mkdtemp(tmpl);
        ASSERT_NE(made, nullptr);
        dir = made;
        path = dir + "/events.jsonl";
    }
    void TearDown() override {
        if (had_override)
            setenv("ZUL_EVENTS_FILE", saved_override.c_str(), 1);
        else
            unsetenv("ZUL_EVENTS_FILE");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string dir;
    std::string path;
    std::string saved_override;
    bool had_override = false;
};

TEST_F(KitStats, OneJsonLinePerEventWithNameTimeAndFieldsInOrder) {
    {
        UsageStats stats(path);
        EXPECT_FALSE(fs::exists(path));  // nothing is created before the first event
        stats.ev("run", Json{{"stage", "1-3"}, {"win", true}, {"rounds", 7}, {"cp", 1234.5}});
        stats.ev("run", Json::object());
        stats.ev("odd", Json{{"ev", "spoof"}, {"t", 1}, {"x", "ü"}});
        stats.flush();
        const std::vector<Json> lines = read_lines(path);
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0]["ev"], "run");
        EXPECT_GT(json_real_at(lines[0], "t"), 1.6e9);
        std::vector<std::string> keys;
        for (auto it = lines[0].begin(); it != lines[0].end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys, (std::vector<std::string>{"ev", "t", "stage", "win", "rounds", "cp"}));
        EXPECT_EQ(lines[0]["rounds"], 7);
        EXPECT_EQ(lines[1].size(), 2u);
        EXPECT_EQ(lines[2]["ev"], "odd");  // fields cannot overwrite the head
        EXPECT_EQ(lines[2]["x"], "ü");
        EXPECT_EQ(lines[2].size(), 3u);
    }
}

TEST_F(KitStats, DestructorWritesOutTheBuffer) {
    {
        UsageStats stats(path);
        for (int i = 0; i < 10; ++i) stats.ev("run", Json{{"i", i}});
    }
    EXPECT_EQ(read_lines(path).size(), 10u);
}

TEST_F(KitStats, TornLastLineOfAKilledRunStaysApartFromTheNextEvent) {
    {
        std::ofstream out(path, std::ios::binary);
        out << "{\"ev\":\"run\",\"t\":1}\n{\"ev\":\"ru";  // the process was killed mid-line
    }
    {
        UsageStats stats(path);
        stats.ev("start", Json{{"i", 1}});
        stats.ev("start", Json{{"i", 2}});
    }
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "{\"ev\":\"ru");  // the torn piece is kept, on a line of its own
    Json doc;
    ASSERT_TRUE(json_parse(lines[2], doc)) << lines[2];
    EXPECT_EQ(doc["i"], 1);
    ASSERT_TRUE(json_parse(lines[3], doc)) << lines[3];
    EXPECT_EQ(doc["i"], 2);
}

TEST_F(KitStats, RotatesAtTheSizeLimitKeepingOneOlderFile) {
    const long limit = 2000;
    int written = 0;
    {
        UsageStats stats(path, limit);
        for (; written < 400; ++written) stats.ev("run", Json{{"i", written}});
    }
    ASSERT_TRUE(fs::exists(path));
    ASSERT_TRUE(fs::exists(path + ".1"));
    EXPECT_FALSE(fs::exists(path + ".2"));
    EXPECT_LE(static_cast<long>(fs::file_size(path)), limit);
    EXPECT_LE(static_cast<long>(fs::file_size(path + ".1")), limit);

    // the older file ends where the current one starts, and the newest event is last
    const std::vector<Json> old = read_lines(path + ".1");
    const std::vector<Json> cur = read_lines(path);
    ASSERT_FALSE(old.empty());
    ASSERT_FALSE(cur.empty());
    EXPECT_EQ(json_int_at(old.back(), "i") + 1, json_int_at(cur.front(), "i"));
    EXPECT_EQ(json_int_at(cur.back(), "i"), written - 1);
}

TEST_F(KitStats, ExistingFileSizeCountsTowardsRotation) {
    {
        std::ofstream out(path);
        out << std::string(1990, 'x') << "\n";
    }
    {
        UsageStats stats(path, 2000);
        stats.ev("run", Json{{"i", 1}});
    }
    ASSERT_TRUE(fs::exists(path + ".1"));
    EXPECT_EQ(fs::file_size(path + ".1"), 1991u);
    EXPECT_EQ(read_lines(path).size(), 1u);
}

TEST_F(KitStats, OverrideFileGetsEverythingWithoutRotation) {
    const std::string over = dir + "/report/balance.jsonl";
    setenv("ZUL_EVENTS_FILE", over.c_str(), 1);
    {
        UsageStats stats(path, 500);
        EXPECT_EQ(stats.path(), over);
        for (int i = 0; i < 200; ++i) stats.ev("run", Json{{"i", i}});
    }
    unsetenv("ZUL_EVENTS_FILE");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(over + ".1"));
    EXPECT_EQ(read_lines(over).size(), 200u);
}

TEST_F(KitStats, UnwritableFileDropsEventsQuietly) {
    {
        std::ofstream out(dir + "/blocker");
        out << "x";
    }
    const std::string path = dir + "/blocker/events.jsonl";  // a file where a folder should be
    UsageStats stats(path);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    for (int i = 0; i < 5; ++i) stats.ev("run", Json{{"i", i}});
    stats.flush();
    const std::string err = testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    // Quiet: nothing printed, and the file in the way is left as it was.
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "");
    ASSERT_TRUE(fs::is_regular_file(dir + "/blocker"));
    std::ifstream in(dir + "/blocker");
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "x");
    EXPECT_EQ(stats.path(), path);

    // Once the folder can be made, the next flush opens the file again: the dropped events stay
    // dropped and the events after it arrive.
    fs::remove(dir + "/blocker");
    stats.flush();
    stats.ev("later", Json{{"i", 9}});
    stats.flush();
    const std::vector<Json> lines = read_lines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["ev"], "later");
    EXPECT_EQ(lines[0]["i"], 9);
}

// A named pipe or a folder in the log's place is never opened for writing: nothing waits for
// a reader, and nothing is written into it.
TEST_F(KitStats, ANamedPipeInPlaceOfTheLogIsSkippedWithoutWaiting) {
    const std::string pipe = dir + "/events.jsonl";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    // a reader holding the pipe open would otherwise take the lines
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        UsageStats stats(pipe);
        for (int i = 0; i < 5; ++i) stats.ev("run", Json{{"i", i}});
        stats.flush();
    }
    char buf[64];
    EXPECT_LE(::read(reader, buf, sizeof buf), 0);
    ::close(reader);
    UsageStats folder(dir);
    folder.ev("run", Json::object());
    folder.flush();
    EXPECT_TRUE(fs::is_directory(dir));
}

}  // namespace
}  // namespace zul
