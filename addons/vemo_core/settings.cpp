// Settings: loaded once, written whole through the atomic writer on every change.
#include "addons/vemo_core/settings.h"

#include <sys/stat.h>

#include <cstdio>

#include "engine/core/clock.h"
#include "engine/core/file_write.h"
#include "engine/os/os.h"

namespace zul {

namespace {

// Any stat failure counts as absent, and a directory at the path counts as present.
bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

SettingsStore::SettingsStore(std::string path) : _path(std::move(path)) {
    // A missing file is no error: the map stays empty, last_error() stays "" and the getters
    // return their fallbacks.
    if (_path.empty() || !file_exists(_path)) return;
    std::string text;
    std::string why;
    Json doc;
    if (read_file_bounded(_path, text, MAX_FILE_BYTES, &why) && json_parse(text, doc, &why)) {
        if (doc.is_object()) {
            _values = std::move(doc);
            return;
        }
        why = "the document is not a map";
    }
    // _values is still the empty map here. The flag makes _write() move the file aside before
    // anything replaces it.
    _unreadable = true;
    _error = "unreadable settings file " + _path + " (" + one_line(why) + "); the defaults are used";
}

bool SettingsStore::get_bool(const std::string& key, bool fallback) const { return json_bool_at(_values, key, fallback); }

std::string SettingsStore::get_text(const std::string& key, const std::string& fallback) const {
    return json_text_at(_values, key, fallback);
}

bool SettingsStore::set_bool(const std::string& key, bool value) { return _set(key, Json(value)); }

bool SettingsStore::set_text(const std::string& key, const std::string& value) { return _set(key, Json(value)); }

bool SettingsStore::_set(const std::string& key, Json value) {
    auto it = _values.find(key);
    // An equal value may be skipped only if the last write succeeded; after a failed one the file
    // still lacks it, so setting it again has to retry.
    if (it != _values.end() && *it == value && !_unsaved) return true;
    // Stored before writing, so the new value holds for this run even if _write() fails.
    _values[key] = std::move(value);
    return _write();
}

bool SettingsStore::_write() {
    if (_path.empty()) return true;
    if (_unreadable && file_exists(_path)) {
        // Not overwritten: the damaged file keeps its content under a free name of its own.
        const std::string base = _path + ".corrupt-" + std::to_string(static_cast<long long>(unix_time()));
        std::string target = base;
        // With the base name taken this tries base-1, base-2 and so on up to base-999.
        for (int i = 1; file_exists(target) && i < 1000; ++i) target = base + "-" + std::to_string(i);
        // The name is checked once more because the loop can end with every name taken, and rename
        // would replace an existing file. On failure _unreadable stays set, so the next change
        // tries the move again.
        if (file_exists(target) || std::rename(_path.c_str(), target.c_str()) != 0) {
            _error = "cannot move the unreadable settings file " + _path + " aside; it is kept and the change is not saved";
            print_error("settings: " + _error);
            _unsaved = true;
            return false;
        }
        print_error("settings: the unreadable file was moved aside to " + target);
    }
    // Cleared before the write: the damaged file is no longer at _path, so a retry after a failed
    // write has nothing to move.
    _unreadable = false;
    std::string why;
    // Invalid UTF-8 in a value is written as replacement characters; the default handler would
    // throw.
    if (!write_file_atomic(_path, _values.dump(1, ' ', false, Json::error_handler_t::replace) + "\n", &why)) {
        _error = why + "; the settings file keeps its previous content";
        print_error("settings: " + _error);
        _unsaved = true;
        return false;
    }
    _unsaved = false;
    _error.clear();
    sync_user_folder();  // the browser's storage gets the new settings (nothing on the desktop)
    return true;
}

}  // namespace zul
