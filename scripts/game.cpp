// Game: the player's progression. The record lives in the struct `_g` (read by others through `g`); reload() reads it from the
// save data and store() writes it back before every save write, keeping keys we do not know.
// This file holds the record, loading and storing, the notification, currencies, stats and
// levels; each concern's rules over the record have a file of their own beside it:
// game_ranges.cpp (mending loaded values), game_forge.cpp (forging, equipment, factory),
// game_campaign.cpp (campaign, ranks, quests), game_timed.cpp (passive income, raid keys, the
// daily crate, the gem shop).
#include "scripts/game.h"

#include <algorithm>
#include <ctime>
#include <type_traits>
#include <variant>

#include "addons/vemo_core/save.h"
#include "engine/core/clock.h"
#include "engine/core/sat_math.h"
#include "engine/os/os.h"
#include "scripts/currency.h"
#include "scripts/db.h"

namespace zul {

namespace {

// Where a field's default comes from when the stored record lacks it.
enum class FieldDefault {
    BUILT_IN,       // the value of a fresh PlayerState
    START_BALANCE,  // the integer of the same name in the balance map "start"
    CLOCK_NOW,      // now() at the moment of filling
    ZERO_COUNTERS,  // the four lifetime counters, all 0
};

// The member of PlayerState that holds a field; its type is the field's kind, which chooses the
// type check on reading and the form on storing.
using FieldMember = std::variant<int64_t PlayerState::*, double PlayerState::*, bool PlayerState::*,
                                 std::string PlayerState::*, Json PlayerState::*,
                                 std::vector<int64_t> PlayerState::*, EquipSlots PlayerState::*>;

struct PlayerField {
    std::string_view name;  // the stored key (a literal, so name.data() ends in a zero)
    FieldMember member;
    FieldDefault def;
};

// The record's field of a currency: its key and member come from the currency table.
consteval PlayerField currency_field(std::string_view key, FieldDefault def) {
    return {currency(key).key, currency(key).field, def};
}

// Every field of the record, in the order reload() creates them. Loading, storing, the type
// checks and the known keys all come from here; add() and spend() take the currencies' fields.
const auto PLAYER_FIELDS = std::to_array<PlayerField>({
    currency_field("coins", FieldDefault::START_BALANCE),
    currency_field("gems", FieldDefault::START_BALANCE),
    currency_field("bolts", FieldDefault::START_BALANCE),
    currency_field("turbo", FieldDefault::BUILT_IN),
    {"level", &PlayerState::level, FieldDefault::BUILT_IN},
    currency_field("exp", FieldDefault::BUILT_IN),
    {"rank", &PlayerState::rank, FieldDefault::BUILT_IN},
    {"claimed", &PlayerState::claimed, FieldDefault::BUILT_IN},
    {"forge_lv", &PlayerState::forge_lv, FieldDefault::BUILT_IN},
    {"forge_paid", &PlayerState::forge_paid, FieldDefault::BUILT_IN},
    {"forge_end", &PlayerState::forge_end, FieldDefault::BUILT_IN},
    {"forges", &PlayerState::forges, FieldDefault::BUILT_IN},
    {"first_after_up", &PlayerState::first_after_up, FieldDefault::BUILT_IN},
    {"equip", &PlayerState::equip, FieldDefault::BUILT_IN},
    {"stage", &PlayerState::stage, FieldDefault::BUILT_IN},
    {"best", &PlayerState::best, FieldDefault::BUILT_IN},
    {"raid_best", &PlayerState::raid_best, FieldDefault::BUILT_IN},
    currency_field("keys", FieldDefault::BUILT_IN),
    {"key_t", &PlayerState::key_t, FieldDefault::CLOCK_NOW},
    {"passive_t", &PlayerState::passive_t, FieldDefault::BUILT_IN},
    {"crate_day", &PlayerState::crate_day, FieldDefault::BUILT_IN},
    {"shop_day", &PlayerState::shop_day, FieldDefault::BUILT_IN},
    {"shop_n", &PlayerState::shop_n, FieldDefault::BUILT_IN},
    {"auto", &PlayerState::auto_forge, FieldDefault::BUILT_IN},
    {"speed", &PlayerState::speed, FieldDefault::BUILT_IN},
    {"stats", &PlayerState::stats, FieldDefault::ZERO_COUNTERS},
});

constexpr std::array<const char*, 4> STAT_COUNTERS = {"wins", "losses", "sold", "kills"};

const Json NULL_JSON;
const std::optional<GearItem> NO_ITEM;

const PlayerField* find_field(std::string_view key) {
    for (const PlayerField& f : PLAYER_FIELDS)
        if (key == f.name) return &f;
    return nullptr;
}

bool is_known_key(std::string_view key) { return find_field(key) != nullptr; }

// Stored value of a key, or null when the key is absent.
const Json& stored(const Json& m, const char* key) {
    auto it = m.find(key);
    return it == m.end() ? NULL_JSON : *it;
}

// Readers for one stored value, one per field kind: false when the value is absent (null) or
// holds the wrong type, so that the caller uses the default instead.
bool read_value(const Json& v, int64_t& out) {
    if (!v.is_number()) return false;
    out = json_int(v);
    return true;
}

bool read_value(const Json& v, double& out) {
    if (!v.is_number()) return false;
    out = json_real(v);
    return true;
}

bool read_value(const Json& v, bool& out) {
    if (!v.is_boolean()) return false;
    out = v.get<bool>();
    return true;
}

bool read_value(const Json& v, std::string& out) {
    if (!v.is_string()) return false;
    out = v.get<std::string>();
    return true;
}

bool read_value(const Json& v, Json& out) {
    if (!v.is_object()) return false;
    out = v;
    return true;
}

// Claimed quest indices; entries that are not numbers are skipped.
bool read_value(const Json& v, std::vector<int64_t>& out) {
    if (!v.is_array()) return false;
    out.clear();
    for (const Json& e : v)
        if (e.is_number()) out.push_back(json_int(e));
    return true;
}

// The eight equipment slots; a shorter list leaves the remaining slots empty.
bool read_value(const Json& v, EquipSlots& out) {
    if (!v.is_array()) return false;
    for (size_t i = 0; i < out.size(); ++i) out[i] = i < v.size() ? GearItem::from_json(v[i]) : std::nullopt;
    return true;
}

// The stored form of one field: the value itself, or for the slots a list of items and nulls.
template <class T>
Json stored_value(const T& v) {
    return Json(v);
}

Json stored_value(const EquipSlots& slots) {
    Json out = Json::array();
    for (const auto& item : slots) out.push_back(item ? item->to_json() : Json());
    return out;
}

// One integer of a data row held as a list; 0 when the row is shorter.
int64_t row_int(const Json& row, size_t i) {
    if (!row.is_array() || i >= row.size()) return 0;
    return json_int(row[i]);
}


}  // namespace

std::vector<std::string> player_field_names() {
    std::vector<std::string> out;
    out.reserve(PLAYER_FIELDS.size());
    for (const PlayerField& f : PLAYER_FIELDS) out.emplace_back(f.name);
    return out;
}

RewardMap reward_from_json(const Json& j) {
    RewardMap out;
    if (!j.is_object()) return out;
    out.reserve(j.size());
    for (auto it = j.begin(); it != j.end(); ++it) out.emplace_back(it.key(), json_int(it.value()));
    return out;
}

Json reward_to_json(const RewardMap& r) {
    Json out = Json::object();
    for (const auto& [key, amount] : r) out[key] = amount;
    return out;
}

// ---------------------------------------------------------------- record, clocks, notification

namespace {

// The real calendar's date, made again only when the clock's second changes: fast play asks for
// the date on every spending pass, thousands of times a second.
std::function<std::string()> real_date_clock() {
    return [second = std::time_t(0), text = std::string()]() mutable {
        const std::time_t now = std::time(nullptr);
        if (now != second || text.empty()) {
            text = local_date_text();
            second = now;
        }
        return text;
    };
}

}  // namespace

Progression::Progression() : Progression(unix_time, real_date_clock()) {}

Progression::Progression(std::function<double()> unix_clock_fn, std::function<std::string()> date_clock_fn)
    : unix_clock(std::move(unix_clock_fn)), date_clock(std::move(date_clock_fn)) {
    rng.seed_from_entropy();
    reload();
}

Progression::~Progression() {
    // The record goes into the save data one last time, so that the kit's final write (after
    // this destructor) holds the latest state; then no hook is left pointing at a dead record.
    if (_hooked != nullptr && _hooked == Save) {
        store();
        _hooked->before_write = nullptr;
    }
}

Json& Progression::_save_root() const {
    Json& root = Save != nullptr ? Save->data : _memory;
    // The save document is always a map; anything else cannot hold the record.
    if (!root.is_object()) root = Json::object();
    return root;
}

void Progression::reload() {
    Json& root = _save_root();
    // The kit's loader never hands over a file whose record is missing or not a map (it moves
    // such a file aside and takes the backup), so a missing record here is a new save: no file
    // yet, or one the driver wiped. Anything else in its place comes from code, not from a file.
    auto it = root.find("g");
    if (it == root.end() || !it->is_object()) root["g"] = Json::object();
    const Json& m = root["g"];

    const Json& start = DB != nullptr ? json_at(DB->bal, "start") : NULL_JSON;
    const PlayerState fresh;
    for (const PlayerField& f : PLAYER_FIELDS) {
        std::visit(
            [&](auto member) {
                auto& field = _g.*member;
                if (read_value(stored(m, f.name.data()), field)) return;
                using T = std::decay_t<decltype(field)>;
                field = fresh.*member;
                if constexpr (std::is_same_v<T, int64_t>) {
                    if (f.def == FieldDefault::START_BALANCE) field = json_int_at(start, f.name);
                } else if constexpr (std::is_same_v<T, double>) {
                    if (f.def == FieldDefault::CLOCK_NOW) field = now();
                } else if constexpr (std::is_same_v<T, Json>) {
                    field = Json::object();
                    if (f.def == FieldDefault::ZERO_COUNTERS)
                        for (const char* c : STAT_COUNTERS) field[c] = 0;
                }
            },
            f.member);
    }

    // Keys of a map are unique, so unknown ones are appended without a lookup each (a lookup in
    // a key-ordered map is a walk through it: thousands of keys made loading take seconds).
    _g.extra = Json::object();
    Json::object_t& extra = _g.extra.get_ref<Json::object_t&>();
    for (auto e = m.begin(); e != m.end(); ++e)
        if (!is_known_key(e.key())) extra.emplace_back(e.key(), e.value());

    _mend_loaded_values();

    // The save data holds the whole record from now on; it reaches storage with the next write.
    store();
    if (Save != nullptr) {
        Save->before_write = [this] { store(); };
        _hooked = Save;
    }
}

void Progression::store() const {
    Json out = Json::object();
    // Field keys and extra keys are all unique and never clash (extra keys are kept only when
    // unknown), so they are appended without a lookup each.
    Json::object_t& tail = out.get_ref<Json::object_t&>();
    tail.reserve(PLAYER_FIELDS.size() + _g.extra.size());
    for (const PlayerField& f : PLAYER_FIELDS)
        std::visit([&](auto member) { tail.emplace_back(f.name, stored_value(_g.*member)); }, f.member);
    for (auto e = _g.extra.begin(); e != _g.extra.end(); ++e)
        if (!is_known_key(e.key())) tail.emplace_back(e.key(), e.value());
    _save_root()["g"] = std::move(out);
}

double Progression::now() const { return (unix_clock ? unix_clock() : unix_time()) + time_offset; }

std::string Progression::_today() const { return date_clock ? date_clock() : local_date_text(); }

void Progression::touch() {
    if (Save != nullptr) Save->mark_dirty();
    if (_batch_depth > 0) {
        _batch_changed = true;
        return;
    }
    changed.emit();
}

// A choice of the player's (something spent, taken or kept) reaches storage within a moment;
// routine changes wait for the save's once-a-second write.
void Progression::_decided() {
    if (Save != nullptr) Save->mark_urgent();
}

void Progression::end_changes() {
    if (_batch_depth <= 0) return;  // unbalanced: nothing is open
    if (--_batch_depth > 0 || !_batch_changed) return;
    _batch_changed = false;
    changed.emit();
}

// ---------------------------------------------------------------- currencies, stats, levels

void Progression::add_kills(int64_t count) {
    if (!_g.stats.is_object()) _g.stats = Json::object();
    _g.stats["kills"] = sat_add(json_int_at(_g.stats, "kills"), count);
}

void Progression::set_raid_best(int64_t floors) { _g.raid_best = floors; }

void Progression::set_speed(int64_t speed) {
    _g.speed = speed;
    if (Save != nullptr) Save->mark_dirty();
}

void Progression::set_auto(bool on) { _g.auto_forge = on; }

void Progression::replace_record(PlayerState record) { _g = std::move(record); }

int64_t Progression::level_cap() const {
    int64_t cap = DB->rank_cap(_g.rank);
    return std::min(cap, DB->max_level());
}

bool Progression::add(std::string_view key, int64_t amount) {
    const Currency* c = find_currency(key);
    if (c == nullptr) return false;  // no currency: a record field or a typo takes no amount
    if (c->field == &PlayerState::exp) {
        add_exp(amount);
        return true;
    }
    int64_t& have = _g.*(c->field);
    have = sat_add(have, amount);
    touch();
    return true;
}

void Progression::add_rewards(const RewardMap& reward, int64_t mult) {
    for (const auto& [key, amount] : reward) add(key, sat_mul(amount, mult));
}

bool Progression::spend(std::string_view key, int64_t amount) {
    const Currency* c = find_currency(key);
    if (c == nullptr) return false;
    int64_t& have = _g.*(c->field);
    if (have < amount) return false;
    have = sat_sub(have, amount);
    touch();
    return true;
}

const std::optional<GearItem>& Progression::gear(int64_t slot) const {
    if (slot < 0 || slot >= int64_t(_g.equip.size())) return NO_ITEM;
    return _g.equip[size_t(slot)];
}

StatBlock Progression::stats() const {
    StatBlock b;
    const Json& row = DB->level_row(_g.level);
    b.hp = row_int(row, 1);
    b.atk = row_int(row, 2);
    b.def = row_int(row, 3);
    b.agl = row_int(row, 4);
    for (const auto& item : _g.equip) {
        if (!item) continue;
        b.hp = sat_add(b.hp, item->hp);
        b.atk = sat_add(b.atk, item->atk);
        b.def = sat_add(b.def, item->def);
        b.agl = sat_add(b.agl, item->agl);
        for (const auto& [key, value] : item->sub)
            if (key.index() >= 0) b.sub[size_t(key.index())] += value;
    }
    return b;
}

int64_t Progression::cp() const { return DB->cp_of(stats()); }

int64_t Progression::cp_delta(const GearItem& item) const {
    const std::optional<GearItem>& current = gear(item.slot);
    return sat_sub(DB->gear_cp(&item), DB->gear_cp(current ? &*current : nullptr));
}

void Progression::_level_loop() {
    bool gained = false;
    const int64_t cap = level_cap();
    while (_g.level < cap && _g.exp >= DB->exp_to_next(_g.level)) {
        _g.exp = sat_sub(_g.exp, DB->exp_to_next(_g.level));
        _g.level = sat_add(_g.level, 1);
        gained = true;
        _passive_unlock_test();
    }
    if (gained) leveled.emit(_g.level);
}

void Progression::add_exp(int64_t amount) {
    _g.exp = sat_add(_g.exp, amount);
    _level_loop();
    touch();
}

double Progression::exp_frac() const {
    double need = double(std::max<int64_t>(1, DB->exp_to_next(_g.level)));
    return std::clamp(double(_g.exp) / need, 0.0, 1.0);
}

}  // namespace zul
