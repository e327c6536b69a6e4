// Save: atomic writes with a kept backup, and recovery from a damaged file.
#include "addons/vemo_core/save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/core/clock.h"
#include "engine/os/os.h"

namespace zul {

namespace {

bool file_exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Copies a file through a temporary name so that the target is replaced whole or not at all.
bool copy_file_atomic(const std::string& from, const std::string& to) {
    std::string bytes;
    if (!read_file_bounded(from, bytes)) return false;
    return write_file_atomic(to, bytes);
}

// A real save is a few kilobytes; anything near this size was not written by the game.
constexpr size_t SAVE_MAX_BYTES = SaveData::MAX_BYTES;

// Reads and checks one save file; why says what was wrong.
bool read_save_file(const std::string& path, std::string_view record_key, Json& out, std::string& why) {
    std::string text;
    if (!read_file_bounded(path, text, SAVE_MAX_BYTES, &why)) return false;
    return parse_loadable_save(text, record_key, out, &why);
}

// One line, whatever the parser's message holds.
std::string one_line(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

bool parse_loadable_save(std::string_view text, std::string_view record_key, Json& out, std::string* why) {
    Json doc;
    if (!json_parse(text, doc, why, DuplicateKeys::REFUSE)) return false;
    if (!doc.is_object()) {
        if (why) *why = "the document is not a map";
        return false;
    }
    if (!record_key.empty()) {
        const auto it = doc.find(record_key);
        if (it == doc.end()) {
            if (why) *why = "no player record \"" + std::string(record_key) + "\" in it";
            return false;
        }
        if (!it->is_object()) {
            if (why) *why = "the player record \"" + std::string(record_key) + "\" is not a map";
            return false;
        }
    }
    out = std::move(doc);
    return true;
}

SaveData::SaveData(std::string dir, std::string file_name) : _dir(std::move(dir)), _file(std::move(file_name)) {
    while (_dir.size() > 1 && _dir.back() == '/') _dir.pop_back();
}

std::string SaveData::path() const { return _dir + "/" + _file; }

std::string SaveData::backup_path() const { return path() + ".bak"; }

// Moves an unreadable file to "<file>.corrupt-<unix time>" (a free name), so nothing is lost.
bool SaveData::_move_aside(const std::string& file) {
    const std::string base = file + ".corrupt-" + std::to_string(static_cast<long long>(unix_time()));
    std::string target = base;
    for (int i = 1; file_exists(target) && i < 1000; ++i) target = base + "-" + std::to_string(i);
    if (file_exists(target)) return false;
    if (::rename(file.c_str(), target.c_str()) != 0) return false;
    sync_dir(_dir);
    _moved_aside.push_back(target);
    return true;
}

void SaveData::load() {
    _error.clear();
    _moved_aside.clear();
    _loaded_from_backup = false;
    _found_damage = false;
    data = Json::object();
    _dirty = false;
    const std::string main_path = path();
    const std::string bak_path = backup_path();

    // A write stopped by a crash leaves its temporary files behind; they are never the save.
    if (!read_only) {
        ::unlink((main_path + ".tmp").c_str());
        ::unlink((bak_path + ".tmp").c_str());
    }

    std::string why;
    if (file_exists(main_path)) {
        Json doc;
        if (read_save_file(main_path, record_key, doc, why)) {
            data = std::move(doc);
            _main_state = MainState::GOOD;
            return;
        }
        _error = "unreadable save file " + main_path + " (" + one_line(why) + ")";
        _found_damage = true;
        // a read-only save looks but never changes the folder
        _main_state = (!read_only && _move_aside(main_path)) ? MainState::ABSENT : MainState::BAD;
    } else {
        _main_state = MainState::ABSENT;
    }

    // No usable main file: the backup holds the last good state (also after a recovery that
    // was never written out because the game stopped first).
    if (file_exists(bak_path)) {
        Json doc;
        if (read_save_file(bak_path, record_key, doc, why)) {
            data = std::move(doc);
            _loaded_from_backup = true;
            _dirty = !read_only;  // puts a good main file back at the next write
            return;
        }
        if (!_error.empty()) _error += "; ";
        _error += "unreadable backup " + bak_path + " (" + one_line(why) + ")";
        _found_damage = true;
        if (!read_only) _move_aside(bak_path);
    }
}

void SaveData::tick(double min_interval_sec) {
    if (_dirty) tick_at(min_interval_sec, monotonic_sec());
}

void SaveData::tick_at(double min_interval_sec, double now) {
    if (!_dirty) return;
    const double interval = _urgent ? std::min(min_interval_sec, URGENT_INTERVAL_SEC) : min_interval_sec;
    if (now - _last_write < interval) return;
    _last_write = now;  // also after a failed write, so a full disk is retried once per interval
    _write();
}

bool SaveData::flush() {
    if (!_dirty) return true;
    _last_write = monotonic_sec();
    return _write();
}

void SaveData::wipe() {
    data = Json::object();
    _dirty = true;
}

// One line when writing stops working or its reason changes, one when it works again; the
// retries in between say nothing more.
void SaveData::_set_trouble(WriteTrouble trouble, const std::string& why) {
    if (trouble == _trouble) return;
    if (trouble == WriteTrouble::NONE)
        print_error("save: writing works again: " + path());
    else
        print_error("save: progress is not being saved, retrying: " + one_line(why));
    _trouble = trouble;
}

bool SaveData::_write() {
    if (read_only) {
        _error = "the save is read-only: " + path();
        return false;  // stays dirty: nothing reached the disk
    }
    if (before_write) before_write();
    _dirty = false;  // changes made from here on are new changes
    _urgent = false;  // a failed write is retried at the routine rhythm
    if (!data.is_object()) data = Json::object();
    const std::string text = data.dump(1, ' ', false, Json::error_handler_t::replace) + "\n";
    const std::string main_path = path();

    // A damaged main file that could not be moved aside at load is never overwritten.
    if (_main_state == MainState::BAD && file_exists(main_path) && !_move_aside(main_path)) {
        const int code = errno;
        _error = "cannot move the damaged save file aside: " + main_path;
        _dirty = true;
        _set_trouble(code ? write_trouble_of(code) : WriteTrouble::OTHER, _error);
        return false;
    }

    // Once the new text is safely on disk, the file being replaced becomes the backup. A hard
    // link keeps the main file in place the whole time; where links are not possible the file
    // is copied instead. Only a file this save loaded or wrote is ever in place here (anything
    // unreadable was moved aside or is BAD), so the backup always holds a good record.
    const bool keep_backup = _main_state == MainState::GOOD && file_exists(main_path);
    auto make_backup = [&] {
        if (!keep_backup) return;
        const std::string bak_path = backup_path();
        const std::string bak_tmp = bak_path + ".tmp";
        ::unlink(bak_tmp.c_str());
        bool kept = ::link(main_path.c_str(), bak_tmp.c_str()) == 0 && ::rename(bak_tmp.c_str(), bak_path.c_str()) == 0;
        if (!kept) {
            ::unlink(bak_tmp.c_str());
            kept = copy_file_atomic(main_path, bak_path);
        }
        (void)kept;  // a missing backup must not stop the save itself
    };
    WriteError why;
    if (!write_file_atomic(main_path, text, why, make_backup)) {
        _error = why.message;
        _dirty = true;
        _set_trouble(why.code ? write_trouble_of(why.code) : WriteTrouble::OTHER, why.message);
        return false;
    }
    _main_state = MainState::GOOD;
    _error.clear();
    _set_trouble(WriteTrouble::NONE, "");
    sync_user_folder();  // the browser's storage gets the new save (nothing on the desktop)
    return true;
}

}  // namespace zul
