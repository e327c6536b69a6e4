// The helpers that the files of Progression share (scripts/game.cpp and the game_*.cpp files
// beside it); nothing else includes this.
#pragma once
#include <string>
#include <string_view>

#include "engine/core/json_read.h"
#include "engine/core/sat_math.h"
#include "scripts/db.h"

namespace zul::game_internal {

// Adds one to a lifetime counter; a missing counter counts 0 and is created.
inline void bump_counter(Json& counters, std::string_view key) {
    if (!counters.is_object()) counters = Json::object();
    // Looked up in place, without making a key string, and a stored whole number is increased
    // where it is: fast play sells many items a second.
    for (auto& [name, value] : counters.get_ref<Json::object_t&>()) {
        if (name != key) continue;
        if (value.is_number_integer() && !value.is_number_unsigned()) {
            Json::number_integer_t& n = value.get_ref<Json::number_integer_t&>();
            n = sat_add(n, 1);
        } else {
            value = sat_add(json_int(value), 1);
        }
        return;
    }
    counters[std::string(key)] = 1;
}

// The level and stage thresholds of the balance data's "unlock" map.
inline const Json& unlock_map() { return json_at(DB->bal, "unlock"); }

}  // namespace zul::game_internal
