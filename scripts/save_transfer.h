// Save transfer: the player's save as a file to keep or move to another device (export), and a
// such a file brought back (import). An import is checked with the save's own rules (size, JSON,
// a map, a game record that is a map; each field read as the game reads its save, unknown keys
// kept), shown to the player (stage, level, power) and only then put in place of the current
// save, which is kept beside it as "<save>.before-import".
#pragma once
#include <cstdint>
#include <string>

#include "engine/core/json_read.h"

namespace zul {

// "zultanks-save-YYYYMMDD.json" for a local date "YYYY-MM-DD".
std::string save_export_name(const std::string& local_date);
// The current save as the text of an export file (the record stored first).
std::string save_export_text();

struct SaveImport {
    bool ok = false;
    std::string why;      // what was wrong (ok false)
    Json doc;             // the save as the game would write it after loading this file
    int64_t stage = 0;    // what it holds, for the player to see before it replaces theirs
    int64_t level = 0;
    int64_t power = 0;
};
// Checks a file's text as a save; refuses (ok false, why) anything the save loader would not
// read as a save. Needs the game data (DB); changes nothing.
SaveImport check_save_import(const std::string& text);
// Puts a checked import in place of the current save: the current file is kept as
// "<save>.before-import", the game record is reloaded from the import, and it is written at
// once. False (error set) when the backup or the write failed; the current save is then kept.
bool apply_save_import(const SaveImport& import, std::string* error);

}  // namespace zul
