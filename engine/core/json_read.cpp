#include "engine/core/json_read.h"

#include <cmath>
#include <fstream>
#include <sstream>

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

bool json_parse(std::string_view text, Json& out, std::string* error) {
    // The library reports positions only through its exception; keep it inside this function.
    try {
        out = Json::parse(text.begin(), text.end());
        return true;
    } catch (const Json::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

bool json_read_file(const std::string& path, Json& out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open file";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    return json_parse(ss.str(), out, error);
}

}  // namespace zul
