// Game: the timed rewards: passive income, raid keys, the daily crate and the gem shop's daily
// limits.
#include "scripts/game.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "addons/vemo_core/save.h"
#include "engine/core/sat_math.h"
#include "scripts/db.h"
#include "scripts/game_internal.h"

namespace zul {

using game_internal::unlock_map;

bool Progression::passive_unlocked() const { return _g.passive_t > 0.0; }

void Progression::_passive_unlock_test() {
    if (_g.passive_t > 0.0) return;
    if (_g.level < json_int_at(unlock_map(), "offline")) return;
    _g.passive_t = now() - json_real_at(DB->bal, "offline_first");
}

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
