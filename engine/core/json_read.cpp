#include "engine/core/json_read.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace zul {

bool json_is_number(const Json& j) { return j.is_number(); }

int64_t json_int(const Json& j, int64_t fallback) {
    if (j.is_number_integer()) return j.get<int64_t>();
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        return u > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(u);
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (std::isnan(d)) return fallback;
        d = std::trunc(d);
        if (d >= 9.2233720368547748e18) return INT64_MAX;
        if (d <= -9.2233720368547758e18) return INT64_MIN;
        return int64_t(d);
    }
    return fallback;
}

double json_real(const Json& j, double fallback) {
    if (j.is_number()) return j.get<double>();
    return fallback;
}

bool json_bool(const Json& j, bool fallback) {
    if (j.is_boolean()) return j.get<bool>();
    return fallback;
}

std::string json_text(const Json& j, const std::string& fallback) {
    if (j.is_string()) return j.get<std::string>();
    return fallback;
}

const Json& json_at(const Json& obj, std::string_view key) {
    static const Json null_value;
    if (!obj.is_object()) return null_value;
    auto it = obj.find(key);
    return it == obj.end() ? null_value : *it;
}

int64_t json_int_at(const Json& obj, std::string_view key, int64_t fallback) {
    return json_int(json_at(obj, key), fallback);
}
double json_real_at(const Json& obj, std::string_view key, double fallback) {
    return json_real(json_at(obj, key), fallback);
}
bool json_bool_at(const Json& obj, std::string_view key, bool fallback) {
    return json_bool(json_at(obj, key), fallback);
}
std::string json_text_at(const Json& obj, std::string_view key, const std::string& fallback) {
    return json_text(json_at(obj, key), fallback);
}

bool json_within_bounds(std::string_view text, std::string* error) {
    // One entry per open container: whether it is a map, and the commas seen at its level.
    struct Level {
        bool map;
        size_t commas;
    };
    std::vector<Level> open;
    bool in_text = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_text) {
            if (c == '\\')
                ++i;  // the escaped character cannot end the text
            else if (c == '"')
                in_text = false;
            continue;
        }
        if (c == '"') {
            in_text = true;
        } else if (c == '{' || c == '[') {
            if (open.size() >= JSON_MAX_DEPTH) {
                if (error) *error = "nested deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels";
                return false;
            }
            open.push_back(Level{c == '{', 0});
        } else if (c == '}' || c == ']') {
            if (!open.empty()) open.pop_back();
        } else if (c == ',' && !open.empty()) {
            Level& top = open.back();
            ++top.commas;
            const size_t limit = top.map ? JSON_MAX_MAP_KEYS : JSON_MAX_LIST_ITEMS;
            if (top.commas >= limit) {
                if (error)
                    *error = top.map ? "a map with more than " + std::to_string(limit) + " keys"
                                     : "a list with more than " + std::to_string(limit) + " entries";
                return false;
            }
        }
    }
    return true;
}

bool json_parse(std::string_view text, Json& out, std::string* error) {
    // The library reports positions only through its exception; keep it inside this function.
    if (!json_within_bounds(text, error)) return false;
    try {
        out = Json::parse(text.begin(), text.end());
        return true;
    } catch (const Json::exception& e) {
        // The message quotes the offending token, which a hostile file makes megabytes long.
        if (error) {
            std::string what = e.what();
            if (what.size() > 200) what = what.substr(0, 200) + "...";
            for (char& c : what)
                if (c == '\n' || c == '\r') c = ' ';
            *error = what;
        }
        return false;
    }
}

bool read_file_bounded(const std::string& path, std::string& out, size_t max_bytes, std::string* error) {
    out.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = "cannot open file";
        return false;
    }
    char buf[65536];
    size_t n = 0;
    bool ok = true;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (out.size() + n > max_bytes) {
            if (error) *error = "larger than " + std::to_string(max_bytes) + " bytes";
            ok = false;
            break;
        }
        out.append(buf, n);
    }
    if (ok && std::ferror(f)) {
        if (error) *error = "cannot read file";
        ok = false;
    }
    std::fclose(f);
    if (!ok) out.clear();
    return ok;
}

bool json_read_file(const std::string& path, Json& out, std::string* error, size_t max_bytes) {
    std::string text;
    if (!read_file_bounded(path, text, max_bytes, error)) return false;
    return json_parse(text, out, error);
}

}  // namespace zul
