// Remote: reads the optional configuration file and derives the update flag and news line.
#include "addons/vemo_core/remote.h"

#include <sys/stat.h>

#include <cstdlib>

#include "engine/os/os.h"

namespace zul {

namespace {

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// The numeric part of one version component: digits only, leading zeros dropped.
std::string component_digits(const std::string& part) {
    std::string digits;
    for (char c : part) {
        if (c < '0' || c > '9') break;  // "3-beta" -> "3"
        if (digits.empty() && c == '0') continue;
        digits += c;
    }
    return digits;
}

std::vector<std::string> version_parts(std::string v) {
    if (!v.empty() && (v[0] == 'v' || v[0] == 'V')) v.erase(0, 1);
    std::vector<std::string> parts;
    std::string cur;
    for (char c : v) {
        if (c == '.') {
            parts.push_back(component_digits(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(component_digits(cur));
    return parts;
}

}  // namespace

RemoteConfig::RemoteConfig(std::string running_version) : _running_version(std::move(running_version)) {}

std::string RemoteConfig::default_path() {
    const char* over = std::getenv("ZUL_REMOTE");
    if (over && *over) return over;
    return user_dir() + "/remote.json";
}

bool RemoteConfig::is_web_address(const std::string& url) { return is_openable_url(url); }

void RemoteConfig::refresh(const std::string& path) {
    if (!file_exists(path)) {
        apply(Json::object());
        return;
    }
    Json doc;
    std::string error;
    // a broken file changes nothing; a real configuration is a few hundred bytes
    if (!json_read_file(path, doc, &error, MAX_FILE_BYTES) || !doc.is_object()) {
        print_error("remote: " + path + " is not used (" + (error.empty() ? "not a map" : error) + ")");
        return;
    }
    apply(doc);
}

void RemoteConfig::apply(const Json& doc) {
    Json next = doc.is_object() ? doc : Json::object();
    if (next.contains("update_url") && !is_web_address(json_text(next["update_url"]))) next.erase("update_url");

    const bool changed = next != cfg;
    cfg = std::move(next);
    const std::string latest = json_text_at(cfg, "latest_version");
    // an update is only offered when there is somewhere to get it from
    update_available = !latest.empty() && cfg.contains("update_url") && version_newer(latest, _running_version);
    _pick_news();
    if (changed) updated.emit();
}

void RemoteConfig::set_news_language(const std::string& code) {
    _news_language = code;
    _pick_news();
}

// news: a text, or a map from language code to text with English as the fallback.
void RemoteConfig::_pick_news() {
    const Json& news = json_at(cfg, "news");
    if (news.is_string()) {
        news_text = news.get<std::string>();
    } else if (news.is_object()) {
        news_text = json_text_at(news, _news_language);
        if (news_text.empty()) news_text = json_text_at(news, "en");
    } else {
        news_text.clear();
    }
    // a line nobody could read on a phone; laying it out would stall the start
    if (news_text.size() > MAX_NEWS_BYTES) news_text.clear();
}

bool RemoteConfig::version_newer(const std::string& a, const std::string& b) {
    const std::vector<std::string> pa = version_parts(a);
    const std::vector<std::string> pb = version_parts(b);
    const size_t n = pa.size() > pb.size() ? pa.size() : pb.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string x = i < pa.size() ? pa[i] : "";
        const std::string y = i < pb.size() ? pb[i] : "";
        // digit strings without leading zeros: the longer one is larger, else compare text
        if (x.size() != y.size()) return x.size() > y.size();
        if (x != y) return x > y;
    }
    return false;
}

}  // namespace zul
