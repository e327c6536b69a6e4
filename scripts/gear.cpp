// StatBlock and GearItem: key lookups and JSON conversion with the game's key names.
#include "scripts/gear.h"

#include <string_view>

namespace zul {

// Maps a sub-stat name to its position in ALL_SUBS without a search. "counter_res" loses its tail
// to give n = 7, so 'c' picks 4, and adding the six plain sub-stats gives 10. A misspelt name may
// still pick a candidate, which the full comparison at the end turns into -1. Adding or renaming a
// sub-stat means revising the switch too.
int sub_index(const std::string& key) {
    // This runs for every sub-stat of every rated item, so the one candidate is chosen by the
    // first letter and the length of the name before "_res", and only it is compared in full.
    static constexpr std::string_view RES_TAIL = "_res";
    const std::string_view k = key;
    // The strict comparison keeps a bare "_res" from counting as a resistance with an empty name,
    // so n is 0 only for an empty key, and k[0] below is never read from one.
    const bool res = k.size() > RES_TAIL.size() && k.ends_with(RES_TAIL);
    const size_t n = res ? k.size() - RES_TAIL.size() : k.size();
    if (n == 0) return -1;
    int i = -1;
    switch (k[0]) {
        case 's': i = 0; break;                              // stun
        case 'c': i = n == 4 ? 1 : n == 5 ? 2 : 4; break;    // crit, combo, counter
        case 'd': i = 3; break;                              // dodge
        case 'l': i = 5; break;                              // leech
        default: return -1;
    }
    if (res) i += int(SUBS.size());
    return k == std::string_view(ALL_SUBS[size_t(i)]) ? i : -1;
}

// Returns a reference, so the known names are built once, on the first call, and stay for the
// whole run. An unknown key's reference points into the key itself and lasts only as long as that
// key keeps its text.
const std::string& SubKey::name() const {
    static const std::array<std::string, ALL_SUBS.size()> names = [] {
        std::array<std::string, ALL_SUBS.size()> out;
        for (size_t i = 0; i < out.size(); ++i) out[i] = ALL_SUBS[i];
        return out;
    }();
    static const std::string no_name;
    if (_index >= 0) return names[size_t(_index)];
    return _other ? *_other : no_name;
}

// Reached from push_back once both places in _local are taken. begin() picks the storage by _n
// alone, so the third pair must take the first two with it: after ++_n the list is read from _heap
// only.
void SubMap::_push_to_heap(value_type e) {
    if (_n == IN_PLACE) {
        // The list outgrows its place: every pair moves to the heap, in order.
        _heap.reserve(IN_PLACE * 2);
        for (value_type& p : _local) _heap.push_back(std::exchange(p, value_type{}));
    }
    _heap.push_back(std::move(e));
    ++_n;
}

// Resetting the pairs in place also frees the text of unknown keys. With _n back at 0, the next
// two pairs go into _local again, and _heap must be empty by then or a later third pair would land
// behind stale ones.
void SubMap::clear() {
    for (value_type& p : _local) p = value_type{};
    _heap.clear();
    _n = 0;
}

// Order counts: crit then combo differs from combo then crit, even with equal amounts.
bool SubMap::operator==(const SubMap& o) const {
    if (_n != o._n) return false;
    for (size_t i = 0; i < _n; ++i)
        if (!((*this)[i].first == o[i].first) || (*this)[i].second != o[i].second) return false;
    return true;
}

double StatBlock::get_sub(const std::string& key) const {
    int i = sub_index(key);
    return i < 0 ? 0.0 : sub[size_t(i)];
}

// An unknown name is dropped silently, just as get_sub reads one as 0.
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
    // Left out when unset; from_json then falls back to -1, so the round trip keeps "none".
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
    j["r"] = rarity;
    j["s"] = slot;
    j["lv"] = lv;
    j["hp"] = hp;
    j["atk"] = atk;
    j["def"] = def;
    j["agl"] = agl;
    Json subs = Json::object();
    for (const auto& [key, value] : sub) subs[key.name()] = value;
    j["sub"] = subs;
    j["sell"] = sell;
    return j;
}

// Missing numbers fall back to a default, which is 1 for the level. A "sub" that is not an object
// leaves the list empty, and an entry in it that is not a number is skipped without rejecting the
// item.
std::optional<GearItem> GearItem::from_json(const Json& j) {
    if (!j.is_object()) return std::nullopt;
    GearItem g;
    g.rarity = json_int_at(j, "r");
    g.slot = json_int_at(j, "s");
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

}  // namespace zul
