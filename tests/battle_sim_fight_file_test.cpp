// The developer fight mode: a fight described in a JSON file is run and printed as one JSON
// document with one event per line; a malformed file gets one error line and exit code 2.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/json_read.h"
#include "scripts/battle_sim.h"
#include "scripts/outcome.h"

using namespace zul;

namespace {

class FightFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("zul_fight_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string write(const std::string& name, const std::string& text) {
        std::string path = (dir / name).string();
        std::ofstream(path) << text;
        return path;
    }
    // Runs the mode in this process; returns the exit code and fills the two streams.
    int run(const std::string& path, std::string& out, std::string& err) {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        int rc = run_fight_file(path);
        out = ::testing::internal::GetCapturedStdout();
        err = ::testing::internal::GetCapturedStderr();
        return rc;
    }
    std::filesystem::path dir;
};

const char* DAMAGE_FLOOR =
    R"({"player":[{"hp":100,"atk":5,"def":0,"agl":100}],
        "enemies":[{"hp":10,"atk":1,"def":50,"agl":50}],"rounds":15,"seed":1})";

}  // namespace

TEST_F(FightFile, PrintsTheResultAndOneEventPerLine) {
    std::string out, err;
    ASSERT_EQ(run(write("f.json", DAMAGE_FLOOR), out, err), 0) << err;
    EXPECT_TRUE(err.empty());
    Json doc;
    ASSERT_TRUE(json_parse(out, doc)) << out;
    EXPECT_EQ(doc["result"], "win");
    EXPECT_EQ(doc["rounds"], 10);
    EXPECT_EQ(doc["hp"], Json::array({91}));
    EXPECT_EQ(doc["enemy_hp"], Json::array({0}));
    ASSERT_EQ(doc["events"].size(), 29u);  // 10 rounds, 10 player attacks, 9 enemy attacks
    EXPECT_EQ(doc["events"][0], (Json{{"t", "round"}, {"n", 1}}));
    EXPECT_EQ(doc["events"][1]["dmg"], 1);
    // Header line, one line per event, closing line.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 29 + 2);
}

// Each way a fight ends is written under its own key (a player shot down in the first round, two
// sides that cannot finish each other within the round limit).
TEST_F(FightFile, WritesEachOutcomeByItsKey) {
    const std::pair<const char*, const char*> cases[] = {
        {DAMAGE_FLOOR, "win"},
        {R"({"player":[{"hp":5,"atk":1,"def":0,"agl":10}],
             "enemies":[{"hp":100,"atk":10,"def":0,"agl":50}],"rounds":10,"seed":1})", "lose"},
        {R"({"player":[{"hp":100,"atk":1,"def":100,"agl":10}],
             "enemies":[{"hp":100,"atk":1,"def":100,"agl":50}],"rounds":3,"seed":1})", "draw"},
    };
    for (auto [fight, want] : cases) {
        std::string out, err;
        ASSERT_EQ(run(write("f.json", fight), out, err), 0) << err;
        Json doc;
        ASSERT_TRUE(json_parse(out, doc)) << out;
        EXPECT_EQ(doc["result"], want);
    }
}

// The written keys read back as the outcomes they were written for; any other text is refused
// instead of being taken for one of them.
TEST(OutcomeKeys, EachOutcomeHasItsKeyAndNoOtherTextReadsAsOne) {
    const std::pair<Outcome, const char*> named[] = {
        {Outcome::WIN, "win"}, {Outcome::LOSE, "lose"}, {Outcome::DRAW, "draw"}};
    for (auto [outcome, key] : named) {
        EXPECT_STREQ(outcome_key(outcome), key);
        EXPECT_EQ(outcome_from_key(key), outcome) << key;
    }
    for (const char* other : {"", "WIN", "Draw", "won", "lost", "tie", "win ", "drawn", "0"})
        EXPECT_EQ(outcome_from_key(other), std::nullopt) << "'" << other << "'";
}

TEST_F(FightFile, StartingHealthAndSeveralUnits) {
    std::string out, err;
    std::string fight = R"({"player":[{"hp":100,"atk":10,"def":0,"agl":100}],
        "enemies":[{"hp":10,"atk":3,"def":0,"agl":50},{"hp":10,"atk":4,"def":0,"agl":40}],
        "hp":[20],"rounds":5,"seed":9})";
    ASSERT_EQ(run(write("f.json", fight), out, err), 0) << err;
    Json doc;
    ASSERT_TRUE(json_parse(out, doc)) << out;
    // Round 1: the player destroys enemy 1, enemy 2 hits for 4; round 2: enemy 2 goes down.
    EXPECT_EQ(doc["result"], "win");
    EXPECT_EQ(doc["rounds"], 2);
    EXPECT_EQ(doc["hp"], Json::array({16}));
    EXPECT_EQ(doc["events"][2]["a"], 2);
}

TEST_F(FightFile, MalformedFilesGetOneLineAndExitTwo) {
    const std::pair<const char*, const char*> cases[] = {
        {"{\"player\": [", "malformed JSON"},
        {"[1, 2]", "not a map"},
        {R"({"enemies":[],"rounds":3,"seed":1})", "'player'"},
        {R"({"player":[{"hp":1,"atk":1,"def":1}],"enemies":[],"rounds":3,"seed":1})", "'agl'"},
        {R"({"player":[{"hp":1,"atk":1,"def":1,"agl":1,"crit":"lots"}],"enemies":[],"rounds":3,"seed":1})", "crit"},
        {R"({"player":[{"hp":1,"atk":1,"def":1,"agl":1}],"enemies":[],"rounds":3})", "'seed'"},
        {R"({"player":[{"hp":1,"atk":1,"def":1,"agl":1}],"enemies":[],"seed":3})", "'rounds'"},
        {R"({"player":[{"hp":1,"atk":1,"def":1,"agl":1}],"enemies":[],"hp":[1,2],"rounds":3,"seed":1})", "'hp'"},
        // bounds a real fight never reaches (the first grew memory without end)
        {R"({"player":[{"hp":1,"atk":1,"def":1,"agl":1,"dodge":1}],"enemies":[{"hp":1,"atk":1,"def":1,"agl":1,"dodge":1}],"rounds":1e9,"seed":1})",
         "'rounds' is above 1000"},
        {nullptr, "more than 32 units"},
        {nullptr, "nested deeper than 64 levels"},
    };
    std::string many_units = R"({"player":[{"hp":1,"atk":1,"def":1,"agl":1}],"enemies":[)";
    for (int i = 0; i < 33; ++i) many_units += std::string(i ? "," : "") + R"({"hp":1,"atk":1,"def":1,"agl":1})";
    many_units += R"(],"rounds":3,"seed":1})";
    const std::string deep = R"({"player":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (auto [given, want] : cases) {
        const std::string text = given ? given : std::string(want).find("units") != std::string::npos ? many_units : deep;
        std::string out, err;
        EXPECT_EQ(run(write("bad.json", text), out, err), 2) << want;
        EXPECT_TRUE(out.empty()) << want;
        EXPECT_NE(err.find(want), std::string::npos) << want << " -> " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    std::string out, err;
    EXPECT_EQ(run((dir / "missing.json").string(), out, err), 2);
    EXPECT_NE(err.find("missing.json"), std::string::npos);
}

TEST_F(FightFile, ExtremeStatsSaturateInsteadOfWrapping) {
    // Damage is attack minus defence, doubled on a critical hit, healed by leech: with values at
    // the ends of the range each step stops there instead of wrapping to a negative hit.
    std::string out, err;
    std::string fight = R"({"player":[{"hp":1e300,"atk":1e300,"def":-1e300,"agl":100,"crit":1,"leech":1}],
        "enemies":[{"hp":1e300,"atk":1e300,"def":-1e300,"agl":50,"crit":1,"leech":1}],"rounds":3,"seed":1})";
    ASSERT_EQ(run(write("f.json", fight), out, err), 0) << err;
    Json doc;
    ASSERT_TRUE(json_parse(out, doc)) << out;
    EXPECT_EQ(doc["result"], "win");
    EXPECT_EQ(doc["rounds"], 1);  // the first hit takes all of the enemy's health
    bool attacked = false;
    for (const Json& e : doc["events"]) {
        if (e["t"] != "atk") continue;
        attacked = true;
        EXPECT_GT(json_int_at(e, "dmg"), 0) << e.dump();
        EXPECT_GE(json_int_at(e, "d_hp"), 0) << e.dump();
    }
    EXPECT_TRUE(attacked);
}

TEST_F(FightFile, TheGameBinaryRunsIt) {
    std::string path = write("f.json", DAMAGE_FLOOR);
    std::string cmd = "ZUL_USER_DIR='" + dir.string() + "' '" ZUL_BINARY "' --headless --res='" ZUL_SOURCE_DIR
                      "' --fight='" + path + "' 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = ::pclose(p);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    Json doc;
    ASSERT_TRUE(json_parse(out, doc)) << out;
    EXPECT_EQ(doc["result"], "win");

    std::string bad = write("bad.json", "{");
    std::string cmd2 = "ZUL_USER_DIR='" + dir.string() + "' '" ZUL_BINARY "' --headless --res='" ZUL_SOURCE_DIR
                       "' --fight='" + bad + "' >/dev/null 2>&1";
    int st2 = std::system(cmd2.c_str());
    EXPECT_TRUE(WIFEXITED(st2) && WEXITSTATUS(st2) == 2) << st2;
}
