// Gear generation and combat power: scripted forges, the exact order of draws, the rarity draw
// at its boundaries, sub-stat pairs, sell prices, power, odds per tier and hammers.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "scripts/db.h"
#include "tests/db_fixture.h"

using namespace zul;

namespace {

class Forge : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(docs.load_into(d)) << d.error(); }
    void reload() { ASSERT_TRUE(docs.load_into(d)) << d.error(); }
    static Json ftue_row(int64_t n, int64_t rarity, int64_t slot, int64_t level, int64_t atk) {
        return Json{{"n", n}, {"rarity", rarity}, {"slot", slot}, {"level", level},
                    {"hp", 11},   {"atk", atk},       {"def", 3},     {"agl", 2}};
    }
    testdata::Docs docs = testdata::small_docs();
    GameData d;
};

}  // namespace

TEST_F(Forge, FirstScriptedForgeTakesNoDraw) {
    docs.forge["ftue"] = Json::array({ftue_row(0, 1, 5, 2, 40)});
    reload();
    Rng rng(7);
    Rng untouched(7);
    GearItem g = d.gen_gear(rng, 1, 1, 0, false);
    EXPECT_EQ(g.rarity, 1);
    EXPECT_EQ(g.slot, 5);
    EXPECT_EQ(g.lv, 2);
    EXPECT_EQ(g.atk, 40);
    EXPECT_EQ(g.hp, 11);
    EXPECT_TRUE(g.sub.empty());
    EXPECT_EQ(g.sell, d.sell_price(2));
    EXPECT_EQ(rng.randu32(), untouched.randu32());
}

TEST_F(Forge, WhichScriptedRowApplies) {
    docs.forge["ftue"] = Json::array({ftue_row(5, 0, 0, 1, 500), ftue_row(2, 0, 1, 1, 200), ftue_row(-1, 0, 2, 1, 100)});
    reload();
    // The atk of the scripted item that applies, or -1 when the forge drew a random item.
    auto scripted_atk = [this](int64_t count, bool flag) {
        Rng rng(1);
        Rng before = rng;
        GearItem g = d.gen_gear(rng, 1, 3, count, flag);
        return rng.randu32() == before.randu32() ? g.atk : -1;
    };
    EXPECT_EQ(scripted_atk(5, false), -1);   // a row for count 5 or more never applies
    EXPECT_EQ(scripted_atk(2, false), 200);
    EXPECT_EQ(scripted_atk(2, true), 200);   // both apply: the earlier row wins
    EXPECT_EQ(scripted_atk(3, true), 100);   // the -1 row, with the flag only
    EXPECT_EQ(scripted_atk(3, false), -1);
    EXPECT_EQ(scripted_atk(999, false), -1); // a bonus forge
    EXPECT_EQ(scripted_atk(999, true), 100);
}

TEST_F(Forge, RandomForgeDrawsRaritySlotLevelThenTheItem) {
    for (int64_t seed : {3, 42, 1234567}) {
        Rng rng{uint64_t(seed)};
        Rng mirror = rng;
        GearItem g = d.gen_gear(rng, 2, 6, 10, false);
        int64_t r = pick_from_odds(d.forge_odds(2), mirror.randf());
        int64_t slot = mirror.randi_range(0, 7);
        int64_t lv = std::max<int64_t>(1, 6 + mirror.randi_range(-3, 1));
        GearItem want = d.make_gear(mirror, r, slot, lv);
        EXPECT_EQ(g, want) << seed;
        EXPECT_EQ(rng.randu32(), mirror.randu32());
    }
}

TEST_F(Forge, MakeGearDrawsFourStatsThenSubThenResistance) {
    // Rarity 2: mult 1.5, dev 0.1, sub 0.05, res 0.04, spread 0.2, sub and resistance.
    // Slot 3 profile: atk 4, hp 2, def 0.5, agl 0.25. Level 4: B1 40, B2 8.
    Rng rng(99);
    Rng m = rng;
    GearItem g = d.make_gear(rng, 2, 3, 4);
    const int64_t atk = int64_t(1.5 * 40.0 * 4.0 * m.randf_range(0.9, 1.1));
    const int64_t hp = int64_t(1.5 * 40.0 * 2.0 * m.randf_range(0.9, 1.1));
    const int64_t def = int64_t(1.5 * 40.0 * 0.5 * m.randf_range(0.9, 1.1));
    const int64_t agl = int64_t(1.5 * 8.0 * 0.25 * m.randf_range(0.9, 1.1));
    const std::string sub_key = SUBS[size_t(m.randi_range(0, 5))];
    const double sub_amount = std::floor(0.05 * m.randf_range(0.8, 1.2) * 10000.0 + 0.5) / 10000.0;
    const std::string res_key = RESS[size_t(m.randi_range(0, 5))];
    const double res_amount = std::floor(0.04 * m.randf_range(0.8, 1.2) * 10000.0 + 0.5) / 10000.0;
    EXPECT_EQ(g.atk, atk);
    EXPECT_EQ(g.hp, hp);
    EXPECT_EQ(g.def, def);
    EXPECT_EQ(g.agl, agl);
    ASSERT_EQ(g.sub.size(), 2u);
    EXPECT_EQ(g.sub[0].first, sub_key);
    EXPECT_DOUBLE_EQ(g.sub[0].second, sub_amount);
    EXPECT_EQ(g.sub[1].first, res_key);
    EXPECT_DOUBLE_EQ(g.sub[1].second, res_amount);
    EXPECT_EQ(g.rarity, 2);
    EXPECT_EQ(g.slot, 3);
    EXPECT_EQ(g.lv, 4);
    EXPECT_EQ(g.sell, d.sell_price(4));
    EXPECT_EQ(rng.randu32(), m.randu32());
}

TEST_F(Forge, MakeGearClampsTheLevelRowAndReadsNoMultipliersOutsideTheSlots) {
    // Rarity 2 (mult 1.5, dev 0.1); 20 level rows (B1 = 10 lv, B2 = 2 lv); slot s: atk 1 + s,
    // hp 2, def 0.5, agl 0.25. Levels outside the rows use the nearest row; a slot outside the
    // eight rows has every multiplier 0 but takes the same draws.
    struct Case {
        int64_t slot, level;
        double b1, b2, atk_mult, hp_mult, def_mult, agl_mult;
    };
    const Case cases[] = {
        {0, 1, 10.0, 2.0, 1.0, 2.0, 0.5, 0.25},   {7, 20, 200.0, 40.0, 8.0, 2.0, 0.5, 0.25},
        {2, 0, 10.0, 2.0, 3.0, 2.0, 0.5, 0.25},   {2, -5, 10.0, 2.0, 3.0, 2.0, 0.5, 0.25},
        {4, 21, 200.0, 40.0, 5.0, 2.0, 0.5, 0.25}, {1, 500, 200.0, 40.0, 2.0, 2.0, 0.5, 0.25},
        {8, 5, 50.0, 10.0, 0.0, 0.0, 0.0, 0.0},   {-1, 5, 50.0, 10.0, 0.0, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        Rng rng(uint64_t(31 + c.slot * 7 + c.level));
        Rng m = rng;
        GearItem g = d.make_gear(rng, 2, c.slot, c.level);
        EXPECT_EQ(g.atk, int64_t(1.5 * c.b1 * c.atk_mult * m.randf_range(0.9, 1.1))) << c.slot << " " << c.level;
        EXPECT_EQ(g.hp, int64_t(1.5 * c.b1 * c.hp_mult * m.randf_range(0.9, 1.1))) << c.slot << " " << c.level;
        EXPECT_EQ(g.def, int64_t(1.5 * c.b1 * c.def_mult * m.randf_range(0.9, 1.1))) << c.slot << " " << c.level;
        EXPECT_EQ(g.agl, int64_t(1.5 * c.b2 * c.agl_mult * m.randf_range(0.9, 1.1))) << c.slot << " " << c.level;
        EXPECT_EQ(g.slot, c.slot);
        EXPECT_EQ(g.lv, c.level);
        ASSERT_EQ(g.sub.size(), 2u);
        m.randi_range(0, 5);
        m.randf_range(0.8, 1.2);
        m.randi_range(0, 5);
        m.randf_range(0.8, 1.2);
        EXPECT_EQ(rng.randu32(), m.randu32()) << c.slot << " " << c.level;
    }
}

TEST(GearRecords, SubIndexKnowsEveryKeyAndNothingElse) {
    for (size_t i = 0; i < ALL_SUBS.size(); ++i) EXPECT_EQ(sub_index(ALL_SUBS[i]), int(i)) << ALL_SUBS[i];
    const char* strangers[] = {"",        "s",          "stu",        "stunn",     "Stun",      "crit_re",
                               "_res",    "res",        "stun_res_",  "crit_res_res", "comb", "combos",
                               "counte",  "counter_ress", "dodge ",   "leech_rez", "leeches",   "hp",
                               "atk",     "sub",        "cxxxxxx",    "lxxxx_res", "dxxxx",     "sxxx"};
    for (const char* key : strangers) EXPECT_EQ(sub_index(key), -1) << '"' << key << '"';
}

TEST_F(Forge, SubStatPairsNeverOverwriteEachOther) {
    Rng rng(5);
    std::set<std::string> subs_seen;
    for (int i = 0; i < 300; ++i) {
        GearItem both = d.make_gear(rng, 2, i % 8, 5);
        ASSERT_EQ(both.sub.size(), 2u);
        EXPECT_GE(sub_index(both.sub[0].first), 0);
        EXPECT_LT(sub_index(both.sub[0].first), 6);
        EXPECT_GE(sub_index(both.sub[1].first), 6);
        subs_seen.insert(both.sub[0].first);
        // Amounts are multiples of 0.0001 within the spread.
        double a = both.sub[0].second;
        EXPECT_NEAR(a * 10000.0, std::round(a * 10000.0), 1e-6);
        EXPECT_GE(a, 0.04 - 1e-9);
        EXPECT_LE(a, 0.06 + 1e-9);

        GearItem res_only = d.make_gear(rng, 3, 0, 5);
        ASSERT_EQ(res_only.sub.size(), 1u);
        EXPECT_GE(sub_index(res_only.sub[0].first), 6);
        EXPECT_TRUE(d.make_gear(rng, 0, 0, 5).sub.empty());
    }
    EXPECT_EQ(subs_seen.size(), 6u);
}

TEST_F(Forge, ItemLevelIsAtLeastOne) {
    Rng rng(11);
    std::set<int64_t> levels;
    for (int i = 0; i < 400; ++i) {
        GearItem g = d.gen_gear(rng, 1, 1, 50, false);
        EXPECT_GE(g.lv, 1);
        levels.insert(g.lv);
    }
    EXPECT_EQ(levels, (std::set<int64_t>{1, 2}));
}

TEST(GearOdds, DrawOnABoundaryGoesToTheEarlierPair) {
    const Json quarter = Json::array({Json::array({0, 0.75}), Json::array({1, 0.25})});
    const Json eight = Json::array({Json::array({3, 2}), Json::array({4, 6})});
    struct Case {
        const Json* odds;
        double u;
        int64_t want;
    };
    const Case cases[] = {{&quarter, 0.75, 0}, {&quarter, 0.76, 1}, {&quarter, 0.0, 0}, {&quarter, 0.9999, 1},
                          {&eight, 0.25, 3},   {&eight, 0.3, 4},    {&eight, 0.0, 3}};
    for (const Case& c : cases) EXPECT_EQ(pick_from_odds(*c.odds, c.u), c.want) << c.u;
    // Weights that add up to a little less than the draw: the last pair.
    const Json short_of = Json::array({Json::array({5, 0.3}), Json::array({6, 0.3})});
    EXPECT_EQ(pick_from_odds(short_of, 0.9999999), 6);
}

TEST_F(Forge, RollOddsFollowsTheWeights) {
    Rng rng(2024);
    int counts[2] = {0, 0};
    const Json& odds = d.forge_odds(1);  // (0, 0.75), (1, 0.25)
    for (int i = 0; i < 4000; ++i) counts[d.roll_odds(rng, odds)]++;
    EXPECT_NEAR(counts[0] / 4000.0, 0.75, 0.03);
}

TEST_F(Forge, SellPriceRoundsHalvesToEven) {
    EXPECT_EQ(d.sell_price(1), 12);  // 12.5
    EXPECT_EQ(d.sell_price(3), 18);  // 17.5
    EXPECT_EQ(d.sell_price(2), 15);
}

TEST_F(Forge, CombatPower) {
    StatBlock b;
    b.atk = 10;
    b.hp = 100;
    b.def = 5;
    b.agl = 4;
    b.set_sub("crit", 0.25);
    b.set_sub("dodge", 0.5);
    EXPECT_EQ(d.cp_of(b), 156);  // 30 + 100 + 10 + 8 + round(7.5)
    EXPECT_EQ(d.cp_of(StatBlock{}), 0);

    EXPECT_EQ(d.gear_cp(nullptr), 0);
    GearItem g;
    g.atk = 10;
    g.hp = 100;
    g.def = 5;
    g.agl = 4;
    EXPECT_EQ(d.gear_cp(&g), 148);
    g.sub = {{"crit", 0.25}, {"dodge_res", 0.5}};
    EXPECT_EQ(d.gear_cp(&g), 156);
}

namespace {
// An item's power as it was worked out before items carried their sub-stats' positions: its stat
// block filled by sub-stat name (unknown names count nothing), then rated.
int64_t power_by_names(const GameData& d, const GearItem& g) {
    StatBlock b;
    b.hp = g.hp;
    b.atk = g.atk;
    b.def = g.def;
    b.agl = g.agl;
    for (const auto& [key, value] : g.sub) {
        const int i = sub_index(key.name());
        if (i >= 0) b.sub[size_t(i)] += value;
    }
    return d.cp_of(b);
}
}  // namespace

TEST_F(Forge, ItemPowerSumsTheSubStatsInTheirOwnOrderWhateverTheItemHolds) {
    // A sub-stat weight this large turns the last bits of the sub-stat sum into whole points, so
    // adding the amounts in another order than the stat block does shows in the rating.
    docs.balance["cp"]["sub"] = 1.0e17;
    reload();
    const std::vector<std::string> names = {"stun",      "crit",     "combo",    "dodge",       "counter",
                                            "leech",     "stun_res", "crit_res", "combo_res",   "dodge_res",
                                            "counter_res", "leech_res", "armor",   "crit_resist", ""};
    Rng rng(2024);
    int strange = 0;
    for (int n = 0; n < 3000; ++n) {
        GearItem g;
        g.hp = rng.randi_range(0, 500);
        g.atk = rng.randi_range(0, 500);
        g.def = rng.randi_range(0, 500);
        g.agl = rng.randi_range(0, 500);
        const int64_t count = rng.randi_range(0, 5);  // forged items hold up to two, saves any number
        for (int64_t k = 0; k < count; ++k) {
            const std::string& name = names[size_t(rng.randi_range(0, int64_t(names.size()) - 1))];
            g.sub.emplace_back(name, rng.randf() * 0.3);  // repeats and unknown names included
            if (sub_index(name) < 0) ++strange;
        }
        EXPECT_EQ(d.gear_cp(&g), power_by_names(d, g)) << "item " << n;
    }
    EXPECT_GT(strange, 100);
    // Two amounts of one sub-stat, and three where the order of addition changes the sum.
    GearItem g;
    g.sub = {{"crit", 0.1}, {"crit", 0.2}};
    EXPECT_EQ(d.gear_cp(&g), power_by_names(d, g));
    g.sub = {{"leech", 0.3}, {"crit", 0.2}, {"stun", 0.1}};
    EXPECT_EQ(d.gear_cp(&g), power_by_names(d, g));
    EXPECT_NE(0.3 + 0.2 + 0.1, 0.1 + 0.2 + 0.3);  // the case above does tell the orders apart
}

TEST(GearRecords, SubKeyKnowsItsPositionFromItsName) {
    for (size_t i = 0; i < ALL_SUBS.size(); ++i) {
        const SubKey by_name(ALL_SUBS[i]);
        const SubKey by_position = SubKey::at(i);
        EXPECT_EQ(by_name.index(), int(i));
        EXPECT_EQ(by_position.index(), int(i));
        EXPECT_EQ(by_position.name(), ALL_SUBS[i]);
        EXPECT_EQ(by_name, by_position);
    }
    for (const char* stranger : {"", "armor", "crit_resist", "Stun"}) {
        const SubKey k(stranger);
        EXPECT_EQ(k.index(), -1) << stranger;
        EXPECT_EQ(k.name(), stranger);
    }
    EXPECT_EQ(SubKey::at(ALL_SUBS.size()).index(), -1);
    EXPECT_TRUE(SubKey::at(ALL_SUBS.size()).name().empty());
}

TEST(GearRecords, SubStatListKeepsOrderAsItGrowsAndCopies) {
    // Lists of every length around the two pairs held in place, with an unknown name among them.
    const std::vector<SubMap::value_type> pairs = {{"crit", 0.1},  {"armor", 0.2},   {"dodge_res", 0.3},
                                                   {"crit", 0.4},  {"leech", 0.5}};
    for (size_t n = 0; n <= pairs.size(); ++n) {
        SubMap list;
        for (size_t i = 0; i < n; ++i) list.emplace_back(pairs[i].first, pairs[i].second);
        ASSERT_EQ(list.size(), n);
        EXPECT_EQ(list.empty(), n == 0);
        size_t i = 0;
        for (const auto& [key, value] : list) {
            EXPECT_EQ(key, pairs[i].first) << n << " " << i;
            EXPECT_EQ(value, pairs[i].second) << n << " " << i;
            ++i;
        }
        EXPECT_EQ(i, n);
        SubMap copy = list;
        EXPECT_EQ(copy, list);
        SubMap moved = std::move(copy);
        EXPECT_EQ(moved, list);
        EXPECT_TRUE(copy.empty());  // NOLINT: a list moved from is empty
        for (const auto& p : copy) ADD_FAILURE() << "moved-from list holds " << p.first.name();
        if (n > 0) {
            SubMap changed = list;
            changed[n - 1].second += 1.0;
            EXPECT_FALSE(changed == list) << n;
            SubMap shorter;
            for (size_t k = 0; k + 1 < n; ++k) shorter.push_back(pairs[k]);
            EXPECT_FALSE(shorter == list) << n;
        }
        list.clear();
        EXPECT_TRUE(list.empty());
        EXPECT_EQ(list, SubMap{});
    }
    // Unknown names compare by their text, known ones by their position.
    EXPECT_EQ(SubKey("armor"), SubKey(std::string("armor")));
    EXPECT_FALSE(SubKey("armor") == SubKey("armour"));
    EXPECT_FALSE(SubKey("armor") == SubKey::at(0));
    EXPECT_EQ(SubKey("leech_res"), "leech_res");
}

TEST_F(Forge, HammersTakeTheLastThresholdReached) {
    EXPECT_EQ(d.hammers_at(4), 1);
    EXPECT_EQ(d.hammers_at(5), 2);
    EXPECT_EQ(d.hammers_at(12), 3);
    docs.forge["hammers"] = Json::array({Json::array({10, 3}), Json::array({5, 2})});
    reload();
    EXPECT_EQ(d.hammers_at(12), 2);
    EXPECT_EQ(d.hammers_at(4), 1);
    docs.forge["hammers"] = Json::array();
    reload();
    EXPECT_EQ(d.hammers_at(12), 1);
}

TEST_F(Forge, TierOddsSumPerTier) {
    auto odds = d.tier_odds(2);  // rarity 1 (tier 1) 0.25, rarities 2 and 3 (tier 2) 0.25 + 0.5
    EXPECT_EQ(odds.size(), 2u);
    EXPECT_DOUBLE_EQ(odds[1], 0.25);
    EXPECT_DOUBLE_EQ(odds[2], 0.75);
    EXPECT_EQ(odds.count(0), 0u);
}

TEST(GearRecords, JsonRoundTripKeepsKeysAndOrder) {
    GearItem g;
    g.rarity = 3;
    g.slot = 6;
    g.lv = 12;
    g.hp = 100;
    g.atk = 9;
    g.def = 4;
    g.agl = 2;
    g.sub = {{"leech", 0.05}, {"stun_res", 0.0312}};
    g.sell = 40;
    Json j = g.to_json();
    EXPECT_EQ(j.dump(),
              R"({"r":3,"s":6,"lv":12,"hp":100,"atk":9,"def":4,"agl":2,"sub":{"leech":0.05,"stun_res":0.0312},"sell":40})");
    EXPECT_EQ(GearItem::from_json(j), g);
    EXPECT_FALSE(GearItem::from_json(Json()).has_value());
    // Whole numbers stored as reals read back truncated.
    j["atk"] = 9.8;
    EXPECT_EQ(GearItem::from_json(j)->atk, 9);

    StatBlock b;
    b.hp = 5;
    b.set_sub("combo_res", 0.2);
    StatBlock back = StatBlock::from_json(b.to_json());
    EXPECT_EQ(back.hp, 5);
    EXPECT_DOUBLE_EQ(back.get_sub("combo_res"), 0.2);
    EXPECT_FALSE(b.to_json().contains("idx"));
    b.idx = 5003;
    EXPECT_EQ(StatBlock::from_json(b.to_json()).idx, 5003);
}

TEST(GearRecords, TierColoursAreOpaque) {
    Color c = Color::from_hex(TIER_COLORS[4]);  // #ff9b30
    EXPECT_FLOAT_EQ(c.r, 1.0f);
    EXPECT_NEAR(c.g, 155.0 / 255.0, 1e-6);
    EXPECT_NEAR(c.b, 48.0 / 255.0, 1e-6);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
}
