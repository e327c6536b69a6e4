// Game: forging, equipment and the factory upgrade.
#include "scripts/game.h"

#include <algorithm>
#include <cmath>

#include "engine/core/sat_math.h"
#include "scripts/db.h"
#include "scripts/game_internal.h"

namespace zul {

using game_internal::bump_counter;
using game_internal::unlock_map;

namespace {

// The end time of a factory timer that is due whatever the clock says (see _set_forge_end).
constexpr double FORGE_DUE_AT_ONCE = 1e-9;

}  // namespace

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
    if (item.slot < 0 || item.slot >= int64_t(_g.equip.size())) return;  // no such slot: refuse
    std::optional<GearItem>& slot = _g.equip[size_t(item.slot)];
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

}  // namespace zul
