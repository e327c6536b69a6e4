// Remote configuration: defaults, update detection, safe update addresses, news and signals.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "addons/vemo_core/remote.h"

namespace zul {
namespace {

namespace fs = std::filesystem;

// Checks the remote configuration object from the bottom up: first the two static checks, version
// order and web address, then the results that depend on them. A JSON document reaches the object
// either directly through apply or from disk through refresh, and the tests then read cfg,
// update_available and news_text. Later steps in a test build on the state left by earlier ones,
// so their order matters. The file test also counts the updated signal to tell a real change from
// a repeated or rejected read.
TEST(KitRemote, VersionOrder) {
    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Parts compare as numbers, so 1.10.0 beats 1.9.2 because 10 > 9, and a missing part equals
    // zero. The 20-digit parts do not fit in 64 bits; the order must still come from the .1
    // against the .0 after them.
    const Case cases[] = {
        {"1.10.0", "1.9.2", true}, {"1.9.2", "1.10.0", false}, {"1.2", "1.2.0", false}, {"1.2.0", "1.2", false},
        {"1.2.1", "1.2", true},    {"2.0.0", "1.99.99", true}, {"1.0.0", "1.0.0", false}, {"v1.3", "1.2.9", true},
        {"1.02", "1.2", false},    {"1.3-beta", "1.2.9", true}, {"", "0.0.1", false},   {"0.0.1", "", true},
        {"99999999999999999999.1", "99999999999999999999.0", true},
    };
    for (const Case& c : cases) EXPECT_EQ(RemoteConfig::version_newer(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(KitRemote, WebAddresses) {
    struct Case {
        const char* url;
        bool ok;
    };
    // The scheme matches in any letter case, but a host must follow it, and a space or line break
    // rejects the whole address.
    const Case cases[] = {
        {"https://example.org/zul", true}, {"HTTP://example.org", true},  {"ftp://example.org", false},
        {"file:///etc/passwd", false},     {"javascript:alert(1)", false}, {"https://", false},
        {"https:///path", false},          {"https://a b", false},        {"https://a\n--flag", false},
        {"example.org", false},            {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(RemoteConfig::is_web_address(c.url), c.ok) << c.url;
}

TEST(KitRemote, DefaultsAndMissingFile) {
    RemoteConfig r("1.0.0");
    int updates = 0;
    r.updated.connect([&] { ++updates; });
    r.refresh("/nonexistent/zul/remote.json");
    EXPECT_FALSE(r.update_available);
    EXPECT_TRUE(r.news_text.empty());
    EXPECT_TRUE(r.cfg.is_object() && r.cfg.empty());
    EXPECT_EQ(updates, 0);  // nothing changed
}

TEST(KitRemote, UpdateNeedsANewerVersionAndAWebAddress) {
    RemoteConfig r("1.2.0");
    r.apply(Json{{"latest_version", "1.3.0"}, {"update_url", "https://example.org/zul"}});
    EXPECT_TRUE(r.update_available);
    EXPECT_EQ(json_text_at(r.cfg, "update_url"), "https://example.org/zul");

    // An equal version is not an update, so the flag set by the previous apply has to go down
    // again.
    r.apply(Json{{"latest_version", "1.2.0"}, {"update_url", "https://example.org/zul"}});
    EXPECT_FALSE(r.update_available);

    // 9.0 is newer than 1.2.0, so only the rejected address can keep the flag down here.
    r.apply(Json{{"latest_version", "9.0"}, {"update_url", "file:///bin/sh"}});
    EXPECT_FALSE(r.cfg.contains("update_url"));
    EXPECT_FALSE(r.update_available);

    r.apply(Json{{"latest_version", "9.0"}, {"update_url", 42}});
    EXPECT_FALSE(r.cfg.contains("update_url"));
    EXPECT_FALSE(r.update_available);
}

TEST(KitRemote, NewsAsTextOrPerLanguage) {
    RemoteConfig r;
    r.apply(Json{{"news", "Double coins weekend!"}});
    EXPECT_EQ(r.news_text, "Double coins weekend!");
    r.apply(Json{{"news", {{"en", "New worlds"}, {"vi", "Thế giới mới"}}}});
    EXPECT_EQ(r.news_text, "New worlds");
    // Changing the language picks the text again from the news already applied, with no new apply.
    r.set_news_language("vi");
    EXPECT_EQ(r.news_text, "Thế giới mới");
    // The language is still vi, which this map lacks, so the English text is used.
    r.apply(Json{{"news", {{"en", "Only English"}}}});
    EXPECT_EQ(r.news_text, "Only English");
    r.apply(Json{{"news", 5}});
    EXPECT_TRUE(r.news_text.empty());
    // a megabyte line used to stall the start for 20 s: too long to be news, none is shown
    r.apply(Json{{"news", std::string(RemoteConfig::MAX_NEWS_BYTES, 'n')}});
    // The limit is inclusive: a text of exactly MAX_NEWS_BYTES is still shown.
    EXPECT_EQ(r.news_text.size(), RemoteConfig::MAX_NEWS_BYTES);
    r.apply(Json{{"news", std::string(1 << 20, 'n')}});
    EXPECT_TRUE(r.news_text.empty());
    // An overlong text in the chosen language hides the news; it does not fall back to the short
    // English one.
    r.apply(Json{{"news", {{"vi", std::string(5000, 'v')}, {"en", "short"}}}});
    EXPECT_TRUE(r.news_text.empty());
}

TEST(KitRemote, UpdatedFiresOnlyOnChangeAndABrokenFileChangesNothing) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/zul_kit_remote_XXXXXX";
    const char* made = mkdtemp(tmpl);
    ASSERT_NE(made, nullptr);
    const std::string dir = made;
    const std::string path = dir + "/remote.json";
    RemoteConfig r("1.0.0");
    int updates = 0;
    r.updated.connect([&] { ++updates; });

    // The temporary stream closes at the end of the statement, so refresh sees the complete text.
    std::ofstream(path) << R"({"news": "Hello", "latest_version": "1.1", "update_url": "https://example.org"})";
    r.refresh(path);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(r.news_text, "Hello");
    EXPECT_TRUE(r.update_available);
    r.refresh(path);
    EXPECT_EQ(updates, 1);

    std::ofstream(path) << R"({"news": "Hel)";
    r.refresh(path);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(r.news_text, "Hello");

    // Valid JSON, 12 bytes over the limit with its wrapping, so size alone is the reason to refuse
    // it.
    std::ofstream(path) << R"({"news": ")" << std::string(RemoteConfig::MAX_FILE_BYTES, 'x') << R"("})";
    r.refresh(path);  // larger than any real configuration: changes nothing
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(r.news_text, "Hello");

    fs::remove(path);
    // No writer ever opens this pipe, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    r.refresh(path);  // a named pipe is not read (nor waited on): it changes nothing
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(r.news_text, "Hello");

    fs::remove(path);
    r.refresh(path);  // the file went away: back to the defaults
    EXPECT_EQ(updates, 2);
    EXPECT_TRUE(r.news_text.empty());
    EXPECT_FALSE(r.update_available);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(KitRemote, DefaultPathFollowsTheEnvironment) {
    const char* old = std::getenv("ZUL_REMOTE");
    // Copied before setenv, which may invalidate the text getenv returned.
    const std::string saved = old ? old : "";
    setenv("ZUL_REMOTE", "/tmp/zul_remote_elsewhere.json", 1);
    EXPECT_EQ(RemoteConfig::default_path(), "/tmp/zul_remote_elsewhere.json");
    if (old)
        setenv("ZUL_REMOTE", saved.c_str(), 1);
    else
        unsetenv("ZUL_REMOTE");
}

}  // namespace
}  // namespace zul
