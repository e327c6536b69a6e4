/*
 * Turns resource names into file paths and reads the files. Two roots, one for resources and one
 * for baked files, are each kept in a static string that is filled on first use and can be
 * replaced later. Path functions read the current root at each call, so a changed root affects
 * later lookups only.
 */
#include "engine/core/res.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zul {

namespace {
std::string& root_slot() {
    static std::string root = [] {
        // The environment is read once, at first use; a variable set to nothing counts as unset.
        if (const char* env = std::getenv("ZUL_RES"); env && *env) return std::string(env);
#ifdef ZUL_DEFAULT_RES
        return std::string(ZUL_DEFAULT_RES);
#else
        return std::string(".");
#endif
    }();
    return root;
}

std::string& baked_slot() {
    static std::string root = [] {
        if (const char* env = std::getenv("ZUL_BAKED"); env && *env) return std::string(env);
#ifdef ZUL_DEFAULT_BAKED
        return std::string(ZUL_DEFAULT_BAKED);
#else
        return std::string("baked");
#endif
    }();
    return root;
}
}  // namespace

void set_res_root(const std::string& dir) { root_slot() = dir; }

const std::string& res_root() { return root_slot(); }

std::string res_path(const std::string& rel) {
    if (!rel.empty() && rel[0] == '/') return rel;
    return (std::filesystem::path(res_root()) / rel).string();
}

bool res_exists(const std::string& rel) {
    // With an error code the check reports failures as false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(res_path(rel), ec);
}

bool res_read_text(const std::string& rel, std::string& out) {
    std::ifstream in(res_path(rel), std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    // An empty file sets the fail state of ss, not of in, so it still gives an empty text and
    // true.
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

void set_baked_root(const std::string& dir) { baked_slot() = dir; }

const std::string& baked_root() { return baked_slot(); }

std::string baked_path(const std::string& rel_or_full, const std::string& suffix) {
    namespace fs = std::filesystem;
    std::string rel = rel_or_full;
    if (!rel.empty() && rel[0] == '/') {
        std::error_code ec;
        const fs::path root = fs::absolute(fs::path(res_root()), ec).lexically_normal();
        if (ec) return {};
        const fs::path full = fs::path(rel).lexically_normal();
        const fs::path r = full.lexically_relative(root);
        // The comparison is by text alone, without resolving links. With root /g, /g/assets/a.fbx
        // becomes assets/a.fbx, while /h/a.fbx becomes ../h/a.fbx and is refused.
        if (r.empty() || *r.begin() == "..") return {};
        rel = r.string();
    } else {
        const fs::path r = fs::path(rel).lexically_normal();
        // Normalizing first folds inner steps: a/../b stays inside as b, but a/../../b becomes
        // ../b and is refused.
        if (r.empty() || *r.begin() == "..") return {};
        rel = r.string();
    }
    return (fs::path(baked_root()) / rel).string() + suffix;
}

bool read_file_bytes(const std::string& full_path, std::string& out) {
    // Read straight into the string at its final size: baked files are megabytes, and a string
    // stream would copy them twice more.
    std::ifstream in(full_path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    // Opened at the end, so the position is the size; -1 means it could not be told.
    const std::streamoff size = in.tellg();
    if (size < 0) return false;
    std::string bytes(size_t(size), '\0');
    in.seekg(0);
    if (size > 0 && !in.read(bytes.data(), size)) return false;
    // out is replaced only after a complete read, so a failure leaves it as it was.
    out = std::move(bytes);
    return true;
}

bool res_read_json(const std::string& rel, Json& out, std::string* error) {
    return json_read_file(res_path(rel), out, error);
}

}  // namespace zul
