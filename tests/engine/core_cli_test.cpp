// The command-line reader: how words split into keys and values, which of several wins, the
// typed getters' refusals, the report of what a program does not understand, and the same
// reading from argv, from a list of words and from a page address's pairs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/cli.h"
#include "engine/os/os.h"

namespace zul {
namespace {

// Only the first '=' splits a word, so "--autotest=12.5=9" gives the key "autotest" and the value
// "12.5=9". A word with no usable key ("stray", "-x", "--", "--=5") is not dropped: it still
// becomes an option, with an empty key and no value, and its full spelling stays in text.
TEST(CommandLine, WordsSplitIntoKeyAndValueAtTheFirstEquals) {
    struct Case {
        const char* word;
        const char* key;
        bool has_value;
        const char* value;
    };
    const std::vector<Case> cases = {
        {"--headless", "headless", false, ""},
        {"--autotest=20", "autotest", true, "20"},
        {"--autotest=12.5=9", "autotest", true, "12.5=9"},
        {"--shots=", "shots", true, ""},
        {"--open=a b", "open", true, "a b"},
        {"stray", "", false, ""},
        {"-x", "", false, ""},
        {"--", "", false, ""},
        {"--=5", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const CommandLine cl = CommandLine::from_args({c.word});
        // ASSERT rather than EXPECT, since indexing an empty list on the next line would be
        // undefined; a failure here leaves the whole test.
        ASSERT_EQ(cl.options().size(), 1u);
        const CliOption& o = cl.options()[0];
        EXPECT_EQ(o.key, c.key);
        // has_value is what tells "--shots=" from "--headless", as both have an empty value
        // string.
        EXPECT_EQ(o.has_value, c.has_value);
        EXPECT_EQ(o.value, c.value);
        EXPECT_EQ(o.text, c.word);
    }
}

TEST(CommandLine, LaterValuesWinAndFlagsAreNotValues) {
    const CommandLine cl =
        CommandLine::from_args({"--shot-prefix=a", "--nohud", "--shot-prefix=b", "--shot-prefix", "--nohud=1"});
    EXPECT_EQ(cl.value("shot-prefix"), "b");            // the bare flag after it carries no value
    EXPECT_EQ(cl.first("shot-prefix")->value, "a");
    // all() counts the bare "--shot-prefix" as well as the two that carry values.
    EXPECT_EQ(cl.all("shot-prefix").size(), 3u);
    // flag() looks for a bare occurrence anywhere, so the later "--nohud=1" does not cancel the
    // earlier "--nohud"; alone, as in the last check of this test, the valued form is no flag.
    EXPECT_TRUE(cl.flag("nohud"));
    EXPECT_EQ(cl.value("nohud"), "1");
    EXPECT_FALSE(cl.flag("shots"));
    EXPECT_FALSE(cl.has("shots"));
    EXPECT_EQ(cl.value("shots", "none"), "none");
    EXPECT_FALSE(cl.has(""));  // a stray word is never found by key
    EXPECT_EQ(CommandLine::from_args({"--nohud=1"}).flag("nohud"), false);
}

TEST(CommandLine, TypedGettersReadWholeValuesAndNameTheOptionWhenRefusing) {
    struct Case {
        const char* word;
        bool ok;
        const char* error;  // when refused
    };
    // 18446744073709551615 is 2^64 - 1, the largest uint64_t, and one more must be refused, not
    // wrapped. The sign and leading blank cases matter because strtoull would take them, turning
    // "-1" into a huge number.
    const std::vector<Case> uints = {
        {"--seed=7", true, ""},
        {"--seed=18446744073709551615", true, ""},
        {"--seed=18446744073709551616", false, "--seed= needs a whole number, got '18446744073709551616'"},
        {"--seed=-1", false, "--seed= needs a whole number, got '-1'"},
        {"--seed=+5", false, "--seed= needs a whole number, got '+5'"},
        {"--seed= 5", false, "--seed= needs a whole number, got ' 5'"},
        {"--seed=5x", false, "--seed= needs a whole number, got '5x'"},
        {"--seed=", false, "--seed= needs a whole number, got ''"},
    };
    for (const Case& c : uints) {
        SCOPED_TRACE(c.word);
        uint64_t v = 42;
        std::string error;
        EXPECT_EQ(CommandLine::from_args({c.word}).read_uint("seed", v, error), c.ok);
        EXPECT_EQ(error, c.error);
        if (!c.ok) {
            EXPECT_EQ(v, 42u);  // a refused value leaves the output alone
        }
    }
    // Signs and exponents are fine, but "inf", "nan" and "0x10" are refused although strtod reads
    // them. "1e999" is well formed yet beyond a double's range, about 1.8e308.
    const std::vector<Case> reals = {
        {"--t=2.5", true, ""},
        {"--t=-3", true, ""},
        {"--t=1e3", true, ""},
        {"--t=inf", false, "--t= needs a number, got 'inf'"},
        {"--t=nan", false, "--t= needs a number, got 'nan'"},
        {"--t=0x10", false, "--t= needs a number, got '0x10'"},
        {"--t=1.5s", false, "--t= needs a number, got '1.5s'"},
        {"--t=1e999", false, "--t= needs a number, got '1e999'"},
    };
    for (const Case& c : reals) {
        SCOPED_TRACE(c.word);
        double v = 0.0;
        std::string error;
        EXPECT_EQ(CommandLine::from_args({c.word}).read_real("t", v, error), c.ok);
        EXPECT_EQ(error, c.error);
    }
    int64_t n = 0;
    std::string error;
    EXPECT_TRUE(CommandLine::from_args({"--n=-12"}).read_int("n", n, error));
    EXPECT_EQ(n, -12);
    // 9223372036854775808 is 2^63, one past the largest int64_t. n still holds -12 from the read
    // above, which shows that the refusal did not write to it.
    EXPECT_FALSE(CommandLine::from_args({"--n=9223372036854775808"}).read_int("n", n, error));
    EXPECT_EQ(n, -12);
    // Absent is no error, and the default stays.
    double d = 3.0;
    // The refused read above left its message here, and the final check needs to see that an
    // absent option adds none.
    error.clear();
    EXPECT_TRUE(CommandLine::from_args({"--other=x"}).read_real("t", d, error));
    EXPECT_EQ(d, 3.0);
    EXPECT_EQ(error, "");
}

TEST(CommandLine, SizesAreTwoPositiveWholeNumbers) {
    struct Case {
        const char* text;
        bool ok;
        int w, h;
    };
    // "0x600" is a width of zero, not a hexadecimal number, and the separator is a lowercase x
    // only. 99999999999 does not fit a 32-bit int.
    const std::vector<Case> cases = {
        {"800x600", true, 800, 600}, {"1x1", true, 1, 1},    {"0x600", false, 0, 0},  {"800x", false, 0, 0},
        {"x600", false, 0, 0},       {"800X600", false, 0, 0}, {"-8x6", false, 0, 0}, {"8x6x2", false, 0, 0},
        {"99999999999x5", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No accepted size can be -1, so finding it afterwards proves nothing was written. For
        // "800x" this means the good width must not be stored before the height has been checked.
        int w = -1, h = -1;
        EXPECT_EQ(parse_size(c.text, w, h), c.ok);
        if (c.ok) {
            EXPECT_EQ(w, c.w);
            EXPECT_EQ(h, c.h);
        } else {
            EXPECT_EQ(w, -1);
        }
    }
    int w = 5, h = 5;
    std::string error;
    EXPECT_FALSE(CommandLine::from_args({"--size=big"}).read_size("size", w, h, error));
    EXPECT_EQ(error, "--size= needs a size as WxH, got 'big'");
    EXPECT_EQ(w, 5);
}

TEST(CommandLine, ProblemsNameEveryWordNotUnderstoodInOrder) {
    // "seed" leaves its form at the default, which demands a value: the bare "--seed" below is
    // reported.
    const std::vector<KnownOption> known = {{"seed"}, {"nohud", CliForm::FLAG}, {"autotest", CliForm::FLAG_OR_VALUE}};
    const CommandLine cl = CommandLine::from_args(
        {"--seed=1", "--autotest", "--autotest=5", "--nohud", "--bogus", "word", "--nohud=yes", "--seed"});
    // The order is that of the words, not of the known list. Each occurrence is judged by itself,
    // so the valid "--nohud" does not excuse the later "--nohud=yes".
    EXPECT_EQ(cl.problems(known), (std::vector<std::string>{
                                      "unknown option --bogus",
                                      "unexpected argument 'word'",
                                      "option --nohud takes no value, got '--nohud=yes'",
                                      "option --seed needs a value, as --seed=...",
                                  }));
    EXPECT_TRUE(CommandLine::from_args({"--seed=1", "--nohud"}).problems(known).empty());
}

TEST(CommandLine, ArgvWordsAndPagePairsReadTheSame) {
    // from_argv skips the program name in argv[0]; from_args expects a list without it.
    const char* argv[] = {"zultanks", "--autotest=20", "--seed=1", "--nohud", "extra"};
    const CommandLine from_argv = CommandLine::from_argv(5, argv);
    const CommandLine from_words = CommandLine::from_args({"--autotest=20", "--seed=1", "--nohud", "extra"});
    EXPECT_EQ(from_argv.words(), from_words.words());
    // Comparing with a literal list as well catches a mistake that both readers would share.
    EXPECT_EQ(from_argv.words(), (std::vector<std::string>{"--autotest=20", "--seed=1", "--nohud", "extra"}));
    // A page address gives ?autotest=20&seed=1&nohud: an empty value is a flag, dashes optional.
    const CommandLine from_pairs = CommandLine::from_pairs({{"autotest", "20"}, {"--seed", "1"}, {"nohud", ""}});
    EXPECT_EQ(from_pairs.words(), (std::vector<std::string>{"--autotest=20", "--seed=1", "--nohud"}));
    EXPECT_TRUE(from_pairs.flag("nohud"));
    EXPECT_EQ(from_pairs.value("autotest"), "20");
}

TEST(CommandLine, EngineOptionsAreTakenOutAndTheRestKeepsItsOrder) {
    const char* argv[] = {"zultanks", "--seed=3", "--headless", "--res=/a", "word", "--res=/b", "--headless=1", "--play"};
    // The count must match the array, program name included. The cast only fits the char**
    // parameter; the words are string literals and must never be written through it.
    const LaunchOptions opt = parse_launch_options(8, const_cast<char**>(argv));
    EXPECT_TRUE(opt.headless);
    EXPECT_EQ(opt.res_dir, "/b");
    // Both "--res" words are taken out though only the last one counts. "--headless=1" is not the
    // bare flag, so it stays with the program's own arguments.
    EXPECT_EQ(opt.user_args, (std::vector<std::string>{"--seed=3", "word", "--headless=1", "--play"}));
    // launch_options_from starts from an already read CommandLine, so page pairs get the same
    // sorting without an argv.
    const LaunchOptions page = launch_options_from(CommandLine::from_pairs({{"headless", ""}, {"autotest", "20"}}));
    EXPECT_TRUE(page.headless);
    EXPECT_EQ(page.user_args, (std::vector<std::string>{"--autotest=20"}));
}

}  // namespace
}  // namespace zul
