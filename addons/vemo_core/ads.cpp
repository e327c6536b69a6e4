// Ads: placements with cooldowns, and the hand-over to the presenter with a once-only completion.
#include "addons/vemo_core/ads.h"

#include <cmath>
#include <memory>

#include "engine/core/clock.h"
#include "engine/core/res.h"

namespace zul {

// When the config cannot be read, the placement table stays empty: seconds_until then gives -1 and
// show_rewarded completes with false.
RewardedAds::RewardedAds() : clock([] { return unix_time(); }) {
    Json config;
    if (res_read_json(CONFIG_PATH, config, nullptr)) configure(config);
}

void RewardedAds::configure(const Json& config) {
    // The new table is built aside and swapped in whole, so a name missing from the config
    // disappears together with its cooldown, and a config without a "placements" object clears the
    // table.
    std::map<std::string, Placement> next;
    const Json& list = json_at(config, "placements");
    if (list.is_object()) {
        for (auto it = list.begin(); it != list.end(); ++it) {
            Placement p;
            p.enabled = json_bool_at(it.value(), "enabled", true);
            // fmax turns a negative cooldown into 0, and NaN too, since it returns the operand
            // that is a number.
            p.cooldown_sec = std::fmax(0.0, json_real_at(it.value(), "cooldown_sec", 0.0));
            p.amount = json_int_at(it.value(), "amount", -1);
            auto old = _placements.find(it.key());
            if (old != _placements.end()) p.ready_at = old->second.ready_at;  // a running cooldown goes on
            next[it.key()] = p;
        }
    }
    _placements = std::move(next);
}

int64_t RewardedAds::seconds_until(const std::string& placement) const {
    auto it = _placements.find(placement);
    if (it == _placements.end() || !it->second.enabled) return -1;
    const double left = it->second.ready_at - (clock ? clock() : unix_time());
    if (!(left > 0.0)) return 0;
    // Rounding up keeps a wait of 0.2 seconds at 1, so show_rewarded refuses until the time is
    // fully over.
    return static_cast<int64_t>(std::ceil(left));
}

int64_t RewardedAds::amount(const std::string& placement, int64_t fallback) const {
    auto it = _placements.find(placement);
    if (it == _placements.end() || it->second.amount < 0) return fallback;
    return it->second.amount;
}

void RewardedAds::show_rewarded(const std::string& placement, Done done) {
    if (_showing || !presenter || seconds_until(placement) != 0) {
        if (done) done(false);
        return;
    }
    _showing = true;
    // The presenter may call its completion late, never, or more than once: only the first
    // call counts, and it is passed on exactly once.
    auto called = std::make_shared<bool>(false);
    Done once = [this, placement, done, called](bool earned) {
        if (*called) return;
        *called = true;
        // Cleared before done runs, so that done may start the next advertisement.
        _showing = false;
        if (earned) {
            // Looked up again because configure may have replaced the table during the show; a
            // placement that is gone gets no cooldown.
            auto it = _placements.find(placement);
            if (it != _placements.end()) it->second.ready_at = (clock ? clock() : unix_time()) + it->second.cooldown_sec;
        }
        if (done) done(earned);
    };
    presenter(placement, once);
}

}  // namespace zul
