#include "engine/core/json_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>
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

namespace {

// One line, at most a few hundred characters, whatever a message holds (the library's messages
// quote the offending token, which a hostile file makes megabytes long).
std::string short_line(std::string what) {
    if (what.size() > 200) what = what.substr(0, 200) + "...";
    for (char& c : what)
        if (c == '\n' || c == '\r') c = ' ';
    return what;
}

// Names a text that is plainly something else than JSON, so that the message says what the
// file is instead of what the parser tripped over; empty when the text may be JSON.
std::string not_json_kind(std::string_view text) {
    auto starts = [&text](std::string_view head) { return text.substr(0, head.size()) == head; };
    if (starts("\x89PNG\r\n\x1a\n")) return "a PNG image, not JSON";
    if (starts("\xff\xd8\xff")) return "a JPEG image, not JSON";
    if (starts("\x1f\x8b")) return "gzip-compressed data, not JSON";
    if (starts("PK\x03\x04")) return "a zip archive, not JSON";
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) return "the file is empty";
    return "";
}

// Builds the document from the parser's events. Keys are appended to their map in order; a
// repeated key is found through a hash index once the map has grown past a few keys, so no
// map is searched from the start for every key (which made a map of n keys cost n squared).
// Every bound is checked as the value arrives.
class DocBuilder {
public:
    DocBuilder(Json& root, DuplicateKeys duplicates) : _root(root), _duplicates(duplicates) {}

    bool null() { return _put(Json(nullptr)); }
    bool boolean(bool v) { return _put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return _put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return _put(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return _put(Json(v)); }
    bool string(Json::string_t& v) { return _put(Json(std::move(v))); }
    bool binary(Json::binary_t&) { return _refuse("binary data, not JSON"); }
    bool start_object(std::size_t) { return _open(Json::object()); }
    bool start_array(std::size_t) { return _open(Json::array()); }
    bool end_object() { return _close(); }
    bool end_array() { return _close(); }

    bool key(Json::string_t& k) {
        Level& top = _open_levels.back();
        Json::object_t& map = top.value->get_ref<Json::object_t&>();
        if (!_count_entry()) return false;
        if (map.size() >= JSON_MAX_MAP_KEYS)
            return _refuse("a map with more than " + std::to_string(JSON_MAX_MAP_KEYS) + " keys");
        size_t found = _find(top, map, k);
        if (found != NOT_FOUND) {
            if (_duplicates == DuplicateKeys::REFUSE) return _refuse("the key \"" + short_line(k) + "\" appears twice in one map");
            _slot = &(map.begin() + std::ptrdiff_t(found))->second;  // the first place, the last value
            return true;
        }
        if (top.index) top.index->emplace(k, map.size());
        map.emplace_back(std::move(k), nullptr);
        _slot = &map.back().second;
        if (!top.index && map.size() >= INDEX_FROM) _index(top, map);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        if (_error.empty()) _error = short_line(e.what());
        return false;
    }

    const std::string& error() const { return _error; }

private:
    static constexpr size_t NOT_FOUND = size_t(-1);
    // Maps up to this many keys are searched in place; a larger one gets a hash index.
    static constexpr size_t INDEX_FROM = 16;

    struct Level {
        Json* value;
        std::unique_ptr<std::unordered_map<std::string, size_t>> index;  // only for a large map
    };

    // Counts one more key or list entry of the whole document.
    bool _count_entry() {
        if (++_entries > JSON_MAX_ENTRIES)
            return _refuse("more than " + std::to_string(JSON_MAX_ENTRIES) + " keys and values in one document");
        return true;
    }

    static size_t _find(const Level& top, const Json::object_t& map, const std::string& k) {
        if (top.index) {
            auto it = top.index->find(k);
            return it == top.index->end() ? NOT_FOUND : it->second;
        }
        for (size_t i = 0; i < map.size(); ++i)
            if ((map.begin() + std::ptrdiff_t(i))->first == k) return i;
        return NOT_FOUND;
    }

    static void _index(Level& top, const Json::object_t& map) {
        top.index = std::make_unique<std::unordered_map<std::string, size_t>>();
        top.index->reserve(map.size() * 2);
        for (size_t i = 0; i < map.size(); ++i) top.index->emplace((map.begin() + std::ptrdiff_t(i))->first, i);
    }

    // Where the next value goes: the document itself, the end of the open list, or the value
    // slot of the key just read. Nullptr after a refusal.
    Json* _place() {
        if (_open_levels.empty()) return &_root;
        Json& top = *_open_levels.back().value;
        if (top.is_array()) {
            Json::array_t& list = top.get_ref<Json::array_t&>();
            if (!_count_entry()) return nullptr;
            if (list.size() >= JSON_MAX_LIST_ITEMS)
                return _refuse("a list with more than " + std::to_string(JSON_MAX_LIST_ITEMS) + " entries"), nullptr;
            list.emplace_back(nullptr);
            return &list.back();
        }
        return _slot;
    }

    bool _put(Json&& v) {
        Json* at = _place();
        if (!at) return false;
        *at = std::move(v);
        return true;
    }

    bool _open(Json&& empty) {
        if (_open_levels.size() >= JSON_MAX_DEPTH)
            return _refuse("nested deeper than " + std::to_string(JSON_MAX_DEPTH) + " levels");
        Json* at = _place();
        if (!at) return false;
        *at = std::move(empty);
        // The container's place stays put while it is open: its parent grows only after it closes.
        _open_levels.push_back(Level{at, nullptr});
        return true;
    }

    bool _close() {
        if (!_open_levels.empty()) _open_levels.pop_back();
        return true;
    }

    bool _refuse(std::string why) {
        if (_error.empty()) _error = std::move(why);
        return false;
    }

    Json& _root;
    DuplicateKeys _duplicates;
    std::vector<Level> _open_levels;
    Json* _slot = nullptr;
    size_t _entries = 0;
    std::string _error;
};

}  // namespace

bool json_parse(std::string_view text, Json& out, std::string* error, DuplicateKeys duplicates) {
    const std::string kind = not_json_kind(text);
    if (!kind.empty()) {
        if (error) *error = kind;
        return false;
    }
    Json doc;
    DocBuilder builder(doc, duplicates);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const std::exception& e) {  // the library's own, or memory running out
        if (error) *error = short_line(e.what());
        return false;
    }
    if (!ok) {
        if (error) *error = builder.error().empty() ? "malformed JSON" : builder.error();
        return false;
    }
    out = std::move(doc);
    return true;
}

namespace {

// What kind of thing a path is, for a message about something that is not a regular file.
std::string file_kind(mode_t mode) {
    if (S_ISFIFO(mode)) return "a named pipe (FIFO)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

}  // namespace

bool read_file_bounded(const std::string& path, std::string& out, size_t max_bytes, std::string* error) {
    out.clear();
    // Opening a named pipe waits for a writer unless told not to; the type is checked on what
    // was opened, so nothing can be swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (error) *error = "cannot open file";
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = file_kind(st.st_mode) + ", not a regular file";
        ::close(fd);
        return false;
    }
    if (st.st_size > 0 && uint64_t(st.st_size) > max_bytes) {
        if (error) *error = "larger than " + std::to_string(max_bytes) + " bytes";
        ::close(fd);
        return false;
    }
    char buf[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = std::string("cannot read file: ") + std::strerror(errno);
            ok = false;
            break;
        }
        if (out.size() + size_t(n) > max_bytes) {  // a file that grew while it was read
            if (error) *error = "larger than " + std::to_string(max_bytes) + " bytes";
            ok = false;
            break;
        }
        out.append(buf, size_t(n));
    }
    ::close(fd);
    if (!ok) out.clear();
    return ok;
}

bool json_read_file(const std::string& path, Json& out, std::string* error, size_t max_bytes) {
    std::string text;
    if (!read_file_bounded(path, text, max_bytes, error)) return false;
    return json_parse(text, out, error);
}

}  // namespace zul
