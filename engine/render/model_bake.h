// The model importer of the native build: reads glTF and FBX files through assimp into a
// ModelTemplate. The asset baker turns its result into baked templates (model_file.h); the native
// game also imports with it directly when a file has no baked template (a model made after the
// last build, a test's own file). Not part of the browser build.
#pragma once
#include <string>

#include "engine/render/model.h"

namespace zul {

// Imports a model file by its full path; nullptr when it is missing or cannot be read, with
// assimp's message in `error`.
ModelPtr import_model_file(const std::string& full_path, std::string* error = nullptr);

}  // namespace zul
