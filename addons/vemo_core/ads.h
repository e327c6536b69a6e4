// Ads: rewarded advertisements, addressed by placement ("free_bolts", "forge_skip",
// "bonus_forge", "double_coins"). Availability, cooldowns and amounts come from the kit's
// config (addons/vemo_core/ads.json). Showing is delegated to a presenter that the interface
// installs (a full-screen sponsor card with a countdown); without a presenter (headless runs)
// show_rewarded completes at once with false. The completion is called exactly once, and the
// cooldown starts only when the reward was earned.
#pragma once
#include <functional>
#include <map>
#include <string>

#include "engine/core/json_read.h"

namespace zul {

class RewardedAds {
public:
    using Done = std::function<void(bool earned)>;
    using Presenter = std::function<void(const std::string& placement, Done done)>;

    RewardedAds();

    // Reads placements from a config document: {"placements": {name: {"cooldown_sec": s,
    // "amount": n, "enabled": true}}}.
    void configure(const Json& config);

    // Negative: not offered; 0: can be shown now; positive: seconds until it can be shown again.
    int64_t seconds_until(const std::string& placement) const;
    // The configured reward amount, or fallback when the placement names none.
    int64_t amount(const std::string& placement, int64_t fallback) const;
    // Shows an advertisement; done(true) when the reward was earned. Starts the cooldown when
    // earned. A placement that cannot be shown now completes with false.
    void show_rewarded(const std::string& placement, Done done);

    // The kit config read by the constructor (a resource path).
    static constexpr const char* CONFIG_PATH = "addons/vemo_core/ads.json";

    // True while the presenter shows an advertisement; another show is refused meanwhile.
    bool showing() const { return _showing; }

    // Shows the advertisement and calls done once (extra calls are ignored).
    Presenter presenter;
    // The clock used for cooldowns (Unix seconds); replaceable in tests.
    std::function<double()> clock;

private:
    struct Placement {
        bool enabled = true;
        double cooldown_sec = 0.0;
        int64_t amount = -1;
        double ready_at = 0.0;
    };
    std::map<std::string, Placement> _placements;
    bool _showing = false;
};

inline RewardedAds* Ads = nullptr;

}  // namespace zul
