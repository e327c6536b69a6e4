// StatBlock, GearItem and Color: key lookups and JSON conversion with the game's key names.
#include "scripts/gear.h"

namespace zul {

int sub_index(const std::string& key) {
    for (size_t i = 0; i < ALL_SUBS.size(); ++i) {
        if (key == ALL_SUBS[i]) return int(i);
    }
    return -1;
}

double StatBlock::get_sub(const std::string& key) const {
    int i = sub_index(key);
    return i < 0 ? 0.0 : sub[size_t(i)];
}

void StatBlock::set_sub(const std::string& key, double v) {
    int i = sub_index(key);
    if (i >= 0) sub[size_t(i)] = v;
}

Json StatBlock::to_json() const {
    Json j = Json::object();
    j["hp"] = hp;
    j["atk"] = atk;
    j["def"] = def;
    j["agl"] = agl;
    for (size_t i = 0; i < ALL_SUBS.size(); ++i) j[ALL_SUBS[i]] = sub[i];
    if (idx >= 0) j["idx"] = idx;
    return j;
}

StatBlock StatBlock::from_json(const Json& j) {
    StatBlock b;
    b.hp = json_int_at(j, "hp");
    b.atk = json_int_at(j, "atk");
    b.def = json_int_at(j, "def");
    b.agl = json_int_at(j, "agl");
    for (size_t i = 0; i < ALL_SUBS.size(); ++i) b.sub[i] = json_real_at(j, ALL_SUBS[i]);
    b.idx = json_int_at(j, "idx", -1);
    return b;
}

Json GearItem::to_json() const {
    Json j = Json::object();
    j["r"] = r;
    j["s"] = s;
    j["lv"] = lv;
    j["hp"] = hp;
    j["atk"] = atk;
    j["def"] = def;
    j["agl"] = agl;
    Json subs = Json::object();
    for (const auto& [key, value] : sub) subs[key] = value;
    j["sub"] = subs;
    j["sell"] = sell;
    return j;
}

std::optional<GearItem> GearItem::from_json(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    GearItem g;
    g.r = json_int_at(j, "r");
    g.s = json_int_at(j, "s");
    g.lv = json_int_at(j, "lv", 1);
    g.hp = json_int_at(j, "hp");
    g.atk = json_int_at(j, "atk");
    g.def = json_int_at(j, "def");
    g.agl = json_int_at(j, "agl");
    const Json& subs = json_at(j, "sub");
    if (subs.is_object()) {
        for (auto it = subs.begin(); it != subs.end(); ++it) {
            if (it.value().is_number()) g.sub.emplace_back(it.key(), json_real(it.value()));
        }
    }
    g.sell = json_int_at(j, "sell");
    return g;
}

namespace {
// Value of one hexadecimal digit, or -1.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Color Color::from_hex(const std::string& hex) {
    // "#rrggbb" (the number sign is optional); anything else reads as opaque white.
    std::string h = (!hex.empty() && hex[0] == '#') ? hex.substr(1) : hex;
    Color c;
    if (h.size() != 6) return c;
    double ch[3] = {0.0, 0.0, 0.0};
    for (size_t i = 0; i < 3; ++i) {
        int hi = hex_digit(h[i * 2]);
        int lo = hex_digit(h[i * 2 + 1]);
        if (hi < 0 || lo < 0) return Color{};
        ch[i] = double(hi * 16 + lo) / 255.0;
    }
    c.r = ch[0];
    c.g = ch[1];
    c.b = ch[2];
    c.a = 1.0;
    return c;
}

}  // namespace zul
