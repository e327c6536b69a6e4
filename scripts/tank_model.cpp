#include "scripts/tank_model.h"

namespace zul {

void TankModel::build(const Json& look) {
    variant = json_int_at(look, "variant", 0);
    boss = json_bool_at(look, "boss", false);
    hull = Color::from_hex(json_text_at(look, "hull", "#6f9a3c"));
    flag_color = Color::from_hex(json_text_at(look, "flag", "#3aa0e6"));
    tiers.clear();
    const Json& t = json_at(look, "tiers");
    if (t.is_array())
        for (const Json& v : t) tiers.push_back(v.is_number() ? std::optional<int64_t>(json_int(v)) : std::nullopt);
    _wrecked = false;
}

}  // namespace zul
