// Black-box runs of the real program: the self-check, a short fast autoplay, and the player's
// own save staying untouched by the developer modes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <sys/wait.h>

namespace {

struct RunResult {
    int exit_code = -1;
    std::string out;
};

// Runs the game binary with the arguments and a private user folder; stderr is dropped.
RunResult run_game(const std::string& args, const std::string& user_dir) {
    std::string cmd = "env -u ZUL_EVENTS_FILE ZUL_USER_DIR='" + user_dir + "' ZUL_RES='" ZUL_SOURCE_DIR "' '" ZUL_BINARY "' " + args +
                      " 2>/dev/null";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string make_temp_dir() {
    char tmpl[] = "/tmp/zul_bin_XXXXXX";
    return mkdtemp(tmpl);
}

}  // namespace

TEST(Binary, SimtestPrintsNoFailures) {
    std::string dir = make_temp_dir();
    RunResult r = run_game("--headless --simtest", dir);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "SIMTEST fails=0\n");
    std::filesystem::remove_all(dir);
}

TEST(Binary, FastAutoplayPrintsASummaryAndKeepsThePlayersSaveAndEventLog) {
    std::string dir = make_temp_dir();
    const std::string players_save = R"({"g":{"coins":123456,"level":7,"my_key":"kept"}})";
    {
        std::ofstream(dir + "/save.json") << players_save;
    }
    RunResult r = run_game("--headless --autotest=3 --seed=1", dir);
    EXPECT_EQ(r.exit_code, 0);
    std::smatch m;
    std::regex summary(
        R"(AUTOTEST sim_sec=(\d+) stages=(\d+) won=(\d+) lost=(\d+) draw=(\d+) best=(\d+)-(\d+) level=(\d+) rank=(\d+) forge_lv=(\d+) cp=\S+ forged=(\d+) raids=(\d+)/(\d+) game_hours=(\d+\.\d)\n$)");
    ASSERT_TRUE(std::regex_search(r.out, m, summary)) << r.out.substr(r.out.size() > 400 ? r.out.size() - 400 : 0);
    EXPECT_GE(std::stoi(m[1]), 3);
    const long stages = std::stol(m[2]);
    EXPECT_GT(stages, 100);
    EXPECT_EQ(std::stol(m[3]) + std::stol(m[4]) + std::stol(m[5]), stages);
    EXPECT_NE(r.out.find("  stage 1: at "), std::string::npos);

    std::ifstream in(dir + "/save.json");
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, players_save);
    EXPECT_TRUE(std::filesystem::exists(dir + "/autotest_save.json"));
    // The driver's "run" events go to its own log; the player's log is never created.
    EXPECT_FALSE(std::filesystem::exists(dir + "/events.jsonl"));
    std::ifstream ev(dir + "/autotest_events.jsonl");
    std::string first;
    ASSERT_TRUE(std::getline(ev, first));
    EXPECT_EQ(first.rfind("{\"ev\":\"run\"", 0), 0u) << first;
    std::filesystem::remove_all(dir);
}

TEST(Binary, MissingDataFileStopsWithOneLineNamingIt) {
    std::string dir = make_temp_dir();
    std::string res = dir + "/res";
    std::filesystem::create_directories(res);
    std::filesystem::copy(ZUL_SOURCE_DIR "/data", res + "/data");
    std::filesystem::copy(ZUL_SOURCE_DIR "/lang", res + "/lang");
    std::filesystem::remove(res + "/data/forge.json");
    std::string cmd = "ZUL_USER_DIR='" + dir + "' '" ZUL_BINARY "' --headless --res='" + res + "' --simtest 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 1024> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    int status = pclose(p);
    EXPECT_NE(WEXITSTATUS(status), 0);
    EXPECT_NE(out.find("forge.json"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}
