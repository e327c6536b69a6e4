// Game: the player's progression. The record lives in the struct `_g` (read by others through `g`); reload() reads it from the
// save data and store() writes it back before every save write, keeping keys we do not know.
#include "scripts/game.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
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

// The end time of a factory timer that is due whatever the clock says (see _set_forge_end).
constexpr double FORGE_DUE_AT_ONCE = 1e-9;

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

// Adds one to a lifetime counter; a missing counter counts 0 and is created.
void bump_counter(Json& counters, std::string_view key) {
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

const Json& unlock_map() { return json_at(DB->bal, "unlock"); }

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

// ---------------------------------------------------------------- ranges of stored values

namespace {

// The ranges of the record's numbers. Play never leaves them: amounts grow by data rewards of at
// most a thousand million at a time, levels and indices follow the data's tables, and the clock
// is not more than a day behind a time the game stored. A value outside comes from an edited or
// damaged save and is brought to the nearest end of its range.
constexpr int64_t STORED_AMOUNT_MAX = 1'000'000'000'000'000;  // currencies, experience, counters
constexpr int64_t STORED_STAT_MAX = 1'000'000'000'000'000;    // an item's stats and sell price
constexpr int64_t STORED_ITEM_LEVEL_MAX = 10'000'000;
constexpr double STORED_SUB_MAX = 10.0;     // an item's sub-stat amount (a fraction)
constexpr double CLOCK_AHEAD_MAX = 86400.0;  // a stored time further ahead of the clock is a clock mistake
constexpr int64_t FORGE_STEPS_MAX = 1000;
constexpr size_t MENDS_SHOWN = 6;

std::string real_text(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// Brings v into [lo, hi]; notes "name old -> new" when it moved.
void mend_int(int64_t& v, int64_t lo, int64_t hi, const std::string& name, std::vector<std::string>& notes) {
    if (hi < lo) hi = lo;
    const int64_t m = std::clamp(v, lo, hi);
    if (m == v) return;
    notes.push_back(name + " " + std::to_string(v) + " -> " + std::to_string(m));
    v = m;
}

void mend_real(double& v, double lo, double hi, const std::string& name, std::vector<std::string>& notes) {
    const double m = std::clamp(v, lo, hi);
    if (m == v) return;
    notes.push_back(name + " " + real_text(v) + " -> " + real_text(m));
    v = m;
}

// A whole number stored in a map of counters; other values are left as they are.
void mend_counter(Json& counters, const std::string& where, std::vector<std::string>& notes) {
    if (!counters.is_object()) return;
    for (auto it = counters.begin(); it != counters.end(); ++it) {
        if (!it.value().is_number()) continue;
        int64_t v = json_int(it.value());
        const int64_t before = v;
        mend_int(v, 0, STORED_AMOUNT_MAX, where + "." + it.key(), notes);
        if (v != before) it.value() = v;
    }
}

}  // namespace

void Progression::_mend_loaded_values() {
    std::vector<std::string> notes;
    const bool data = DB != nullptr && DB->ok();
    const int64_t any = std::numeric_limits<int64_t>::max();
    for (const Currency& c : CURRENCIES) mend_int(_g.*c.field, 0, STORED_AMOUNT_MAX, std::string(c.key), notes);
    mend_int(_g.forges, 0, STORED_AMOUNT_MAX, "forges", notes);
    mend_int(_g.level, 1, data ? DB->max_level() : any, "level", notes);
    mend_int(_g.rank, 0, data ? DB->rank_count() - 1 : any, "rank", notes);
    mend_int(_g.forge_lv, 1, data ? DB->forge_max() : any, "forge_lv", notes);
    mend_int(_g.forge_paid, 0, FORGE_STEPS_MAX, "forge_paid", notes);
    mend_int(_g.stage, 0, data ? DB->stage_count - 1 : any, "stage", notes);
    mend_int(_g.best, -1, data ? DB->stage_count - 1 : any, "best", notes);
    mend_int(_g.raid_best, 0, data ? int64_t(DB->raid_floors().size()) : any, "raid_best", notes);
    mend_int(_g.speed, 1, 3, "speed", notes);

    // Claimed quests: only indices of the current rank's quests mean anything, each once.
    if (data) {
        const int64_t quests = int64_t(json_at(DB->rank(_g.rank), "quests").size());
        std::vector<int64_t> kept;
        for (int64_t q : _g.claimed)
            if (q >= 0 && q < quests && std::find(kept.begin(), kept.end(), q) == kept.end()) kept.push_back(q);
        if (kept.size() != _g.claimed.size()) {
            notes.push_back("claimed: " + std::to_string(_g.claimed.size() - kept.size()) + " entries dropped");
            _g.claimed = std::move(kept);
        }
    }

    // Times ahead of the clock by more than a day: the clock was set forward and then back. Keys
    // and income go on from now, and a running factory upgrade takes its full time from now
    // (never longer than a real one, and no shorter, so moving the clock gains nothing).
    const double t = now();
    for (auto [time, name] : {std::pair{&_g.key_t, "key_t"}, std::pair{&_g.passive_t, "passive_t"}}) {
        if (!(*time > t + CLOCK_AHEAD_MAX)) continue;
        notes.push_back(std::string(name) + " (ahead of the clock) " + real_text(*time) + " -> " + real_text(t));
        *time = t;
    }
    const double upgrade_sec = data ? std::max(0.0, json_real_at(forge_next(), "sec")) : 0.0;
    if (_g.forge_end > t + CLOCK_AHEAD_MAX + upgrade_sec) {
        const double end = t + upgrade_sec;
        notes.push_back("forge_end (ahead of the clock) " + real_text(_g.forge_end) + " -> " + real_text(end));
        _set_forge_end(end);
    }

    mend_counter(_g.stats, "stats", notes);
    mend_counter(_g.shop_n, "shop_n", notes);

    // A rarity beyond the data's table reads as its last row wherever it is looked up, and is
    // kept: a save can come from a larger table.
    constexpr int64_t RARITY_MAX = 1'000'000;
    for (size_t i = 0; i < _g.equip.size(); ++i) {
        if (!_g.equip[i]) continue;
        GearItem& item = *_g.equip[i];
        const std::string at = "equip[" + std::to_string(i) + "].";
        mend_int(item.r, 0, RARITY_MAX, at + "r", notes);
        // An item sits in its own slot's place: a slot number outside the eight is that place.
        if (item.s < 0 || item.s >= int64_t(_g.equip.size())) {
            notes.push_back(at + "s " + std::to_string(item.s) + " -> " + std::to_string(i));
            item.s = int64_t(i);
        }
        mend_int(item.lv, 1, STORED_ITEM_LEVEL_MAX, at + "lv", notes);
        mend_int(item.hp, 0, STORED_STAT_MAX, at + "hp", notes);
        mend_int(item.atk, 0, STORED_STAT_MAX, at + "atk", notes);
        mend_int(item.def, 0, STORED_STAT_MAX, at + "def", notes);
        mend_int(item.agl, 0, STORED_STAT_MAX, at + "agl", notes);
        mend_int(item.sell, 0, STORED_STAT_MAX, at + "sell", notes);
        for (auto& [key, amount] : item.sub) mend_real(amount, 0.0, STORED_SUB_MAX, at + "sub." + key.name(), notes);
    }

    _mended = notes;
    if (notes.empty()) return;
    // The mended record is stored with the next write, which comes at once: a start that only
    // looks at the menu would otherwise leave the damaged values in the file.
    if (Save != nullptr) Save->mark_dirty();
    // One line for the player's console, however many values were mended.
    std::string line = "save: values out of range were mended:";
    for (size_t i = 0; i < notes.size() && i < MENDS_SHOWN; ++i) line += (i ? ", " : " ") + notes[i];
    if (notes.size() > MENDS_SHOWN) line += " (and " + std::to_string(notes.size() - MENDS_SHOWN) + " more)";
    print_error(line);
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
    const std::optional<GearItem>& current = gear(item.s);
    return sat_sub(DB->gear_cp(&item), DB->gear_cp(current ? &*current : nullptr));
}

void Progression::_passive_unlock_test() {
    if (_g.passive_t > 0.0) return;
    if (_g.level < json_int_at(unlock_map(), "offline")) return;
    _g.passive_t = now() - json_real_at(DB->bal, "offline_first");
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

// ---------------------------------------------------------------- forging, equipment, factory

int64_t Progression::hammers() const { return DB->hammers_at(_g.forge_lv); }

bool Progression::can_forge() const { return _g.bolts >= 1; }

std::optional<GearItem> Progression::forge_one() {
    // spend("bolts", 1) without looking the field up by name: this runs for every forge.
    if (_g.bolts < 1) return std::nullopt;
    _g.bolts = sat_sub(_g.bolts, 1);
    touch();
    _decided();
    GearItem item = DB->gen_gear(rng, _g.forge_lv, _g.level, _g.forges, _g.first_after_up);
    _g.first_after_up = false;
    _g.forges = sat_add(_g.forges, 1);
    add_exp(DB->exp_per_forge());
    return item;
}

GearItem Progression::forge_bonus() {
    int64_t lv = std::min(sat_add(_g.forge_lv, 3), DB->forge_max());
    GearItem item = DB->gen_gear(rng, lv, _g.level, 999, false);
    _g.forges = sat_add(_g.forges, 1);
    _decided();
    add_exp(DB->exp_per_forge());
    return item;
}

void Progression::equip(const GearItem& item) {
    if (item.s < 0 || item.s >= int64_t(_g.equip.size())) return;  // no such slot: refuse
    std::optional<GearItem>& slot = _g.equip[size_t(item.s)];
    if (slot) {
        GearItem old = *slot;
        sell(old);
    }
    slot = item;
    touch();
    _decided();
}

void Progression::sell(const GearItem& item) {
    _g.coins = sat_add(_g.coins, item.sell);
    bump_counter(_g.stats, "sold");
    touch();
    _decided();
}

bool Progression::forge_unlocked() const {
    return _g.best >= DB->stage_from_label(json_text_at(unlock_map(), "forge_upgrade"));
}

bool Progression::auto_unlocked() const { return _g.forge_lv >= json_int_at(unlock_map(), "auto_forge"); }

bool Progression::forge_maxed() const { return _g.forge_lv >= DB->forge_max(); }

const Json& Progression::forge_next() const { return DB->forge_level_info(sat_add(_g.forge_lv, 1)); }

bool Progression::forge_upgrading() const { return _g.forge_end > 0.0; }

double Progression::forge_time_left() const {
    if (!forge_upgrading() || _g.forge_end <= FORGE_DUE_AT_ONCE) return 0.0;
    return std::max(0.0, _g.forge_end - now());
}

// A running timer is marked by a positive end time. An end at or below zero (a skip longer than
// the clock's value, a clock at zero in tests) must not turn a due timer into "no timer", which
// would lose the paid level: it is stored as the smallest end, which is always due.
void Progression::_set_forge_end(double t) { _g.forge_end = t > FORGE_DUE_AT_ONCE ? t : FORGE_DUE_AT_ONCE; }

int64_t Progression::factory_cost() const { return forge_maxed() ? 0 : json_int_at(forge_next(), "cost"); }

bool Progression::can_pay_factory() const {
    return forge_unlocked() && !forge_upgrading() && !forge_maxed() && _g.coins >= factory_cost();
}

bool Progression::forge_pay() {
    if (!can_pay_factory()) return false;
    const Json& row = forge_next();
    if (!spend("coins", json_int_at(row, "cost"))) return false;
    _g.forge_paid = sat_add(_g.forge_paid, 1);
    if (_g.forge_paid >= json_int_at(row, "steps")) {
        _set_forge_end(now() + json_real_at(row, "sec"));
        _g.forge_paid = 0;
    }
    touch();
    _decided();
    forge_tick();
    return true;
}

void Progression::forge_skip(double seconds) {
    if (!forge_upgrading()) return;
    _set_forge_end(_g.forge_end - seconds);
    forge_tick();
    touch();
}

int64_t Progression::turbo_needed() const {
    double per = json_real_at(DB->bal, "turbo_sec");
    if (!forge_upgrading() || per <= 0.0) return 0;
    return sat_from_real(std::ceil(forge_time_left() / per));
}

bool Progression::forge_use_turbo(int64_t count) {
    count = std::min(count, turbo_needed());
    if (count <= 0 || !spend("turbo", count)) return false;
    forge_skip(double(count) * json_real_at(DB->bal, "turbo_sec"));
    _decided();
    return true;
}

void Progression::forge_tick() {
    if (!forge_upgrading() || forge_time_left() > 0.0) return;
    _g.forge_end = 0.0;
    _g.forge_lv = sat_add(_g.forge_lv, 1);
    if (_g.forge_lv == 2) _g.first_after_up = true;
    // The listeners learn of the new level before the change notification that redraws.
    forge_upgraded.emit(_g.forge_lv);
    touch();
}

// ---------------------------------------------------------------- campaign, ranks, quests

void Progression::stage_won(int64_t stage) {
    if (stage > _g.best) _g.best = stage;
    _g.stage = std::min(sat_add(stage, 1), DB->stage_count - 1);
    bump_counter(_g.stats, "wins");
    touch();
}

void Progression::stage_lost(int64_t stage) {
    _g.stage = std::max<int64_t>(sat_sub(stage, 1), 0);
    bump_counter(_g.stats, "losses");
    touch();
}

bool Progression::campaign_done() const { return _g.best >= DB->stage_count - 1; }

bool Progression::_quest_done(const Json& row) const {
    const Json& t = json_at(row, "t");
    const std::string_view kind = t.is_string() ? std::string_view(t.get_ref<const std::string&>()) : std::string_view();
    const Json& v = json_at(row, "v");
    if (kind == "level") return _g.level >= json_int(v);
    if (kind == "stage") return _g.best >= DB->stage_from_label(json_text(v));
    if (kind == "forge") return _g.forge_lv >= json_int(v);
    return false;
}

bool Progression::_quest_claimed(int64_t index) const {
    return std::find(_g.claimed.begin(), _g.claimed.end(), index) != _g.claimed.end();
}

std::vector<QuestStatus> Progression::quests() const {
    std::vector<QuestStatus> out;
    const Json& rows = json_at(DB->rank(_g.rank), "quests");
    if (!rows.is_array()) return out;
    out.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Json& row = rows[i];
        QuestStatus q;
        q.t = json_text_at(row, "t");
        q.v = json_at(row, "v");
        q.reward = reward_from_json(json_at(row, "reward"));
        q.done = _quest_done(row);
        q.claimed = _quest_claimed(int64_t(i));
        out.push_back(std::move(q));
    }
    return out;
}

// The checks below read the rank's quest rows directly: the autoplay asks them after every stage.
bool Progression::claim_quest(int64_t index) {
    const Json& rows = json_at(DB->rank(_g.rank), "quests");
    if (!rows.is_array() || index < 0 || index >= int64_t(rows.size())) return false;
    const Json& row = rows[size_t(index)];
    if (!_quest_done(row) || _quest_claimed(index)) return false;
    _g.claimed.push_back(index);
    add_rewards(reward_from_json(json_at(row, "reward")), 1);
    _decided();
    return true;
}

int64_t Progression::claimable_quests() const {
    const Json& rows = json_at(DB->rank(_g.rank), "quests");
    if (!rows.is_array()) return 0;
    int64_t n = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (_quest_done(rows[i]) && !_quest_claimed(int64_t(i))) ++n;
    return n;
}

bool Progression::can_promote() const {
    if (_g.rank >= DB->rank_count() - 1) return false;
    const Json& rows = json_at(DB->rank(_g.rank), "quests");
    if (!rows.is_array()) return true;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!_quest_claimed(int64_t(i))) return false;
    return true;
}

bool Progression::promote() {
    if (!can_promote()) return false;
    _g.rank = sat_add(_g.rank, 1);
    _g.claimed.clear();
    _level_loop();
    touch();
    _decided();
    return true;
}

// ---------------------------------------------------------------- timed rewards

bool Progression::passive_unlocked() const { return _g.passive_t > 0.0; }

double Progression::passive_seconds() const {
    if (!passive_unlocked()) return 0.0;
    double max_sec = json_real_at(DB->bal, "offline_max");
    return std::clamp(now() - _g.passive_t, 0.0, std::max(0.0, max_sec));
}

namespace {

// Whole intervals of `every` seconds in `sec`, times the amount; no income for a bad interval.
int64_t pay_for(double sec, double every, int64_t amount) {
    if (every <= 0.0) return 0;
    return sat_mul(sat_from_real(std::floor(sec / every)), amount);
}

// Per-hour rate in reals, truncated; 0 for a bad interval.
int64_t rate_for(double every, int64_t amount) {
    if (every <= 0.0) return 0;
    return sat_from_real(3600.0 / every * double(amount));
}

}  // namespace

RewardMap Progression::passive_reward() const {
    const Json& row = DB->rank(_g.rank);
    double sec = passive_seconds();
    return {{"coins", pay_for(sec, json_real_at(row, "coin_every"), json_int_at(row, "coin_amt"))},
            {"bolts", pay_for(sec, json_real_at(row, "bolt_every"), json_int_at(row, "bolt_amt"))}};
}

RewardMap Progression::passive_rate_per_hour() const {
    const Json& row = DB->rank(_g.rank);
    return {{"coins", rate_for(json_real_at(row, "coin_every"), json_int_at(row, "coin_amt"))},
            {"bolts", rate_for(json_real_at(row, "bolt_every"), json_int_at(row, "bolt_amt"))}};
}

RewardMap Progression::passive_claim(int64_t mult) {
    RewardMap reward = passive_reward();
    // Claiming while locked must not start the accrual clock: that would unlock the income early.
    if (!passive_unlocked()) return reward;
    _g.passive_t = now();
    add_rewards(reward, mult);
    _decided();
    return reward;
}

bool Progression::raid_unlocked() const { return _g.level >= json_int_at(unlock_map(), RAID_UNLOCK_KEY); }

void Progression::_keys_tick() {
    const int64_t cap = json_int_at(DB->raid, "key_cap");
    const double every = json_real_at(DB->raid, "key_every_sec");
    const double t = now();
    if (_g.keys >= cap) {
        _g.key_t = t;  // held at the present while full; nothing to save or redraw
        return;
    }
    if (every <= 0.0) return;
    double n = std::floor((t - _g.key_t) / every);
    if (!(n > 0.0)) return;
    int64_t missing = sat_sub(cap, _g.keys);
    _g.keys += n >= double(missing) ? missing : int64_t(n);
    _g.key_t += n * every;
    if (_g.keys >= cap) _g.key_t = t;
    if (Save != nullptr) Save->mark_dirty();
}

int64_t Progression::keys() {
    _keys_tick();
    return _g.keys;
}

double Progression::key_time_left() {
    _keys_tick();
    if (_g.keys >= json_int_at(DB->raid, "key_cap")) return 0.0;
    return _g.key_t + json_real_at(DB->raid, "key_every_sec") - now();
}

bool Progression::crate_ready() const { return _g.crate_day != _today(); }

RewardMap Progression::claim_crate() {
    std::string today = _today();
    if (_g.crate_day == today) return {};
    _g.crate_day = today;
    RewardMap reward = reward_from_json(json_at(DB->bal, "daily_crate"));
    add_rewards(reward, 1);
    _decided();
    return reward;
}

namespace {

// The purchase-count key of a shop item: its id as text (a numeric id is written in decimal).
std::string shop_id(const Json& item) {
    const Json& id = json_at(item, "id");
    if (id.is_string()) return id.get<std::string>();
    if (id.is_number()) return std::to_string(json_int(id));
    return "";
}

}  // namespace

bool Progression::shop_unlocked() const { return _g.level >= json_int_at(unlock_map(), "shop"); }

int64_t Progression::shop_left(const Json& item) {
    std::string today = _today();
    if (_g.shop_day != today) {
        // A new day: the counts start over. Nothing is marked; the next purchase saves it.
        _g.shop_day = today;
        _g.shop_n = Json::object();
    }
    int64_t daily = json_int_at(item, "daily");
    if (daily < 0) return 9999;
    return sat_sub(daily, json_int(json_at(_g.shop_n, shop_id(item))));
}

bool Progression::shop_buy(const Json& item) {
    if (shop_left(item) <= 0) return false;
    if (!spend("gems", json_int_at(item, "price"))) return false;
    Json& count = _g.shop_n[shop_id(item)];
    count = sat_add(json_int(count), 1);
    add_rewards(reward_from_json(json_at(item, "reward")), 1);
    _decided();
    return true;
}

}  // namespace zul
