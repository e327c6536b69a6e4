// JSON documents (key order kept) and tolerant number reading.
// Numbers follow one rule everywhere: an integer field read from a real is truncated toward
// zero (2.9 -> 2, -2.9 -> -2); a real is used unchanged; whole numbers stored as reals are fine.
// A value of the wrong type (text where a number belongs) reads as the fallback.
// Parsing never throws: failures return false with a readable message.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace zul {

using Json = nlohmann::ordered_json;

bool json_is_number(const Json& j);
int64_t json_int(const Json& j, int64_t fallback = 0);
double json_real(const Json& j, double fallback = 0.0);
bool json_bool(const Json& j, bool fallback = false);
std::string json_text(const Json& j, const std::string& fallback = "");

// Member access that tolerates a missing key or a non-object.
const Json& json_at(const Json& obj, std::string_view key);  // null Json when absent
int64_t json_int_at(const Json& obj, std::string_view key, int64_t fallback = 0);
double json_real_at(const Json& obj, std::string_view key, double fallback = 0.0);
bool json_bool_at(const Json& obj, std::string_view key, bool fallback = false);
std::string json_text_at(const Json& obj, std::string_view key, const std::string& fallback = "");

// Parses text; on failure leaves out unchanged, writes a message to *error, returns false.
bool json_parse(std::string_view text, Json& out, std::string* error = nullptr);
// Reads and parses a file by its full path.
bool json_read_file(const std::string& path, Json& out, std::string* error = nullptr);

}  // namespace zul
