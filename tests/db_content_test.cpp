// The committed data files: they load, and they hold what the rest of the game counts on
// (the media setup's stage, levels, rarities, factory levels and ranks; the content's size).
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "engine/core/res.h"
#include "scripts/battle_sim.h"
#include "scripts/db.h"

using namespace zul;

namespace {

class CommittedData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        set_res_root(ZUL_SOURCE_DIR);
        data = new GameData();
        data->load();
    }
    static void TearDownTestSuite() {
        delete data;
        data = nullptr;
    }
    static GameData* data;
};
GameData* CommittedData::data = nullptr;

}  // namespace

TEST_F(CommittedData, LoadsWithoutError) {
    ASSERT_TRUE(data->ok()) << data->error();
    EXPECT_TRUE(data->error().empty());
}

TEST_F(CommittedData, MediaSetupFindsItsStageAndRows) {
    ASSERT_TRUE(data->ok()) << data->error();
    int64_t s = data->stage_from_label("5-8");
    ASSERT_GE(s, 0);
    ASSERT_LT(s, data->stage_count);
    EXPECT_EQ(data->stage_label(s), "5-8");
    EXPECT_GE(data->max_level(), 62);
    EXPECT_GE(data->rank_count(), 10);      // rank 9
    EXPECT_GE(data->forge_max(), 10);       // factory level 10
    EXPECT_GE(data->rarity_count(), 7);     // rarities 5 and 6
    EXPECT_GE(int64_t(data->forge["level_base"].size()), 70);  // gear level 70
    // The self-check expects a critical hit to double the damage.
    EXPECT_EQ(json_int_at(data->bal, "crit_mult", 2), 2);
}

TEST_F(CommittedData, HasTheContentOfAWholeGame) {
    ASSERT_TRUE(data->ok()) << data->error();
    EXPECT_GE(data->world_count(), 10);
    EXPECT_GE(data->stage_count, 150);
    EXPECT_GE(data->campaign[4]["stages"].size(), 8u);
    EXPECT_GE(data->rarity_count(), 10);
    EXPECT_GE(data->forge_max(), 15);
    EXPECT_GE(data->max_level(), 100);
    EXPECT_GE(data->rank_count(), 12);
    EXPECT_GE(data->raid_floors().size(), 30u);

    std::set<int64_t> tiers;
    bool plus_variant = false;
    for (int64_t r = 0; r < data->rarity_count(); ++r) {
        const Json& row = data->rarity(r);
        int64_t tier = data->tier_of(r);
        tiers.insert(tier);
        EXPECT_EQ(json_text_at(row, "key"), TIER_KEYS[size_t(tier)]) << "rarity " << r;
        if (json_int_at(row, "plus") > 0) plus_variant = true;
    }
    EXPECT_EQ(tiers.size(), 10u);
    EXPECT_TRUE(plus_variant);
}

TEST_F(CommittedData, WavesHoldOneToThreeKindsAndNamesComeInBothLanguages) {
    ASSERT_TRUE(data->ok()) << data->error();
    for (int64_t s = 0; s < data->stage_count; ++s) {
        for (const Json& wave : data->waves_of(s)) {
            size_t kinds = wave["e"].size();
            EXPECT_GE(kinds, 1u) << data->stage_label(s);
            EXPECT_LE(kinds, 3u) << data->stage_label(s);
        }
    }
    for (const Json& world : data->campaign) {
        EXPECT_TRUE(world["name"].contains("vi"));
        std::string theme = world["theme"].get<std::string>();
        EXPECT_TRUE(theme.empty() || sub_index(theme) >= 0) << theme;
    }
    for (const Json& rank : data->ranks) EXPECT_TRUE(rank["name"].contains("vi"));
}

TEST_F(CommittedData, FactoryOddsAddUpToOneAtEveryLevel) {
    ASSERT_TRUE(data->ok()) << data->error();
    for (int64_t lv = 1; lv <= data->forge_max(); ++lv) {
        double total = 0.0;
        for (const auto& [tier, w] : data->tier_odds(lv)) total += w;
        EXPECT_NEAR(total, 1.0, 1e-6) << "factory level " << lv;
    }
}

TEST_F(CommittedData, EnemiesGrowAlongTheCampaign) {
    ASSERT_TRUE(data->ok()) << data->error();
    // The strongest enemy of the last world outclasses the strongest of the first.
    auto strongest = [this](int64_t world) {
        int64_t best = 0;
        for (int64_t s = 0; s < data->stage_count; ++s) {
            if (data->world_of(s) != world) continue;
            for (const Json& wave : data->waves_of(s)) {
                for (const Json& pair : wave["e"]) {
                    best = std::max(best, data->cp_of(data->enemy_row("campaign", json_int(pair[0]))));
                }
            }
        }
        return best;
    };
    EXPECT_GT(strongest(data->world_count() - 1), 10 * strongest(0));
    // Themed worlds give their enemies the theme's sub-stat.
    for (int64_t w = 0; w < data->world_count(); ++w) {
        std::string theme = data->world_theme(w);
        if (theme.empty()) continue;
        int64_t first = data->stage_from_label(std::to_string(w + 1) + "-1");
        const Json& pair = data->waves_of(first)[0]["e"][0];
        EXPECT_GT(data->enemy_row("campaign", json_int(pair[0])).get_sub(theme), 0.0) << theme;
    }
}

TEST_F(CommittedData, UnlocksPointAtRealStagesAndQuestsAreWellFormed) {
    ASSERT_TRUE(data->ok()) << data->error();
    std::string label = json_text_at(data->bal["unlock"], "forge_upgrade");
    int64_t s = data->stage_from_label(label);
    EXPECT_GE(s, 0);
    EXPECT_LT(s, data->stage_count);
    for (const Json& rank : data->ranks) {
        for (const Json& q : rank["quests"]) {
            std::string t = q["t"].get<std::string>();
            ASSERT_TRUE(t == "level" || t == "stage" || t == "forge") << t;
            if (t == "stage") {
                int64_t qs = data->stage_from_label(q["v"].get<std::string>());
                EXPECT_GE(qs, 0);
                EXPECT_LT(qs, data->stage_count);
            }
        }
    }
    bool bolts0 = false;
    for (const Json& item : data->bal["gem_shop"]) bolts0 = bolts0 || item["id"] == "bolts0";
    EXPECT_TRUE(bolts0);
}

namespace {

// The bare level-1 player (no gear) against the waves of one stage, through the simulator as the
// run loop uses it: the health carries over from wave to wave. a win only when every wave is won.
Outcome gearless_stage(const GameData& data, int64_t stage, int64_t seed) {
    const Json& row = data.level_row(1);
    StatBlock player;
    player.hp = json_int(row[1]);
    player.atk = json_int(row[2]);
    player.def = json_int(row[3]);
    player.agl = json_int(row[4]);
    int64_t hp = player.hp;
    for (const GameData::Wave& wave : data.waves(stage)) {
        std::vector<Unit> side{BattleSim::make_unit(0, 0, player, hp)};
        std::vector<Unit> foes;
        for (const auto& [idx, count] : wave.enemies)
            for (int64_t c = 0; c < count; ++c)
                foes.push_back(BattleSim::make_unit(int64_t(foes.size()) + 1, 1, data.campaign_enemy(idx)));
        BattleSim sim;
        sim.record_events = false;
        const BattleResult res = sim.simulate(side, foes, BattleRules{wave.max_rounds, json_int_at(data.bal, "crit_mult", 2)},
                                              seed * 7919 + stage);
        if (res.result != Outcome::WIN) return res.result;
        hp = side[0].hp;
    }
    return Outcome::WIN;
}

}  // namespace

// A new player who presses Play before forging wins the first stage, whatever the fight's seed;
// forging is taught by the stages right after it, which the bare player cannot all win.
TEST_F(CommittedData, GearlessFirstPlayerWinsTheFirstStageAndNeedsGearSoonAfter) {
    ASSERT_TRUE(data->ok()) << data->error();
    const struct {
        const char* label;
        bool gearless_wins;
    } cases[] = {{"1-1", true}, {"1-2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const int64_t s = data->stage_from_label(c.label);
        ASSERT_GE(s, 0);
        for (int64_t seed = 1; seed <= 30; ++seed)
            EXPECT_EQ(gearless_stage(*data, s, seed) == Outcome::WIN, c.gearless_wins) << "seed " << seed;
    }
}
