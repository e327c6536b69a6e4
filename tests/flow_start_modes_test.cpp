// The start-up modes table: which mode a command line picks (and so which files the kit opens),
// and that every option the README documents is one the program understands.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/cli.h"
#include "engine/os/os.h"
#include "scripts/start_modes.h"

namespace zul {
namespace {

TEST(StartModes, TheLowestRankWinsAndTheFirstNamedAmongEquals) {
    struct Case {
        std::vector<std::string> args;
        StartModeId mode;
        ModeFiles files;
        const char* value;
    };
    const std::vector<Case> cases = {
        {{}, StartModeId::NORMAL, ModeFiles::PLAYER, ""},
        {{"--seed=3", "--nohud"}, StartModeId::NORMAL, ModeFiles::PLAYER, ""},
        {{"--play"}, StartModeId::PLAY, ModeFiles::PLAYER, ""},
        {{"--play", "--autotest=5"}, StartModeId::AUTOTEST, ModeFiles::DRIVER, "5"},
        {{"--autotest"}, StartModeId::AUTOTEST, ModeFiles::DRIVER, ""},
        {{"--autotest=5", "--menushot=/tmp/a.png"}, StartModeId::AUTOTEST, ModeFiles::DRIVER, "5"},
        {{"--menushot=/tmp/a.png", "--autotest=5"}, StartModeId::MENUSHOT, ModeFiles::READ_ONLY, "/tmp/a.png"},
        {{"--menushot=/a.png", "--menushot=/b.png"}, StartModeId::MENUSHOT, ModeFiles::READ_ONLY, "/a.png"},
        {{"--autotest=5", "--simtest"}, StartModeId::SIMTEST, ModeFiles::READ_ONLY, ""},
        {{"--simtest", "--fight=f.json"}, StartModeId::FIGHT, ModeFiles::READ_ONLY, "f.json"},
        // Written the wrong way, an option asks for nothing (and is reported).
        {{"--simtest=1"}, StartModeId::NORMAL, ModeFiles::PLAYER, ""},
        {{"--menushot", "--play"}, StartModeId::PLAY, ModeFiles::PLAYER, ""},
        {{"--fight"}, StartModeId::NORMAL, ModeFiles::PLAYER, ""},
        {{"--play=yes"}, StartModeId::NORMAL, ModeFiles::PLAYER, ""},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        SCOPED_TRACE(name);
        const CommandLine cl = CommandLine::from_args(c.args);
        const ChosenStart start = choose_start_mode(cl);
        ASSERT_NE(start.mode, nullptr);
        EXPECT_EQ(start.mode->id, c.mode);
        EXPECT_EQ(start.mode->files, c.files);
        EXPECT_EQ(start.value(), c.value);
        ASSERT_NE(start.mode->in_scene, nullptr);
    }
}

TEST(StartModes, OnlyTheFightRunsInsteadOfTheGameAndNoModeWritesThePlayersSaveButPlay) {
    for (const StartMode& m : start_modes()) {
        SCOPED_TRACE(m.option);
        EXPECT_EQ(m.before_game != nullptr, m.id == StartModeId::FIGHT);
        const bool players_files = m.id == StartModeId::NORMAL || m.id == StartModeId::PLAY;
        EXPECT_EQ(m.files == ModeFiles::PLAYER, players_files);
    }
}

// Every option in the README's command-line tables (engine and game) is one the program reads:
// a documented option never draws an "unknown option" line.
TEST(StartModes, EveryDocumentedOptionIsKnown) {
    std::ifstream in(ZUL_SOURCE_DIR "/README.md");
    ASSERT_TRUE(in) << "README.md";
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    const size_t from = readme.find("## Command line");
    ASSERT_NE(from, std::string::npos);
    const size_t to = readme.find("\n## ", from + 1);
    const std::string section = readme.substr(from, to == std::string::npos ? std::string::npos : to - from);
    std::set<std::string> documented;
    const std::regex row(R"(^\| (.*?) \|)");
    const std::regex option(R"(`--([a-z-]+)(=?))");
    std::istringstream lines(section);
    for (std::string line; std::getline(lines, line);) {
        std::smatch cell;
        if (!std::regex_search(line, cell, row)) continue;
        const std::string first = cell[1];
        for (auto it = std::sregex_iterator(first.begin(), first.end(), option); it != std::sregex_iterator(); ++it)
            documented.insert((*it)[1]);
    }
    ASSERT_GE(documented.size(), 10u);  // the tables were found
    std::set<std::string> known;
    for (const KnownOption& s : engine_options()) known.insert(std::string(s.key));
    for (const KnownOption& s : game_options()) known.insert(std::string(s.key));
    for (const std::string& key : documented) EXPECT_TRUE(known.count(key)) << "--" << key;
}

}  // namespace
}  // namespace zul
