// The start-up modes table: which mode a command line picks (and so which files the kit opens),
// and that every option the README documents is one the program understands.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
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

// Feeds argument lists through CommandLine::from_args into choose_start_mode and compares the row
// that comes back with a written table of expectations. The later tests ask refused_output_path
// about paths in a temporary user folder, check the whole start_modes() table for two rules, and
// hold the README's option tables against engine_options() and game_options(). The tests need no
// order among themselves. What could leak between them is the process-wide ZUL_EVENTS_FILE
// variable, so the test that sets it also clears it.
TEST(StartModes, TheLowestRankWinsAndTheFirstNamedAmongEquals) {
    struct Case {
        std::vector<std::string> args;
        StartModeId mode;
        ModeFiles files;
        // Text after the option's first '='; empty both for a bare option and when no mode option
        // was given.
        const char* value;
    };
    // Pairs are listed so that order and rank can be told apart. SIMTEST wins although
    // --autotest=5 is named first, and FIGHT wins although --simtest is, so rank decides there.
    // The autotest and menushot pair appears in both orders with a different winner each time,
    // which makes them equals settled by position.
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
        // With no arguments the result is still a real row, NORMAL, not null. The assertion ends
        // the test here because the next lines read through the pointer.
        ASSERT_NE(start.mode, nullptr);
        EXPECT_EQ(start.mode->id, c.mode);
        EXPECT_EQ(start.mode->files, c.files);
        EXPECT_EQ(start.value(), c.value);
        // Holds for FIGHT too, although that mode also has a before_game step.
        ASSERT_NE(start.mode->in_scene, nullptr);
    }
}

// The developer options that write files never write over the user folder's own files, however
// the path is spelt; any other name, in the folder or under it, is the developer's choice.
TEST(StartModes, DeveloperOutputsNeverWriteOverThePlayersFiles) {
    // mkdtemp replaces the X's in place, so this has to be a writable array; afterwards it holds
    // the real folder name.
    char tmpl[] = "/tmp/zul_modes_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string user = tmpl;
    std::filesystem::create_directories(user + "/screenshots");
    // The link leads back to the user folder, so screenshots/up/save.json is the same file as
    // save.json. Comparing path text alone would miss that.
    std::filesystem::create_directory_symlink(user, user + "/screenshots/up");
    struct Case {
        std::vector<std::string> args;
        const char* events;  // ZUL_EVENTS_FILE, or nullptr
        const char* refused;  // the own file named in the refusal, "" when allowed
    };
    // None of the named files exist in the new folder, so a refusal has to come from the name and
    // the resolved folder, not from finding a file. The folder matters as much as the name:
    // save.json directly in it is refused, screenshots/save.json is allowed. For shots the name is
    // put together from prefix, number and extension: "save.json." gives save.json.00.jpg, and
    // "settings.json." with png gives settings.json.00.png.
    const std::vector<Case> cases = {
        {{"--menushot=" + user + "/save.json"}, nullptr, "save.json"},
        {{"--menushot=" + user + "/save.json.bak"}, nullptr, "save.json.bak"},
        {{"--menushot=" + user + "/settings.json"}, nullptr, "settings.json"},
        {{"--menushot=" + user + "/events.jsonl"}, nullptr, "events.jsonl"},
        {{"--menushot=" + user + "/save.json.corrupt-17"}, nullptr, "save.json.corrupt-17"},
        {{"--menushot=" + user + "/screenshots/../autotest_save.json"}, nullptr, "autotest_save.json"},
        {{"--menushot=" + user + "/screenshots/up/save.json"}, nullptr, "save.json"},  // through a link
        {{"--menushot=" + user + "/play.lock"}, nullptr, "play.lock"},
        {{"--menushot=" + user + "/save.json.png"}, nullptr, "save.json.png"},
        {{"--menushot=" + user + "/menu.png"}, nullptr, ""},
        {{"--menushot=" + user + "/screenshots/save.json"}, nullptr, ""},
        {{"--autotest=5", "--shots=" + user}, nullptr, ""},
        {{"--autotest=5", "--shots=" + user, "--shot-prefix=save.json."}, nullptr, "save.json.00.jpg"},
        {{"--autotest=5", "--shots=" + user + "/screenshots/up", "--shot-prefix=settings.json.", "--shot-ext=png"}, nullptr,
         "settings.json.00.png"},
        {{"--autotest=5"}, "events.jsonl", ""},  // what the balance report's runs do
        {{"--autotest=5"}, "save.json", "save.json"},
        {{"--autotest=5"}, "remote.json", "remote.json"},
    };
    for (const Case& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        SCOPED_TRACE(name + (c.events ? c.events : ""));
        // The environment outlives a row, so each row either overwrites the variable or removes
        // it. Otherwise a value from an earlier row, or from the shell that started the test,
        // would decide the result.
        if (c.events)
            setenv("ZUL_EVENTS_FILE", (user + "/" + c.events).c_str(), 1);
        else
            unsetenv("ZUL_EVENTS_FILE");
        const std::string line = refused_output_path(CommandLine::from_args(c.args), user);
        if (*c.refused == '\0') {
            EXPECT_EQ(line, "");
        } else {
            // The message must name the file as it is called in the user folder, even when the
            // option reached it through ".." or the link. The text in front of this part is left
            // open and printed on failure.
            EXPECT_NE(line.find(std::string(" would write over ") + c.refused + " in the user folder " + user + "; refused"),
                      std::string::npos)
                << line;
            EXPECT_EQ(line.find('\n'), std::string::npos);
        }
    }
    unsetenv("ZUL_EVENTS_FILE");
    // remove_all deletes the link itself and does not follow it, so the loop back to the user
    // folder does no harm.
    std::filesystem::remove_all(user);
}

// Each check compares two booleans, so it fails in both directions: when a listed mode loses the
// property and when another mode gains it. A new mode with PLAYER files fails here until it is
// added to players_files.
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
    // The search starts past the section's own heading. The space in "\n## " keeps "###"
    // subsections inside the section, and without a following heading the rest of the file is
    // taken.
    const size_t to = readme.find("\n## ", from + 1);
    const std::string section = readme.substr(from, to == std::string::npos ? std::string::npos : to - from);
    std::set<std::string> documented;
    // Lazy match, so the capture ends at the first " |" and holds the first column alone; options
    // mentioned in a description column are not collected.
    const std::regex row(R"(^\| (.*?) \|)");
    // Matches an option right after a backtick and captures its name without the dashes, so
    // `--autotest=5` yields "autotest".
    const std::regex option(R"(`--([a-z-]+)(=?))");
    std::istringstream lines(section);
    for (std::string line; std::getline(lines, line);) {
        std::smatch cell;
        if (!std::regex_search(line, cell, row)) continue;
        // A named copy is needed because sregex_iterator keeps iterators into the string it
        // searches, and one cell may hold several options.
        const std::string first = cell[1];
        for (auto it = std::sregex_iterator(first.begin(), first.end(), option); it != std::sregex_iterator(); ++it)
            documented.insert((*it)[1]);
    }
    // With an empty set the last loop would pass without checking anything, so a changed table
    // layout has to fail here.
    ASSERT_GE(documented.size(), 10u);  // the tables were found
    std::set<std::string> known;
    for (const KnownOption& s : engine_options()) known.insert(std::string(s.key));
    for (const KnownOption& s : game_options()) known.insert(std::string(s.key));
    // Checks one direction: an option the program knows but the README leaves out is not reported.
    for (const std::string& key : documented) EXPECT_TRUE(known.count(key)) << "--" << key;
}

}  // namespace
}  // namespace zul
