// Read-only project settings from "project.json" at the resource root, a flat object of
// "section/group/name" keys (for example "application/config/version" holds the game version).
#pragma once
#include <string>

#include "engine/core/json_read.h"

namespace zul {

// The setting as text: a text value as it is, a number or boolean written out; `fallback`
// when the file or the key is missing.
std::string project_setting(const std::string& key, const std::string& fallback = "");
// The raw value, or null when the file or the key is missing.
Json project_setting_value(const std::string& key);

}  // namespace zul
