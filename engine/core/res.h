// Resource files, addressed by paths relative to the resource root: the folder holding data/,
// assets/ and lang/. The root is the repository by default (so the game runs from the build
// folder without installing); `--res=DIR` or the ZUL_RES environment variable override it.
#pragma once
#include <string>

#include "engine/core/json_read.h"

namespace zul {

void set_res_root(const std::string& dir);
const std::string& res_root();
// The full path of a resource ("data/forge.json" -> "<root>/data/forge.json").
std::string res_path(const std::string& rel);
bool res_exists(const std::string& rel);
bool res_read_text(const std::string& rel, std::string& out);
bool res_read_json(const std::string& rel, Json& out, std::string* error = nullptr);

}  // namespace zul
