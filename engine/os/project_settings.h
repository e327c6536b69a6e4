// Read-only project settings from "project.json" at the resource root, a flat object of
// "section/group/name" keys (for example "application/config/version" holds the game version),
// and the program's identity read from them.
#pragma once
#include <string>

#include "engine/core/json_read.h"

namespace zul {

// The setting as text: a text value as it is, a number or boolean written out; `fallback`
// when the file or the key is missing.
std::string project_setting(const std::string& key, const std::string& fallback = "");
// The raw value, or null when the file or the key is missing.
Json project_setting_value(const std::string& key);

// Who the program is, from the project settings; the engine names no program of its own.
//   name            "application/config/name" (the window title); "Unnamed Project" when missing
//   version         "application/config/version"; "" when missing
//   user_dir_name   "application/config/user_dir_name": the folder for player data. It must be
//                   one plain folder name (letters, digits, '.', '_', '-'; not "." nor "..",
//                   at most 64 characters); another text keeps only its letters and digits,
//                   lower-cased; when that leaves nothing (or the key is missing) the folder is
//                   made the same way from the name, and is "unnamed_project" when nothing is left.
//   window size     "display/window/size/viewport_width" / "_height": the default window in
//                   points, each 1..16384; 540 x 960 when missing or out of range
struct ProjectIdentity {
    std::string name;
    std::string version;
    std::string user_dir_name;
    int window_width = 540;
    int window_height = 960;
};
ProjectIdentity project_identity();

// A folder name made from text as user_dir_name is: lower-case ASCII letters and digits kept,
// everything else dropped; "" when nothing is left.
std::string folder_name_from(const std::string& text);

}  // namespace zul
