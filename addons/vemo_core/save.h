// Save: the player's persistent save data, one ordered JSON document in the user folder.
// mark_dirty() only sets a flag; tick() writes at most about once a second, and flush() writes
// at once (before quitting or going to the background). Writes are atomic (temporary file, fsync,
// rename, fsync of the folder) and the previous good file is kept as "<file>.bak". A file that
// cannot be read is moved aside as "<file>.corrupt-<unix time>" (never deleted) and the backup
// is tried; the backup is also used when the main file is missing. A file is readable when it
// is a regular file within the size bound, parses as JSON within the reader's bounds, is a map
// that names no key twice, and holds the owner's record as a map (when a record key is set):
// the game never writes anything else, so anything else is damage, and loading it would start a
// new player whose next writes rotate the good backup away.
//
// A write that fails (a full disk, a read-only folder) keeps the data dirty, so tick() tries
// again about once a second; write_trouble() says what is wrong for the player to see, and one
// line on standard error tells when writing stops working and when it works again.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/file_write.h"  // write_file_atomic, which every kit file goes through
#include "engine/core/json_read.h"

namespace zul {

// Whether a text is a save the game can load: see the file comment for the rules. On success
// the document is in out; otherwise out is untouched and *why says what was wrong in one line.
// record_key "" accepts any map. The save's own loader and an import of a save both use it.
bool parse_loadable_save(std::string_view text, std::string_view record_key, Json& out, std::string* why = nullptr);

class SaveData {
public:
    // dir: the folder holding the file; file_name: "save.json" for the player's game.
    SaveData(std::string dir, std::string file_name = "save.json");

    Json data = Json::object();
    // A read-only save is loaded but never written (developer modes that only look at a save).
    bool read_only = false;
    // The key under which a loadable file holds its record, as a map ("" accepts any map).
    std::string record_key;
    // Called right before every write, so that owners of records kept outside `data` (the
    // player record) can store them into it.
    std::function<void()> before_write;

    // Loads the file (or its backup) into data; a missing file gives an empty document.
    void load();
    void mark_dirty() { _dirty = true; }
    // A player's decision (a forge, an equip, a purchase): the next tick at least
    // URGENT_INTERVAL_SEC after the last write writes it, so several decisions close together
    // share one write and none waits the routine second.
    void mark_urgent() {
        _dirty = true;
        _urgent = true;
    }
    bool is_urgent() const { return _urgent; }
    static constexpr double URGENT_INTERVAL_SEC = 0.05;
    bool is_dirty() const { return _dirty; }
    // Writes when dirty and at least min_interval_sec have passed since the last write.
    void tick(double min_interval_sec = 1.0);
    // The same at a given monotonic time in seconds (tests step the clock themselves, so a slow
    // write on a busy machine cannot move the next decision past its interval).
    void tick_at(double min_interval_sec, double now_sec);
    // Writes now when dirty; true when the data is on disk afterwards.
    bool flush();
    // Discards all saved content: data becomes empty (written out by the next flush).
    void wipe();

    // A real save is a few kilobytes; a file near this size was not written by the game (the
    // loader reads no more, and an import is refused above it).
    static constexpr size_t MAX_BYTES = 8u * 1024 * 1024;

    std::string path() const;          // the full path of the save file
    std::string backup_path() const;   // "<file>.bak"
    std::string last_error() const { return _error; }
    // True when the last load() had to take its content from the backup.
    bool loaded_from_backup() const { return _loaded_from_backup; }
    // True when the last load() met an unreadable file (the main file or the backup), whether
    // or not it could move it aside (a read-only save never does).
    bool found_damage() const { return _found_damage; }
    // Where the last load() moved unreadable files to.
    const std::vector<std::string>& moved_aside() const { return _moved_aside; }
    // Whether a text is a file this save would load (parse_loadable_save with its record key).
    bool parse_loadable(std::string_view text, Json& out, std::string* why = nullptr) const {
        return parse_loadable_save(text, record_key, out, why);
    }
    // What went wrong with the last write, NONE once a write has succeeded again.
    WriteTrouble write_trouble() const { return _trouble; }

private:
    // What is known about the file at path(): GOOD was read or written by us; BAD is damaged and
    // still in place (it could not be moved aside), so it must not become the backup.
    enum class MainState { UNKNOWN, ABSENT, GOOD, BAD };

    bool _write();
    void _set_trouble(WriteTrouble trouble, const std::string& why);
    bool _move_aside(const std::string& file);
    std::string _dir;
    std::string _file;
    std::string _error;
    std::vector<std::string> _moved_aside;
    MainState _main_state = MainState::UNKNOWN;
    WriteTrouble _trouble = WriteTrouble::NONE;
    bool _loaded_from_backup = false;
    bool _found_damage = false;
    bool _dirty = false;
    bool _urgent = false;
    double _last_write = -1e9;
};

inline SaveData* Save = nullptr;

}  // namespace zul
