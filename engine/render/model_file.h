// The baked model template: a compact binary form of a ModelTemplate (node tree, transforms,
// meshes with their surfaces, materials with embedded textures, animation clips) written at
// build time by the asset baker and read at run time without any import library, so the desktop
// and browser builds load the same models the same way.
//
// Layout (little-endian): "ZMDL", format version (u32), source size (u64), source hash (u64),
// template name, then the materials, the meshes, the nodes, the roots and the clips, each as a
// count followed by the items (see model_file.cpp). Strings are a u32 length and the bytes.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/render/model.h"

namespace zul {

inline constexpr const char* MODEL_TEMPLATE_SUFFIX = ".zmdl";
// Raise it whenever the template's content changes (format or import): the build's baker then
// bakes every model again instead of keeping the files it made before.
inline constexpr uint32_t MODEL_TEMPLATE_VERSION = 1;

// What a baked file says about the source it was made from.
struct BakedSource {
    uint64_t size = 0;
    uint64_t hash = 0;  // hash_text of the source's bytes
};

// What identifies a model file's content: its own bytes and, for a glTF file, the bytes of the
// buffer files it names (a baked template is out of date when either changes). False when the
// file cannot be read.
bool model_source_bytes(const std::string& full_path, std::string& out);
BakedSource baked_source_of(const std::string& bytes);

// The baked bytes of a template; `source` identifies the file it came from.
std::string encode_model_template(const ModelTemplate& model, const BakedSource& source);
// Reads baked bytes back into a template whose `path` is `path`; nullptr (and a message in
// `error`) when the bytes are not a template of this version or are cut short or corrupt.
ModelPtr decode_model_template(std::string_view bytes, const std::string& path, std::string* error = nullptr,
                               BakedSource* source = nullptr);

}  // namespace zul
