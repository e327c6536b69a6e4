// Game data lookups: the stage index and labels, clamping, rounding, names by language, enemy
// rows, and the one-line errors of a missing or malformed data file or key.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include "addons/vemo_core/lang.h"
#include "engine/core/res.h"
#include "scripts/db.h"
#include "tests/db_fixture.h"

using namespace zul;

namespace {

// Checks what GameData answers after a good load and what it reports after a bad one. Tests on
// this fixture get a freshly loaded d, while the plain tests edit a Docs first and load it into
// their own GameData. The lookups depend on tables prepared by the load, such as the stage index,
// the typed waves and the rank caps, so the load has to succeed before a lookup means anything.
// Tests that swap the language or the resource root change state shared by the whole process and
// put it back at their end.
class SmallData : public ::testing::Test {
protected:
    // A failed assert in SetUp keeps the test body from running, so no test reads tables that were
    // not loaded.
    void SetUp() override { ASSERT_TRUE(testdata::small_docs().load_into(d)) << d.error(); }
    GameData d;
};

}  // namespace

TEST_F(SmallData, StageIndexRunsThroughTheWorldsInOrder) {
    // 10 + 12 + 8 stages. Index 21 is 21 - 10 = 11 stages into world 1, both counted from 0, which
    // the label writes as 2-12.
    EXPECT_EQ(d.stage_count, 30);
    ASSERT_EQ(d.stage_index.size(), 30u);
    EXPECT_EQ(d.stage_label(0), "1-1");
    EXPECT_EQ(d.stage_label(10), "2-1");
    EXPECT_EQ(d.stage_label(29), "3-8");
    EXPECT_EQ(d.world_of(21), 1);
    EXPECT_EQ(d.stage_in_world(21), 11);
    EXPECT_EQ(d.stage_from_label("2-1"), 10);
    EXPECT_EQ(d.stage_from_label("3-8"), 29);
    // Index 12 is stage index 2 of its world, and the fixture pays 10 + 2.
    EXPECT_EQ(d.waves_of(12)[0]["sc"], 12);  // stage 3 of world 2
}

TEST_F(SmallData, StageLookupsClampTheirIndex) {
    EXPECT_EQ(d.world_of(-5), 0);
    EXPECT_EQ(d.stage_label(-5), "1-1");
    EXPECT_EQ(d.world_of(d.stage_count + 3), 2);
    EXPECT_EQ(d.stage_label(d.stage_count + 3), "3-8");
    // Comparing addresses shows that the clamped lookup returns the very same waves, not an equal
    // copy.
    EXPECT_EQ(&d.waves_of(d.stage_count + 3), &d.waves_of(29));
    EXPECT_EQ(d.world_biome(-1), 1);
    EXPECT_EQ(d.world_biome(7), 3);
    EXPECT_EQ(d.world_theme(1), "crit");
    EXPECT_EQ(d.world_theme(99), "stun");
    EXPECT_EQ(d.world_theme(-3), d.world_theme(0));
}

// The rank caps are read at load; a rank outside the list reads the nearest row, like rank().
TEST_F(SmallData, RankCapIsTheClampedRowsCap) {
    // The loop alone would also pass if both lookups were off in the same way, so the two fixed
    // caps below pin the values.
    for (int64_t r : {-4, 0, 1, 2, 9}) EXPECT_EQ(d.rank_cap(r), json_int_at(d.rank(r), "cap")) << r;
    EXPECT_EQ(d.rank_cap(0), 5);
    EXPECT_EQ(d.rank_cap(7), 10);
}

TEST_F(SmallData, StageFromLabelFailsInTwoDifferentWays) {
    // -1 says that the text is not a label, 31 that it is one but names no stage. Both lie outside
    // 0 to 29 and have to be checked before use: the clamping lookups would read -1 as 1-1 and 31
    // as 3-8.
    const int64_t none = d.stage_count + 1;
    struct Case {
        const char* label;
        int64_t want;
    };
    // The text is cut at each dash, so "-1-2" has three pieces, the first one empty, while "1-"
    // has two and merely names no stage. World 1 ends at stage 10, which rules out 1-11, and 2-12
    // is 10 + 11 = 21.
    const Case cases[] = {
        {"abc", -1}, {"1-2-3", -1}, {"-1-2", -1}, {"", -1},  // not exactly two pieces
        {"9-99", none}, {"1-", none}, {"0-1", none}, {"1-11", none}, {"x-y", none},
        {"1-1", 0},  {"2-12", 21},
    };
    for (const Case& c : cases) EXPECT_EQ(d.stage_from_label(c.label), c.want) << "label '" << c.label << "'";
}

// Worlds without stages (first, between and last) leave no gap and no stage in the index: every
// label finds its stage, and labels of an empty world find none.
TEST(DbStages, LabelsFindTheirStagesAroundEmptyWorlds) {
    testdata::Docs docs = testdata::small_docs();
    Json& worlds = docs.campaign["worlds"];
    const Json empty_world = testdata::world("Nowhere", 0, 1, "");
    // The right side is built from copies before the assignment replaces the list it reads from.
    // Empty worlds keep their number, so the three worlds with stages become 2, 5 and 6.
    worlds = Json::array({empty_world, worlds[0], empty_world, empty_world, worlds[1], worlds[2], empty_world});
    GameData d;
    ASSERT_TRUE(docs.load_into(d)) << d.error();
    ASSERT_EQ(d.stage_count, 30);
    // Label and index must be each other's inverse for the whole range; a gap left by an empty
    // world would shift the stages after it.
    for (int64_t i = 0; i < d.stage_count; ++i) EXPECT_EQ(d.stage_from_label(d.stage_label(i)), i) << i;
    EXPECT_EQ(d.stage_label(0), "2-1");
    EXPECT_EQ(d.stage_label(10), "5-1");
    const int64_t none = d.stage_count + 1;
    // These are the empty worlds, a world past the last, one stage past the end of each filled
    // world, stage 0, and a world number far beyond any list.
    for (const char* label : {"1-1", "3-1", "4-1", "7-1", "8-1", "2-11", "5-13", "6-9", "6-0", "99999999999999-1"})
        EXPECT_EQ(d.stage_from_label(label), none) << label;
    EXPECT_EQ(d.stage_from_label("6-8"), 29);
}

// The waves read at load say what the stage's data says, for every stage and clamped alike.
TEST(DbStages, WavesReadAtLoadMatchTheData) {
    testdata::Docs docs = testdata::small_docs();
    // One stage with several waves and groups, numbers written as reals.
    Json wave_a = {{"e", Json::array({Json::array({1, 2}), Json::array({0.9, 3.7})})}, {"r", 12.5}, {"sc", 7}};
    // 99.9 tells truncation from rounding: it must be read as 99, not 100.
    Json wave_b = {{"e", Json::array({Json::array({0, 1})})}, {"r", 40}, {"sc", 99.9}};
    // World index 1 and stage index 3 make this stage 2-4.
    docs.campaign["worlds"][1]["stages"][3] = Json::array({wave_a, wave_b, wave_a});
    GameData d;
    ASSERT_TRUE(docs.load_into(d)) << d.error();
    // Starts two before the first stage and ends two after the last, so both lookups must clamp to
    // the same stage.
    for (int64_t st = -2; st < d.stage_count + 2; ++st) {
        const Json& data = d.waves_of(st);
        const std::vector<GameData::Wave>& read = d.waves(st);
        // The sizes are asserted first because the loops below use one index for both lists.
        ASSERT_EQ(read.size(), data.size()) << st;
        for (size_t w = 0; w < read.size(); ++w) {
            EXPECT_EQ(read[w].max_rounds, json_int_at(data[w], "r")) << st;
            EXPECT_EQ(read[w].coins, json_int_at(data[w], "sc")) << st;
            ASSERT_EQ(read[w].enemies.size(), data[w]["e"].size()) << st;
            for (size_t g = 0; g < read[w].enemies.size(); ++g) {
                EXPECT_EQ(read[w].enemies[g].first, json_int(data[w]["e"][g][0])) << st;
                EXPECT_EQ(read[w].enemies[g].second, json_int(data[w]["e"][g][1])) << st;
            }
        }
    }
    const std::vector<GameData::Wave>& odd = d.waves(d.stage_from_label("2-4"));
    ASSERT_EQ(odd.size(), 3u);
    // The pair 0.9 and 3.7 becomes row 0 and count 3, and 12.5 rounds becomes 12.
    EXPECT_EQ(odd[0].enemies, (std::vector<std::pair<int64_t, int64_t>>{{1, 2}, {0, 3}}));
    EXPECT_EQ(odd[0].max_rounds, 12);
    EXPECT_EQ(odd[1].coins, 99);
}

// campaign_enemy must agree with enemy_row, which builds its block from the data on each call, so
// the two ways to the same enemy cannot drift apart.
TEST_F(SmallData, CampaignEnemyIsTheCampaignRow) {
    for (int64_t row : {0, 1}) {
        const StatBlock& b = d.campaign_enemy(row);
        const StatBlock want = d.enemy_row("campaign", row);
        EXPECT_EQ(b.hp, want.hp);
        EXPECT_EQ(b.atk, want.atk);
        EXPECT_EQ(b.agl, want.agl);
        EXPECT_EQ(b.sub, want.sub);
        EXPECT_EQ(b.idx, -1);
    }
    // Unlike the stage lookups this one does not clamp: a row outside 0 and 1 gives an empty block
    // with 0 health and no sub-stats.
    for (int64_t row : {-1, 2, 1000}) {
        EXPECT_EQ(d.campaign_enemy(row).hp, 0) << row;
        EXPECT_EQ(d.campaign_enemy(row).sub, StatBlock{}.sub) << row;
    }
}

TEST(DbRounding, RoundHalfToEven) {
    // A half goes to the even neighbour, so 2.5 and 1.5 both give 2, and -2.5 and -1.5 both give
    // -2. Anything past the half rounds as usual: 2.51 gives 3.
    const std::pair<double, int64_t> cases[] = {{2.5, 2},   {3.5, 4},   {20.333, 20}, {0.5, 0},  {1.5, 2},
                                                {-2.5, -2}, {-1.5, -2}, {-0.4, 0},    {2.51, 3}, {7.0, 7}};
    for (auto [x, want] : cases) EXPECT_EQ(GameData::rhe(x), want) << x;
}

TEST_F(SmallData, NamesFollowTheLanguageAndFallBackToEnglish) {
    Language lang;
    // Lang is a global pointer and lang is local, so the old pointer must be back before the test
    // returns. The checks in between are EXPECTs, which do not leave the test early.
    Language* saved = Lang;
    Lang = &lang;
    lang.current = "vi";
    EXPECT_EQ(d.world_name(0), "Đồi Xanh");
    EXPECT_EQ(d.world_name(1), "Red Desert");  // no "vi" entry
    EXPECT_EQ(d.rank_name(0), "Tân binh");
    EXPECT_EQ(d.rank_name(5), "Private");      // clamped to the last rank, English only
    lang.current = "en";
    EXPECT_EQ(d.world_name(0), "Green Hills");
    EXPECT_EQ(d.world_name(-3), "Green Hills");
    Lang = saved;
}

TEST_F(SmallData, RarityNamesCarryThePlusSuffix) {
    // Rarity 0 has plus 0 and gets no suffix. Index 99 clamps to the last row, which is steel
    // again but with plus 3.
    EXPECT_EQ(d.rarity_name(0), tr("R_RUSTY"));
    EXPECT_EQ(d.rarity_name(2), tr("R_STEEL") + " +2");
    EXPECT_EQ(d.rarity_name(99), tr("R_STEEL") + " +3");
    EXPECT_EQ(d.slot_name(0), tr("SLOT_CANNON"));
    EXPECT_EQ(d.slot_name(7), tr("SLOT_GADGET"));
    EXPECT_EQ(d.slot_name(8), "");  // outside the eight slots: nothing, not a crash
    EXPECT_EQ(d.sub_name("crit_res"), tr("SUB_CRIT_RES"));
}

TEST_F(SmallData, LevelRarityFactoryAndRankLookupsClamp) {
    EXPECT_EQ(d.max_level(), 10);
    // Levels count from 1, so 0 clamps to level 1 and 99 to level 10. The equal addresses show
    // that it is the same row.
    EXPECT_EQ(&d.level_row(0), &d.level_row(1));
    EXPECT_EQ(&d.level_row(99), &d.level_row(10));
    EXPECT_EQ(d.exp_to_next(0), 100);
    EXPECT_EQ(d.exp_to_next(3), 300);
    EXPECT_EQ(d.exp_to_next(99), 1000);

    EXPECT_EQ(d.rarity_count(), 4);
    EXPECT_EQ(d.tier_of(-1), 0);
    EXPECT_EQ(d.tier_of(1), 1);
    // The last rarity has index 3 but tier 2, so this would fail if the clamped index were
    // returned as the tier.
    EXPECT_EQ(d.tier_of(99), 2);
    EXPECT_EQ(d.rarity_color(99), Color::from_hex("#4fa8ff"));
    EXPECT_EQ(d.rarity_color(-1), Color::from_hex("#a3a8ae"));

    EXPECT_EQ(d.forge_max(), 2);
    EXPECT_EQ(&d.forge_level_info(0), &d.forge_level_info(1));
    // Level 7 clamps to level 2, the one with a price.
    EXPECT_EQ(json_int_at(d.forge_level_info(7), "cost"), 100);
    EXPECT_EQ(d.forge_odds(2).size(), 3u);

    EXPECT_EQ(d.rank_count(), 2);
    EXPECT_EQ(json_int_at(d.rank(-1), "cap"), 5);
    EXPECT_EQ(json_int_at(d.rank(9), "cap"), 10);
    EXPECT_EQ(d.raid_floors().size(), 1u);
}

TEST_F(SmallData, EnemyRowGivesAFreshCompleteBlock) {
    // The block is returned by value: the changes made to a below must not show in b, which is
    // read from the same row afterwards.
    StatBlock a = d.enemy_row("campaign", 1);
    EXPECT_EQ(a.hp, 50);
    EXPECT_EQ(a.atk, 8);
    EXPECT_EQ(a.def, 2);
    EXPECT_EQ(a.agl, 10);
    EXPECT_DOUBLE_EQ(a.get_sub("crit"), 0.1);
    EXPECT_DOUBLE_EQ(a.get_sub("stun"), 0.0);
    // The four stats and the twelve sub-stats, as many as an enemy row has numbers.
    EXPECT_EQ(a.to_json().size(), 16u);
    a.idx = 1;
    a.hp = 1;
    StatBlock b = d.enemy_row("campaign", 1);
    EXPECT_EQ(b.idx, -1);
    EXPECT_EQ(b.hp, 50);
    EXPECT_EQ(d.enemy_row("raid", 0).hp, 500);
}

TEST(DbNumbers, IntegerFieldsAreTruncatedWhereTheyAreRead) {
    testdata::Docs docs = testdata::small_docs();
    // 99.9 must be read as 99. Rounding, as rhe does it, would give 100.
    docs.levels["rows"][0] = Json::array({99.9, 100.7, 10.2, 5.99, 2.5});
    docs.enemies["campaign"][0] = testdata::enemy(40, 6, 1, 9);
    // Likewise 40.9 must give 40 health and not 41.
    docs.enemies["campaign"][0][0] = 40.9;
    GameData d;
    ASSERT_TRUE(docs.load_into(d)) << d.error();
    EXPECT_EQ(d.exp_to_next(1), 99);
    EXPECT_EQ(d.enemy_row("campaign", 0).hp, 40);
}

TEST(DbLoading, ABrokenDocumentNamesTheFileAndTheKey) {
    using Edit = std::function<void(testdata::Docs&)>;
    // edit breaks one thing in a valid set, want is the start of the expected error, and what
    // names the case when it fails.
    struct Case {
        const char* what;
        Edit edit;
        const char* want;
    };
    // Places in the messages count from 0 and follow the nesting of the file:
    // worlds[1].stages[2][0] is the first wave of stage 2-3. Each case has a single fault, so the
    // message does not depend on the order of the loader's checks.
    const Case cases[] = {
        {"forge levels", [](auto& x) { x.forge.erase("levels"); },
         "data file data/forge.json: missing key 'levels'"},
        {"wave coins", [](auto& x) { x.campaign["worlds"][1]["stages"][2][0].erase("sc"); },
         "data file data/campaign.json: missing key 'sc' in worlds[1].stages[2][0]"},
        {"world name", [](auto& x) { x.campaign["worlds"][0]["name"].erase("en"); },
         "data file data/campaign.json: missing key 'en'"},
        {"enemy index", [](auto& x) { x.campaign["worlds"][0]["stages"][0][0]["e"][0][0] = 7; },
         "data file data/campaign.json: worlds[0].stages[0][0].e[0] names enemy row 7"},
        {"no worlds", [](auto& x) { x.campaign["worlds"] = Json::array(); },
         "data file data/campaign.json: key 'worlds' is an empty list"},
        {"short enemy row", [](auto& x) { x.enemies["campaign"][1].erase(15); },
         "data file data/enemies.json: campaign[1] is not a list of 16 numbers"},
        {"tier", [](auto& x) { x.forge["rarities"][1]["tier"] = 10; },
         "data file data/forge.json: key 'tier' in rarities[1] is not 0 to 9"},
        {"profile", [](auto& x) { x.forge["rarities"][0]["profile"] = "nope"; },
         "data file data/forge.json: profile 'nope' of rarities[0] is not in profiles"},
        {"upgrade price", [](auto& x) { x.forge["levels"][1].erase("steps"); },
         "data file data/forge.json: missing key 'steps' in levels[1]"},
        {"level row", [](auto& x) { x.levels["rows"][3] = Json::array({1, 2, 3}); },
         "data file data/levels.json: rows[3] is not a list of 5 numbers"},
        {"rank cap", [](auto& x) { x.ranks["ranks"][1].erase("cap"); },
         "data file data/ranks.json: missing key 'cap' in ranks[1]"},
        {"raid boss", [](auto& x) { x.raid["floors"][0]["e"] = 3; },
         "data file data/raid.json: floors[0] names raid enemy row 3"},
        // places several steps deep, and steps that are keys of the file's own maps
        {"profile row", [](auto& x) { x.forge["profiles"]["std"][3] = Json::array({1, 2}); },
         "data file data/forge.json: profiles.std[3] is not a list of 4 numbers"},
        {"odds pair", [](auto& x) { x.forge["levels"][1]["odds"][0][1] = "a quarter"; },
         "data file data/forge.json: levels[1].odds[0] is not a list of 2 numbers"},
        {"quest reward", [](auto& x) { x.ranks["ranks"][0]["quests"][0]["reward"]["coins"] = "many"; },
         "data file data/ranks.json: reward 'coins' in ranks[0].quests[0].reward is not a number"},
        // a reward key that is no currency (a typo) never reaches a player's record
        {"quest reward typo", [](auto& x) { x.ranks["ranks"][0]["quests"][0]["reward"]["medal"] = 1; },
         "data file data/ranks.json: reward 'medal' in ranks[0].quests[0].reward is not a currency"},
        {"record field as reward", [](auto& x) { x.balance["daily_crate"]["rank"] = 1; },
         "data file data/balance.json: reward 'rank' in daily_crate is not a currency"},
        {"shop reward typo", [](auto& x) { x.balance["gem_shop"][0]["reward"]["bolt"] = 5; },
         "data file data/balance.json: reward 'bolt' in gem_shop[0].reward is not a currency"},
        {"raid reward typo", [](auto& x) { x.raid["floors"][0]["repeat"]["Coins"] = 5; },
         "data file data/raid.json: reward 'Coins' in floors[0].repeat is not a currency"},
        {"quest text", [](auto& x) { x.ranks["ranks"][0]["quests"][0]["t"] = 3; },
         "data file data/ranks.json: key 't' in ranks[0].quests[0] is not a text"},
        {"shop price", [](auto& x) { x.balance["gem_shop"][0].erase("price"); },
         "data file data/balance.json: missing key 'price' in gem_shop[0]"},
        {"crate reward", [](auto& x) { x.balance["daily_crate"]["gems"] = Json::array(); },
         "data file data/balance.json: reward 'gems' in daily_crate is not a number"},
        {"rarity flag", [](auto& x) { x.forge["rarities"][2]["has_sub"] = 1; },
         "data file data/forge.json: key 'has_sub' in rarities[2] is not true or false"},
        {"unlock", [](auto& x) { x.balance["unlock"].erase("raid"); },
         "data file data/balance.json: missing key 'raid' in unlock"},
        {"text for a number", [](auto& x) { x.balance["sell_base"] = "ten"; },
         "data file data/balance.json: key 'sell_base' is not a number"},
        {"not a map", [](auto& x) { x.balance = Json::array(); },
         "data file data/balance.json: the document is not a map"},
        // bounds no real file reaches; past them a start or an autoplay hung or ran out of memory
        {"raid crowd", [](auto& x) { x.raid["floors"][0]["n"] = 1e18; },
         "data file data/raid.json: key 'n' in floors[0] is not 0 to 32"},
        {"raid rounds", [](auto& x) { x.raid["floors"][0]["r"] = 1e9; },
         "data file data/raid.json: key 'r' in floors[0] is not 0 to 1000"},
        {"wave crowd", [](auto& x) { x.campaign["worlds"][0]["stages"][0][0]["e"][0][1] = 1e7; },
         "data file data/campaign.json: worlds[0].stages[0][0] has more than 32 enemies"},
        {"wave crowd in parts", [](auto& x) {
             // 40 more groups of one enemy make 41 in the wave. No group is large by itself, so
             // the limit of 32 has to apply to the sum of the groups.
             Json& e = x.campaign["worlds"][0]["stages"][0][0]["e"];
             for (int i = 0; i < 40; ++i) e.push_back(Json::array({0, 1}));
         },
         "data file data/campaign.json: worlds[0].stages[0][0] has more than 32 enemies"},
        {"wave rounds", [](auto& x) { x.campaign["worlds"][0]["stages"][0][0]["r"] = -1; },
         "data file data/campaign.json: key 'r' in worlds[0].stages[0][0] is not 0 to 1000"},
        {"worlds", [](auto& x) {
             // The loop stops at 1001 worlds, the first number over the limit.
             Json& w = x.campaign["worlds"];
             while (w.size() <= 1000) w.push_back(w[0]);
         },
         "data file data/campaign.json: more than 1000 worlds"},
        {"round limit", [](auto& x) { x.balance["max_rounds"] = 5e9; },
         "data file data/balance.json: key 'max_rounds' is not 0 to 1000"},
        {"no crit", [](auto& x) { x.balance["crit_mult"] = 0; },
         "data file data/balance.json: key 'crit_mult' is not 1 to 1000"},
        {"negative crit", [](auto& x) { x.balance["crit_mult"] = -2.5; },
         "data file data/balance.json: key 'crit_mult' is not 1 to 1000"},
        // names from the file are shown cut and without line breaks, so the refusal stays one line
        {"long theme", [](auto& x) { x.campaign["worlds"][0]["theme"] = "crit\n" + std::string(5000, 'x'); },
         "data file data/campaign.json: theme 'crit?xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...' of worlds[0] is not a sub-stat"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the edit before it leaves no trace.
        testdata::Docs docs = testdata::small_docs();
        c.edit(docs);
        GameData d;
        EXPECT_FALSE(docs.load_into(d)) << c.what;
        EXPECT_FALSE(d.ok()) << c.what;
        // rfind with position 0 looks at the start of the text only, so this is a prefix test and
        // the message may go on after the expected part.
        EXPECT_EQ(d.error().rfind(c.want, 0), 0u) << c.what << ": " << d.error();
        EXPECT_EQ(d.error().find('\n'), std::string::npos) << c.what;
        // The theme of about 5000 characters would break this bound if the message quoted it in
        // full.
        EXPECT_LT(d.error().size(), 300u) << c.what;
    }
}

TEST(DbLoading, AGameWithoutRaidFloorsLoads) {
    testdata::Docs docs = testdata::small_docs();
    docs.enemies["raid"] = Json::array();
    docs.raid["floors"] = Json::array();
    GameData d;
    EXPECT_TRUE(docs.load_into(d)) << d.error();
    EXPECT_TRUE(d.raid_floors().empty());
    // a floor still needs a boss to name
    docs.raid["floors"] = Json::array({Json{{"e", 0}, {"n", 1}, {"r", 10}, {"first", {{"gems", 1}}}, {"repeat", {{"coins", 1}}}}});
    // The same GameData is loaded a second time: after a success it must still refuse a bad set
    // and report the new error.
    EXPECT_FALSE(docs.load_into(d));
    // Even row 0 is out of range when the raid enemy table is empty.
    EXPECT_EQ(d.error().rfind("data file data/raid.json: floors[0] names raid enemy row 0 but the raid enemy table has 0", 0), 0u)
        << d.error();
}

TEST(DbLoading, CritMultIsOptional) {
    testdata::Docs docs = testdata::small_docs();
    // A missing multiplier is accepted, whereas a multiplier of 0 in the file is refused.
    docs.balance.erase("crit_mult");
    GameData d;
    EXPECT_TRUE(docs.load_into(d)) << d.error();
}

TEST(DbLoading, MissingOrMalformedFileOnDisk) {
    namespace fs = std::filesystem;
    // The resource root is shared by the whole process, so the tests after this one need the old
    // value back.
    const std::string saved_root = res_root();
    // The process id keeps test programs that run at the same time out of each other's files.
    fs::path dir = fs::temp_directory_path() / ("zul_db_test_" + std::to_string(::getpid()));
    fs::create_directories(dir / "data");
    testdata::Docs docs = testdata::small_docs();
    const std::pair<const char*, const Json*> files[] = {
        {"campaign", &docs.campaign}, {"enemies", &docs.enemies}, {"forge", &docs.forge},
        {"levels", &docs.levels},     {"ranks", &docs.ranks},     {"raid", &docs.raid},
        {"balance", &docs.balance}};
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete before the load reads them.
    for (auto [name, doc] : files) std::ofstream(dir / "data" / (std::string(name) + ".json")) << doc->dump(1);
    set_res_root(dir.string());

    GameData good;
    EXPECT_TRUE(good.load()) << good.error();
    EXPECT_EQ(good.stage_count, 30);
    // Every table holds exactly what its file says (the parsed documents are moved in whole).
    const std::pair<const Json*, const Json*> tables[] = {
        {&good.campaign, &docs.campaign["worlds"]}, {&good.enemies, &docs.enemies}, {&good.forge, &docs.forge},
        {&good.levels, &docs.levels["rows"]},       {&good.ranks, &docs.ranks["ranks"]}, {&good.raid, &docs.raid},
        {&good.bal, &docs.balance}};
    for (size_t i = 0; i < std::size(tables); ++i) EXPECT_EQ(*tables[i].first, *tables[i].second) << "table " << i;

    // Opening the stream empties the old file first, so what remains is JSON that breaks off in
    // the middle of a list.
    std::ofstream(dir / "data" / "forge.json") << "{\"rarities\": [1, 2,";
    GameData broken;
    EXPECT_FALSE(broken.load());
    // The parser's own words may follow the prefix, but they must not bring a line break into the
    // message.
    EXPECT_EQ(broken.error().rfind("data file data/forge.json: malformed JSON", 0), 0u) << broken.error();
    EXPECT_EQ(broken.error().find('\n'), std::string::npos);

    fs::remove(dir / "data" / "ranks.json");
    fs::remove(dir / "data" / "forge.json");
    // forge.json is made valid again, so that the missing ranks.json is the one fault left to
    // report.
    std::ofstream(dir / "data" / "forge.json") << docs.forge.dump();
    GameData missing;
    EXPECT_FALSE(missing.load());
    EXPECT_EQ(missing.error().rfind("data file data/ranks.json: cannot be read", 0), 0u) << missing.error();

    // The root is set back before its directory is deleted, so it never points at a folder that is
    // gone.
    set_res_root(saved_root);
    fs::remove_all(dir);
}
