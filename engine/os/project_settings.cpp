/*
 * Turns project.json into single settings and the program's identity. Setting reads ask for the
 * document anew on each call, while project_identity fetches it once and looks up all its keys in
 * that copy. A missing file or key travels as a null value and becomes a fallback only at the last
 * step, so callers get no error to handle.
 */
#include "engine/os/project_settings.h"

#include "engine/core/res.h"

namespace zul {

namespace {

Json project_document() {
    Json doc;
    if (!res_read_json("project.json", doc) || !doc.is_object()) return Json();
    return doc;
}

Json lookup(const Json& doc, const std::string& key) {
    if (!doc.is_object()) return Json();
    // The document is flat: the slashes belong to the key itself and are not a path into nested
    // objects.
    auto it = doc.find(key);
    return it == doc.end() ? Json() : *it;
}

std::string text_of(const Json& v, const std::string& fallback) {
    if (v.is_string()) return v.get<std::string>();
    // The number 3 gives "3" and true gives "true"; null, arrays and objects take the fallback.
    if (v.is_number() || v.is_boolean()) return v.dump();
    return fallback;
}

// One folder name that cannot climb out of or into another folder.
bool is_plain_folder_name(const std::string& s) {
    if (s.empty() || s.size() > 64 || s == "." || s == "..") return false;
    for (unsigned char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// A whole number of window points in 1..16384, else the fallback.
int window_side(const Json& v, int fallback) {
    if (!v.is_number()) return fallback;
    const double d = v.get<double>();
    // Written as a negated range so that NaN fails too, and tested first so that int(d) only sees
    // values that fit. 540.5 falls back because int(d) is 540.
    if (!(d >= 1.0 && d <= 16384.0) || d != double(int(d))) return fallback;
    return int(d);
}

}  // namespace

Json project_setting_value(const std::string& key) { return lookup(project_document(), key); }

std::string project_setting(const std::string& key, const std::string& fallback) {
    return text_of(project_setting_value(key), fallback);
}

std::string folder_name_from(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 'A' && c <= 'Z') out.push_back(char(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out.push_back(char(c));
    }
    return out.size() > 64 ? out.substr(0, 64) : out;
}

ProjectIdentity project_identity() {
    const Json doc = project_document();
    ProjectIdentity id;
    id.name = text_of(lookup(doc, "application/config/name"), "");
    id.version = text_of(lookup(doc, "application/config/version"), "");
    const std::string folder = text_of(lookup(doc, "application/config/user_dir_name"), "");
    // A fit name keeps its case and punctuation, such as "My-Game_2"; "../Saves" is unfit and
    // becomes "saves".
    if (is_plain_folder_name(folder))
        id.user_dir_name = folder;
    else
        id.user_dir_name = folder_name_from(folder);
    // Runs before the missing name gets its default below; otherwise a project without a name
    // would get the folder "unnamedproject".
    if (id.user_dir_name.empty()) id.user_dir_name = folder_name_from(id.name);
    if (id.user_dir_name.empty()) id.user_dir_name = "unnamed_project";
    if (id.name.empty()) id.name = "Unnamed Project";
    id.window_width = window_side(lookup(doc, "display/window/size/viewport_width"), 540);
    id.window_height = window_side(lookup(doc, "display/window/size/viewport_height"), 960);
    return id;
}

}  // namespace zul
