// Remote: configuration that can change without a new build, read from an optional JSON file
// (ZUL_REMOTE, else remote.json in the user folder). By default: no update and no news.
// Keys read: "update_url" (kept only when it is an http or https address; anything else is
// dropped from cfg), "latest_version" (an update is available when it is newer than the running
// version and an update_url is set), "news" (a news line, or a map from language code to text).
// A file that exists but cannot be parsed leaves the current configuration unchanged.
#pragma once
#include <string>
#include <vector>

#include "engine/core/json_read.h"
#include "engine/core/signal.h"

namespace zul {

class RemoteConfig {
public:
    explicit RemoteConfig(std::string running_version = "0.0.0");

    Json cfg = Json::object();
    bool update_available = false;
    std::string news_text;
    Signal<> updated;

    // Reads the file; emits updated when the configuration changed. Missing file: defaults.
    void refresh(const std::string& path);
    // Applies a configuration document directly (what refresh does after reading).
    void apply(const Json& doc);

    // The language the news line is picked in ("en" by default); connect it to Lang's changed.
    void set_news_language(const std::string& code);

    // True when a dotted version a is newer than b ("1.10.0" > "1.9.2"). Missing components
    // count as 0 ("1.2" == "1.2.0"), a leading "v" is ignored, and only the leading digits of a
    // component count ("2-beta" is 2).
    static bool version_newer(const std::string& a, const std::string& b);
    // True for an http or https address with a host and no spaces, quotes or control characters.
    static bool is_web_address(const std::string& url);
    // Bounds no real configuration reaches: a larger file changes nothing, a longer news line
    // shows no news.
    static constexpr size_t MAX_FILE_BYTES = 64 * 1024;
    static constexpr size_t MAX_NEWS_BYTES = 1000;

    // ZUL_REMOTE when set, else remote.json in the user folder.
    static std::string default_path();

private:
    void _pick_news();
    std::string _running_version;
    std::string _news_language = "en";
};

inline RemoteConfig* Remote = nullptr;

}  // namespace zul
