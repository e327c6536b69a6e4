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

// Bounds no real file reaches and a hostile one always does. Deep nesting would exhaust the
// stack of the library's recursive copy and compare; a map or a list may not grow past its own
// bound, and a whole document may not hold more keys and list entries together than the last
// one (the largest data file holds about 30,000), so every document costs at most a bounded,
// linear amount of work to read.
constexpr size_t JSON_MAX_DEPTH = 64;
constexpr size_t JSON_MAX_MAP_KEYS = 10000;
constexpr size_t JSON_MAX_LIST_ITEMS = 1000000;
constexpr size_t JSON_MAX_ENTRIES = 200000;
constexpr size_t JSON_MAX_FILE_BYTES = 16u * 1024 * 1024;

// What a map that names one key twice means. The game's own writer never writes one; the
// library keeps the key's first place and its last value, which the data files rely on no more
// than anyone else, so it stays the default. A save refuses such a document: a key appended
// to it is damage, and taking the later value would drop the record that came first.
enum class DuplicateKeys { LAST_WINS, REFUSE };

// Parses text; on failure leaves out unchanged, writes a one-line message to *error, returns
// false. Text beyond the bounds above is refused while it is read (never built first), and a
// text that is plainly not JSON (an image, an empty file) is named as what it is. Keys are
// appended in order without searching the map, so a map of many keys costs no more than a list.
bool json_parse(std::string_view text, Json& out, std::string* error = nullptr,
                DuplicateKeys duplicates = DuplicateKeys::LAST_WINS);
// Reads a whole regular file, refusing one larger than max_bytes. The file is opened without
// waiting, and anything that is not a regular file (a named pipe, a device, a folder) is
// refused at once: reading one would block the start for good. False with a message when it
// cannot be opened or read, is not a regular file, or is too large.
bool read_file_bounded(const std::string& path, std::string& out, size_t max_bytes = JSON_MAX_FILE_BYTES,
                       std::string* error = nullptr);
// Reads and parses a file by its full path (at most max_bytes long).
bool json_read_file(const std::string& path, Json& out, std::string* error = nullptr,
                    size_t max_bytes = JSON_MAX_FILE_BYTES);

}  // namespace zul
