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

// Baked resources: model templates and font atlases made from the files under the resource root
// at build time (the browser cannot make them at run time). They live under the baked root, at
// the resource's own relative path plus a suffix: "assets/models/a.fbx" ->
// "<baked root>/assets/models/a.fbx.zmdl". The root is the build folder's baked/ by default; the
// ZUL_BAKED environment variable or set_baked_root override it.
void set_baked_root(const std::string& dir);
const std::string& baked_root();
// The baked file of a resource (a relative path, or a full path inside the resource root);
// empty for a full path outside the resource root, which has no baked file.
std::string baked_path(const std::string& rel_or_full, const std::string& suffix);
// The whole content of a file by its full path; false when it cannot be read.
bool read_file_bytes(const std::string& full_path, std::string& out);

}  // namespace zul
