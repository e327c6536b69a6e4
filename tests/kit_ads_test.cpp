// Rewarded ads: the shipped placements, cooldowns that start only when earned, and a completion
// that runs exactly once whatever the presenter does.
#include <gtest/gtest.h>

#include <vector>

#include "addons/vemo_core/ads.h"

namespace zul {
namespace {

// Drives a RewardedAds object whose config, clock and presenter the tests supply, so cooldowns can
// be checked without waiting. A request enters through show_rewarded, may reach the presenter
// callback, and its outcome comes back as a bool through the Done made by record. The fixture
// gathers outcomes in results in the order they arrive, and seconds_until then shows whether a
// cooldown began.
class KitAds : public ::testing::Test {
protected:
    void SetUp() override {
        ads.configure(Json::parse(R"({"placements": {
            "free_bolts": {"cooldown_sec": 300, "amount": 30},
            "forge_skip": {"cooldown_sec": 120.5},
            "off": {"cooldown_sec": 10, "enabled": false}}})"));
        // The clock reads the fixture's now at each call, so a test moves time forward just by
        // adding to now.
        ads.clock = [this] { return now; };
    }
    // Records every completion call.
    RewardedAds::Done record() {
        return [this](bool earned) { results.push_back(earned); };
    }
    RewardedAds ads;
    double now = 1000.0;
    std::vector<bool> results;
};

TEST(KitAdsConfig, ShippedPlacements) {
    RewardedAds ads;  // reads the kit's own config
    for (const char* p : {"free_bolts", "forge_skip", "bonus_forge", "double_coins"})
        EXPECT_EQ(ads.seconds_until(p), 0) << p;
    EXPECT_EQ(ads.amount("free_bolts", 5), 30);
    EXPECT_EQ(ads.amount("bonus_forge", 7), 7);
    EXPECT_LT(ads.seconds_until("no_such_placement"), 0);
}

TEST_F(KitAds, AvailabilityAndAmounts) {
    EXPECT_EQ(ads.seconds_until("free_bolts"), 0);
    // A disabled placement and an unknown one both answer -1, which is a refusal and not a time; 0
    // means ready.
    EXPECT_EQ(ads.seconds_until("off"), -1);
    EXPECT_EQ(ads.seconds_until("missing"), -1);
    EXPECT_EQ(ads.amount("free_bolts", 1), 30);
    // forge_skip is configured without an amount, so the caller's fallback of 1 comes back, as it
    // does for an unknown placement.
    EXPECT_EQ(ads.amount("forge_skip", 1), 1);
    EXPECT_EQ(ads.amount("missing", 30), 30);
}

TEST_F(KitAds, WithoutPresenterCompletesAtOnceWithFalse) {
    ads.show_rewarded("free_bolts", record());
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(ads.seconds_until("free_bolts"), 0);  // nothing earned, no cooldown
    ads.show_rewarded("free_bolts", nullptr);       // no completion given: no crash
}

TEST_F(KitAds, EarnedRewardStartsTheCooldown) {
    ads.presenter = [](const std::string&, RewardedAds::Done done) { done(true); };
    ads.show_rewarded("forge_skip", record());
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(ads.seconds_until("forge_skip"), 121);  // 120.5 s left, shown rounded up
    EXPECT_EQ(ads.seconds_until("free_bolts"), 0);    // placements cool down on their own
    now += 120.0;
    EXPECT_EQ(ads.seconds_until("forge_skip"), 1);
    now += 0.5;
    EXPECT_EQ(ads.seconds_until("forge_skip"), 0);
}

TEST_F(KitAds, ClosedEarlyEarnsNothingAndStartsNoCooldown) {
    ads.presenter = [](const std::string&, RewardedAds::Done done) { done(false); };
    ads.show_rewarded("free_bolts", record());
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(ads.seconds_until("free_bolts"), 0);
}

TEST_F(KitAds, CoolingDownPlacementIsRefusedWithoutShowing) {
    int shown = 0;
    ads.presenter = [&](const std::string&, RewardedAds::Done done) {
        ++shown;
        done(true);
    };
    ads.show_rewarded("free_bolts", record());
    ads.show_rewarded("free_bolts", record());
    ads.show_rewarded("off", record());
    // The second request meets the cooldown begun by the first and the third names a disabled
    // placement. Neither reaches the presenter, yet both still complete with false, so a caller is
    // never left waiting.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(results, (std::vector<bool>{true, false, false}));
}

TEST_F(KitAds, CompletionRunsExactlyOnceEvenWhenThePresenterRepeatsIt) {
    RewardedAds::Done held;
    ads.presenter = [&](const std::string& placement, RewardedAds::Done done) {
        EXPECT_EQ(placement, "free_bolts");
        // Keeps a copy of the completion past the end of show_rewarded, as a real ad would while
        // it plays.
        held = done;
    };
    ads.show_rewarded("free_bolts", record());
    EXPECT_TRUE(results.empty());  // still showing
    EXPECT_TRUE(ads.showing());

    // a second request while the first is on screen is refused at once
    ads.show_rewarded("forge_skip", record());
    EXPECT_EQ(results, std::vector<bool>{false});

    held(true);
    held(true);
    held(false);
    // The false belongs to the refused forge_skip request. The first held(true) adds the true, and
    // the two later calls add nothing.
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_FALSE(ads.showing());
    EXPECT_EQ(ads.seconds_until("free_bolts"), 300);
}

TEST_F(KitAds, ReconfiguringKeepsARunningCooldown) {
    ads.presenter = [](const std::string&, RewardedAds::Done done) { done(true); };
    ads.show_rewarded("free_bolts", record());
    ads.configure(Json::parse(R"({"placements": {"free_bolts": {"cooldown_sec": 60, "amount": 40}}})"));
    // The clock has not moved, so the wait is still the 300 s set when the reward was earned, not
    // the new 60. The amount follows the new config at once, and forge_skip, absent from it,
    // becomes unknown.
    EXPECT_EQ(ads.seconds_until("free_bolts"), 300);
    EXPECT_EQ(ads.amount("free_bolts", 1), 40);
    EXPECT_EQ(ads.seconds_until("forge_skip"), -1);
}

}  // namespace
}  // namespace zul
