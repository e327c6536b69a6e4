// The page address's options as the browser page hands them to the program: JSON pairs that
// become the same launch options as the command line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/cli.h"
#include "engine/os/os.h"

using namespace zul;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(PageOptions, JsonPairsAreReadInOrderAndAnythingElseIsSkipped) {
    struct Case {
        const char* json;
        Pairs want;
    };
    const Case cases[] = {
        {R"([["autotest","20"],["seed","1"]])", {{"autotest", "20"}, {"seed", "1"}}},
        {R"([["headless",""],["shots","a b/ü"]])", {{"headless", ""}, {"shots", "a b/ü"}}},
        {R"([])", {}},
        {"", {}},
        {"not json", {}},
        {R"({"autotest":"20"})", {}},                              // an object, not pairs
        {R"([["autotest",20],["seed","1"]])", {{"seed", "1"}}},    // a number is not a page value
        {R"([["a","1","2"],["b"],"c",null,["seed","7"]])", {{"seed", "7"}}},
        {R"([["autotest","20"]] trailing)", {}},                   // broken text gives nothing
        {R"([["seed","1"],["seed","2"]])", {{"seed", "1"}, {"seed", "2"}}},  // repeats kept
    };
    for (const Case& c : cases) EXPECT_EQ(page_option_pairs(c.json), c.want) << c.json;
}

TEST(PageOptions, GiveTheSameLaunchOptionsAsTheCommandLine) {
    const LaunchOptions page = launch_options_from(CommandLine::from_pairs(
        page_option_pairs(R"([["autotest","20"],["headless",""],["seed","1"],["res","/r"],["stats",""]])")));
    EXPECT_TRUE(page.headless);
    EXPECT_EQ(page.res_dir, "/r");
    EXPECT_EQ(page.user_args, (std::vector<std::string>{"--autotest=20", "--seed=1", "--stats"}));
    const char* argv[] = {"zultanks", "--autotest=20", "--headless", "--seed=1", "--res=/r", "--stats"};
    const LaunchOptions cmd = parse_launch_options(6, const_cast<char**>(argv));
    EXPECT_EQ(cmd.headless, page.headless);
    EXPECT_EQ(cmd.res_dir, page.res_dir);
    EXPECT_EQ(cmd.user_args, page.user_args);
}

}  // namespace
