// Remote: configuration that can change without a new build, read from an optional JSON file
// (ZUL_REMOTE, else remote.json in the user folder). By default: no update and no news.
// Keys read: "update_url" (opened only when it is an http or https address), "latest_version"
// (an update is available when it is newer than the running version), "news" (a news line, or a
// map from language code to text).
#pragma once
#include <string>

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

    // True when a dotted version a is newer than b ("1.10.0" > "1.9.2").
    static bool version_newer(const std::string& a, const std::string& b);

private:
    std::string _running_version;
};

inline RemoteConfig* Remote = nullptr;

}  // namespace zul
