// Fuzz target: the save file and its backup. The input's first byte picks what lies in the
// folder (the main file, the backup, or both from the two halves of the rest); loading must give
// a map, move every unreadable file aside byte for byte, take the backup when the main file is
// unreadable, and write back a save that loads again to the same content.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "addons/vemo_core/save.h"
#include "tools/fuzz/fuzz_util.h"

using namespace zul;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string dir = fuzz::scratch_dir() + "/save";
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::filesystem::create_directories(dir, ec);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int layout = data[0] % 3;
    std::string main_bytes, bak_bytes;
    if (layout == 0) main_bytes = rest;
    if (layout == 1) bak_bytes = rest;
    if (layout == 2) {
        main_bytes = rest.substr(0, rest.size() / 2);
        bak_bytes = rest.substr(rest.size() / 2);
    }
    if (layout != 1) fuzz::write_bytes(dir + "/save.json", main_bytes);
    if (layout != 0) fuzz::write_bytes(dir + "/save.json.bak", bak_bytes);

    SaveData save(dir, "save.json");
    save.load();
    fuzz::require(save.data.is_object(), "a loaded save is a map");
    for (const std::string& moved : save.moved_aside()) {
        const std::string kept = fuzz::read_bytes(moved);
        fuzz::require(kept == main_bytes || kept == bak_bytes, "a file moved aside is kept byte for byte");
    }
    if (!save.moved_aside().empty()) fuzz::require_one_line(save.last_error(), "the reason is one line");
    if (layout != 1 && save.moved_aside().empty() && !save.loaded_from_backup()) {
        Json direct;
        fuzz::require(json_parse(main_bytes, direct) && direct == save.data, "a readable main file is what loads");
    }

    // What was loaded is written and reads back the same.
    const Json loaded = save.data;
    save.mark_dirty();
    fuzz::require(save.flush(), "the save can be written");
    SaveData again(dir, "save.json");
    again.load();
    fuzz::require(!again.loaded_from_backup() && again.moved_aside().empty(), "a written save reads back");
    fuzz::require(again.data == loaded, "a written save keeps its content");
    return 0;
}
