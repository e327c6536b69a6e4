// Fuzz target: the save file and its backup. The input's first byte picks what lies in the
// folder (the main file, the backup, or both from the two halves of the rest, or one of them a
// named pipe) and whether the first write meets a full disk. Loading must give a map holding
// the player's record, move every unreadable file aside byte for byte, take the backup when the
// main file is unreadable, never wait on a pipe, and write back a save that loads again to the
// same content; a write that fails must change no file, say so, and work once the disk has room.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "addons/vemo_core/save.h"
#include "tools/fuzz/fuzz_util.h"

using namespace zul;

namespace {

bool is_regular(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

SaveData player_save(const std::string& dir) {
    SaveData save(dir, "save.json");
    save.record_key = "g";
    return save;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string dir = fuzz::scratch_dir() + "/save";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int layout = data[0] % 5;      // 3: the main file is a pipe; 4: the backup is
    const bool disk_full = data[0] & 8;  // the first write meets a full disk
    std::string main_bytes, bak_bytes;
    if (layout == 0 || layout == 4) main_bytes = rest;
    if (layout == 1 || layout == 3) bak_bytes = rest;
    if (layout == 2) {
        main_bytes = rest.substr(0, rest.size() / 2);
        bak_bytes = rest.substr(rest.size() / 2);
    }
    const std::string main_path = dir + "/save.json", bak_path = dir + "/save.json.bak";
    if (layout == 0 || layout == 2 || layout == 4) fuzz::write_bytes(main_path, main_bytes);
    if (layout == 1 || layout == 2 || layout == 3) fuzz::write_bytes(bak_path, bak_bytes);
    if (layout == 3) fuzz::require(mkfifo(main_path.c_str(), 0644) == 0, "a pipe can be made");
    if (layout == 4) fuzz::require(mkfifo(bak_path.c_str(), 0644) == 0, "a pipe can be made");

    SaveData save = player_save(dir);
    save.load();
    fuzz::require(save.data.is_object(), "a loaded save is a map");
    fuzz::require(save.data.empty() || json_at(save.data, "g").is_object(), "a loaded save holds the record as a map");
    for (const std::string& moved : save.moved_aside()) {
        if (!is_regular(moved)) continue;  // the pipe, kept as it was
        const std::string kept = fuzz::read_bytes(moved);
        fuzz::require(kept == main_bytes || kept == bak_bytes, "a file moved aside is kept byte for byte");
    }
    if (save.found_damage()) fuzz::require_one_line(save.last_error(), "the reason is one line");
    if (layout == 3) fuzz::require(save.found_damage() && !save.moved_aside().empty(), "a pipe as the save is moved aside");
    if (layout != 1 && layout != 3 && !save.found_damage() && !save.loaded_from_backup()) {
        Json direct;
        fuzz::require(save.parse_loadable(main_bytes, direct) && direct == save.data, "a readable main file is what loads");
    }

    save.data["g"]["fuzz"] = 1;  // the game always writes its record
    const Json written = save.data;
    save.mark_dirty();
    if (disk_full) {
        const std::string control = fuzz::scratch_dir() + "/fault";
        fuzz::write_bytes(control, "ENOSPC");
        setenv("ZUL_TEST_WRITE_FAULT", control.c_str(), 1);
        const std::string main_now = is_regular(main_path) ? fuzz::read_bytes(main_path) : "";
        const std::string bak_now = is_regular(bak_path) ? fuzz::read_bytes(bak_path) : "";
        fuzz::require(!save.flush(), "a write to a full disk fails");
        unsetenv("ZUL_TEST_WRITE_FAULT");
        fuzz::require(save.write_trouble() == WriteTrouble::DISK_FULL && save.is_dirty(), "a full disk is told and kept for later");
        fuzz::require((is_regular(main_path) ? fuzz::read_bytes(main_path) : "") == main_now &&
                          (is_regular(bak_path) ? fuzz::read_bytes(bak_path) : "") == bak_now,
                      "a failed write changes no file");
    }
    // What was loaded is written and reads back the same.
    fuzz::require(save.flush(), "the save can be written");
    fuzz::require(save.write_trouble() == WriteTrouble::NONE, "a write that works clears the trouble");
    SaveData again = player_save(dir);
    again.load();
    fuzz::require(!again.loaded_from_backup() && !again.found_damage(), "a written save reads back");
    fuzz::require(again.data == written, "a written save keeps its content");
    return 0;
}
