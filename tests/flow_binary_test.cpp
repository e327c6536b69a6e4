// Black-box runs of the real program: the self-check, a short fast autoplay, and the player's
// own save staying untouched by the developer modes, the interface tree beside a screenshot, and
// one running copy per user folder.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/json_read.h"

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

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Starts the game with a private user folder and its error output in a file; returns its id.
pid_t start_game(const std::vector<std::string>& args, const std::string& user_dir, const std::string& err_file) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setenv("ZUL_USER_DIR", user_dir.c_str(), 1);
    setenv("ZUL_RES", ZUL_SOURCE_DIR, 1);
    FILE* err = std::freopen(err_file.c_str(), "w", stderr);
    (void)err;
    FILE* out = std::freopen("/dev/null", "w", stdout);
    (void)out;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(ZUL_BINARY));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(ZUL_BINARY, argv.data());
    _exit(127);
}

// Waits up to limit_sec for the process; the wait status, or -1 (after a SIGKILL) when it hung.
int wait_for(pid_t pid, double limit_sec) {
    int status = 0;
    for (double t = 0; t < limit_sec; t += 0.05) {
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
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

TEST(Binary, StopSignalsEndAHeadlessRunWithItsSaveWrittenAndDamageRecovered) {
    // The save is damaged in a way that used to crash every start (nesting deep enough to
    // exhaust the stack); the backup holds the progress. A stop request must end the run the
    // normal way: the recovered progress is written back and the exit code names the signal.
    struct Case {
        int sig;
        int code;
    };
    for (const Case c : {Case{SIGTERM, 128 + SIGTERM}, Case{SIGINT, 128 + SIGINT}}) {
        SCOPED_TRACE(c.sig);
        const std::string dir = make_temp_dir();
        std::ofstream(dir + "/save.json") << "{\"g\":{\"x\":" << std::string(100000, '[') << std::string(100000, ']')
                                          << ",\"coins\":1}}";
        std::ofstream(dir + "/save.json.bak") << R"({"g":{"coins":4321,"level":3}})";
        std::ofstream(dir + "/settings.json.tmp") << R"({"lang":"v)";  // left by a killed settings write
        const pid_t pid = start_game({"--headless"}, dir, dir + "/err.txt");
        ASSERT_GT(pid, 0);
        // the recovered save is written back soon after the first frames
        zul::Json saved;
        for (int i = 0; i < 600 && !zul::json_parse(read_all(dir + "/save.json"), saved); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ASSERT_TRUE(saved.is_object()) << read_all(dir + "/err.txt");
        kill(pid, c.sig);
        const int status = wait_for(pid, 30.0);
        ASSERT_NE(status, -1) << "the run ignored the signal";
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), c.code);

        ASSERT_TRUE(zul::json_parse(read_all(dir + "/save.json"), saved));
        EXPECT_EQ(saved["g"]["coins"], 4321);
        EXPECT_EQ(saved["g"]["level"], 3);
        const std::string err = read_all(dir + "/err.txt");
        EXPECT_NE(err.find("save: restored from the backup"), std::string::npos) << err;
        EXPECT_NE(err.find("save: an unreadable file was moved aside to "), std::string::npos) << err;
        EXPECT_NE(err.find("nested deeper than"), std::string::npos) << err;
        bool kept_aside = false;
        for (const auto& e : std::filesystem::directory_iterator(dir))
            kept_aside = kept_aside || e.path().filename().string().rfind("save.json.corrupt-", 0) == 0;
        EXPECT_TRUE(kept_aside);
        EXPECT_FALSE(std::filesystem::exists(dir + "/settings.json.tmp"));
        std::filesystem::remove_all(dir);
    }
}

// One copy of the game per user folder: a second one is told which folder is in use and stops
// with exit code 1 before touching anything; the driver keeps to its own files and lock; a kill
// leaves a lock file that the next start takes over.
TEST(Binary, ASecondCopyOnTheSameFolderStopsAndACrashedOnesLockIsTakenOver) {
    const std::string dir = make_temp_dir();
    std::ofstream(dir + "/save.json") << R"({"g":{"coins":4321}})";
    const pid_t first = start_game({"--headless", "--play"}, dir, dir + "/first.err");
    ASSERT_GT(first, 0);
    for (int i = 0; i < 400 && read_all(dir + "/play.lock").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_EQ(read_all(dir + "/play.lock"), std::to_string(first) + "\n");

    const pid_t second = start_game({"--headless", "--play"}, dir, dir + "/second.err");
    const int status = wait_for(second, 30.0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = read_all(dir + "/second.err");
    EXPECT_EQ(err, "another copy of the game (process " + std::to_string(first) + ") is using the user folder " + dir +
                       "; close it first, or give this one another folder with ZUL_USER_DIR\n");
    // the driver plays on its own save beside it; a second driver is refused like a second game
    const pid_t driver = start_game({"--headless", "--autotest=30"}, dir, dir + "/driver.err");
    for (int i = 0; i < 400 && read_all(dir + "/autotest.lock").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    RunResult again = run_game("--headless --autotest=1", dir);
    EXPECT_EQ(again.exit_code, 1);
    kill(driver, SIGKILL);
    wait_for(driver, 10.0);

    kill(first, SIGKILL);
    wait_for(first, 10.0);
    const pid_t third = start_game({"--headless", "--play"}, dir, dir + "/third.err");
    for (int i = 0; i < 400 && read_all(dir + "/play.lock") != std::to_string(third) + "\n"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    EXPECT_EQ(read_all(dir + "/play.lock"), std::to_string(third) + "\n");
    kill(third, SIGTERM);
    EXPECT_NE(wait_for(third, 30.0), -1);
    zul::Json saved;
    ASSERT_TRUE(zul::json_parse(read_all(dir + "/save.json"), saved));
    EXPECT_GE(zul::json_int_at(saved["g"], "coins"), 4321);  // the player's progress went on
    std::filesystem::remove_all(dir);
}

TEST(Binary, MenushotWritesTheInterfaceTreeBesideThePicture) {
    std::string dir = make_temp_dir();
    // Pictures need a GL context: the offscreen driver gives one without a display.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    RunResult r = run_game("--menushot='" + dir + "/menu.png'", dir);
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(r.exit_code, 0);
    ASSERT_TRUE(std::filesystem::exists(dir + "/menu.png"));
    std::ifstream in(dir + "/menu.ui.json");
    ASSERT_TRUE(in.good());
    const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(std::regex_search(doc, std::regex(R"("canvas": \[\s*1080(\.0)?,\s*1920(\.0)?\s*\])"))) << doc.substr(0, 200);
    EXPECT_TRUE(std::regex_search(doc, std::regex(R"("window": \[\s*540,\s*960\s*\])")));
    // The menu's play button, as shown in English, with its rectangle.
    EXPECT_TRUE(std::regex_search(
        doc, std::regex(R"("class": "Button",\s*"name": "[^"]*",\s*"text": "Play",\s*"rect": \[[^\]]+\],\s*"disabled": false)")))
        << doc;
    std::filesystem::remove_all(dir);
}

// A screenshot option aimed at the player's save is refused with one line before anything runs.
TEST(Binary, AScreenshotOverThePlayersSaveIsRefused) {
    const std::string dir = make_temp_dir();
    const std::string good = R"({"g":{"coins":4321}})";
    std::ofstream(dir + "/save.json") << good;
    const std::string cmd = "env -u ZUL_EVENTS_FILE ZUL_USER_DIR='" + dir + "' SDL_VIDEODRIVER=offscreen '" ZUL_BINARY
                            "' --menushot='" + dir + "/save.json' 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    EXPECT_EQ(WEXITSTATUS(pclose(p)), 2);
    EXPECT_EQ(out, "--menushot=" + dir + "/save.json would write over save.json in the user folder " + dir +
                       "; refused (choose a path outside the player's files)\n");
    EXPECT_EQ(read_all(dir + "/save.json"), good);
    std::filesystem::remove_all(dir);
}

TEST(Binary, AGameWithoutRaidFloorsStartsAndPlays) {
    // Nothing needs raid bosses: with an empty raid enemy list and no floors the game starts, the
    // raid counts as cleared and the fast autoplay runs to its summary.
    const std::string dir = make_temp_dir();
    const std::string res = dir + "/res";
    std::filesystem::create_directories(res);
    std::filesystem::copy(ZUL_SOURCE_DIR "/data", res + "/data");
    std::filesystem::copy(ZUL_SOURCE_DIR "/lang", res + "/lang");
    zul::Json enemies, raid;
    ASSERT_TRUE(zul::json_read_file(res + "/data/enemies.json", enemies));
    ASSERT_TRUE(zul::json_read_file(res + "/data/raid.json", raid));
    enemies["raid"] = zul::Json::array();
    raid["floors"] = zul::Json::array();
    std::ofstream(res + "/data/enemies.json", std::ios::trunc) << enemies.dump();
    std::ofstream(res + "/data/raid.json", std::ios::trunc) << raid.dump();
    const std::string cmd = "ZUL_USER_DIR='" + dir + "' '" ZUL_BINARY "' --headless --res='" + res +
                            "' --autotest=1 --seed=3 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    const int status = pclose(p);
    EXPECT_EQ(WEXITSTATUS(status), 0) << out.substr(0, 400);
    EXPECT_NE(out.find("AUTOTEST "), std::string::npos) << out.substr(0, 400);
    EXPECT_NE(out.find("raids=0/0"), std::string::npos) << out.substr(out.size() > 300 ? out.size() - 300 : 0);
    std::filesystem::remove_all(dir);
}

// What the program does not understand is named on standard error and otherwise ignored (the
// run and its exit code stay those of the rest); a bad seed stops the run with exit code 2.
TEST(Binary, CommandLineProblemsAreNamedAndBadNumbersRefused) {
    struct Case {
        const char* args;
        int exit_code;
        const char* out;
        std::vector<std::string> err_lines;
    };
    const std::vector<Case> cases = {
        {"--headless --simtest", 0, "SIMTEST fails=0\n", {}},
        {"--headless --simtest --bogus stray --nohud=1 --shots",
         0,
         "SIMTEST fails=0\n",
         {"unknown option --bogus (ignored)", "unexpected argument 'stray' (ignored)",
          "option --nohud takes no value, got '--nohud=1' (ignored)",
          "option --shots needs a value, as --shots=... (ignored)"}},
        {"--headless --headless=1 --res --simtest", 0, "SIMTEST fails=0\n",
         {"option --headless takes no value, got '--headless=1' (ignored)",
          "option --res needs a value, as --res=... (ignored)"}},
        {"--headless --simtest --seed=abc", 2, "", {"--seed= needs a whole number, got 'abc'"}},
        {"--headless --simtest --seed=-1", 2, "", {"--seed= needs a whole number, got '-1'"}},
        {"--headless --simtest --seed=12 --capture-size=wide", 0, "SIMTEST fails=0\n",
         {"--capture-size= needs a size as WxH, got 'wide' (ignored)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const std::string dir = make_temp_dir();
        const std::string cmd = "env -u ZUL_EVENTS_FILE ZUL_USER_DIR='" + dir + "' ZUL_RES='" ZUL_SOURCE_DIR "' '" ZUL_BINARY
                                "' " + std::string(c.args) + " 2>'" + dir + "/err.txt'";
        FILE* p = popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        std::array<char, 4096> buf{};
        size_t n = 0;
        while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
        const int status = pclose(p);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
        EXPECT_EQ(out, c.out);
        std::vector<std::string> err_lines;
        std::istringstream err(read_all(dir + "/err.txt"));
        for (std::string line; std::getline(err, line);) err_lines.push_back(line);
        EXPECT_EQ(err_lines, c.err_lines);
        // None of these runs writes the player's save.
        EXPECT_FALSE(std::filesystem::exists(dir + "/save.json"));
        std::filesystem::remove_all(dir);
    }
}
