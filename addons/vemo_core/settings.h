// Settings: the player's small preferences (interface language, sound, battery saver), one JSON
// map in "settings.json" in the user folder. The store is the file's only owner: it reads the
// file once, holds the values, and every change writes the whole map through the atomic writer.
// The language, the sound player and the battery saver ask it for their values and tell it
// their changes; keys it does not know are kept and written back.
//
// A file that cannot be read (not JSON, not a map, too large) is reported and the defaults are
// used; it is moved aside to "<file>.corrupt-<unix time>" before the first change replaces it,
// so its content is never lost. A failed write is reported (one line on standard error and
// last_error()), the changed value stays in effect for this run, and the file keeps its old
// content.
#pragma once
#include <string>

#include "engine/core/json_read.h"

namespace zul {

class SettingsStore {
public:
    // path: the settings file; "" keeps the values in memory only.
    explicit SettingsStore(std::string path = "");
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The value of a key, or the fallback when the key is missing or of another type.
    bool get_bool(const std::string& key, bool fallback) const;
    std::string get_text(const std::string& key, const std::string& fallback) const;

    // Sets a key and writes the file; false (with last_error()) when the file could not be
    // written. A value that does not change writes nothing.
    bool set_bool(const std::string& key, bool value);
    bool set_text(const std::string& key, const std::string& value);

    const std::string& path() const { return _path; }
    const Json& values() const { return _values; }
    // Why the file could not be read at start, or the last write failed; "" otherwise.
    const std::string& last_error() const { return _error; }

    // Larger files were not written by the game.
    static constexpr size_t MAX_FILE_BYTES = 64 * 1024;

private:
    bool _set(const std::string& key, Json value);
    bool _write();
    std::string _path;
    Json _values = Json::object();
    std::string _error;
    bool _unsaved = false;     // the last write failed: the next change writes even an equal value
    bool _unreadable = false;  // the file on disk is not ours to overwrite before it is moved aside
};

}  // namespace zul
