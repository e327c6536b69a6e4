#include "engine/os/project_settings.h"

#include "engine/core/res.h"

namespace zul {

Json project_setting_value(const std::string& key) {
    Json doc;
    if (!res_read_json("project.json", doc) || !doc.is_object()) return Json();
    auto it = doc.find(key);
    if (it == doc.end()) return Json();
    return *it;
}

std::string project_setting(const std::string& key, const std::string& fallback) {
    Json v = project_setting_value(key);
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number() || v.is_boolean()) return v.dump();
    return fallback;
}

}  // namespace zul
