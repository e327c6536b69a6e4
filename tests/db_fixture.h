// A small, valid set of the seven data documents for tests: three worlds of 10, 12 and 8 stages,
// a handful of rarities, factory levels, player levels and ranks. Tests change what they need and
// load it through GameData::load_from.
#pragma once
#include "engine/core/json_read.h"
#include "scripts/db.h"

namespace zul::testdata {

// Builds the documents in memory, so that a test can change one key and see how GameData takes it
// without touching a file. small_docs puts the set together from world, enemy and rarity_row, and
// load_into hands it to the loader. The documents refer to each other by position or name: waves
// and the raid floor name enemy rows, factory odds name rarities, and rarities name a profile.
// Changing a count or an order here therefore means changing the references and the figures the
// tests expect.
struct Docs : DataDocs {
    bool load_into(GameData& d) const { return d.load_from(*this); }
};

// Four stats and twelve sub-stats at 0 make the 16 numbers that the loader demands of an enemy
// row.
inline Json enemy(int64_t hp, int64_t atk, int64_t def, int64_t agl) {
    Json row = Json::array({hp, atk, def, agl});
    for (int i = 0; i < 12; ++i) row.push_back(0.0);
    return row;
}

// The name has English only, so a test of the language fallback can use it as it is. Each stage
// gets one wave with a single enemy.
inline Json world(const char* en, int stages, int64_t biome, const char* theme) {
    Json w = Json::object();
    w["name"] = {{"en", en}};
    w["biome"] = biome;
    w["theme"] = theme;
    // Set explicitly so that a world with 0 stages holds an empty list and not null.
    w["stages"] = Json::array();
    for (int s = 0; s < stages; ++s) {
        // The stage number shows in the data: stage index 2 uses enemy row 0 and pays 12, stage
        // index 3 uses row 1 and pays 13.
        Json wave = {{"e", Json::array({Json::array({s % 2, 1})})}, {"r", 15}, {"sc", 10 + s}};
        w["stages"].push_back(Json::array({wave}));
    }
    return w;
}

// sub and res are filled in whatever the two flags say, so a flag can be changed without adding a
// key.
inline Json rarity_row(int64_t tier, const char* key, int64_t plus, bool has_sub, bool has_res) {
    return Json{{"tier", tier},       {"key", key},   {"plus", plus},       {"profile", "std"}, {"mult", 1.5},
                {"dev", 0.1},         {"has_sub", has_sub}, {"sub", 0.05}, {"has_res", has_res}, {"res", 0.04},
                {"sub_dev", 0.2}};
}

// Each call builds a new set, so edits in one test do not reach another.
inline Docs small_docs() {
    Docs d;
    Json w1 = world("Green Hills", 10, 1, "");
    // The other two worlds stay without a "vi" name, which is what the fallback to English is
    // tested with.
    w1["name"]["vi"] = "Đồi Xanh";
    d.campaign = {{"worlds", Json::array({w1, world("Red Desert", 12, 2, "crit"), world("Blue Ice", 8, 3, "stun")})}};

    Json e1 = enemy(50, 8, 2, 10);
    // The four stats come first, so sub-stat 1 sits at position 5 of the row.
    e1[4 + 1] = 0.1;  // crit
    d.enemies = {{"campaign", Json::array({enemy(40, 6, 1, 9), e1})}, {"raid", Json::array({enemy(500, 30, 10, 20)})}};

    Json profile = Json::array();
    for (int s = 0; s < 8; ++s) profile.push_back(Json::array({1.0 + s, 2.0, 0.5, 0.25}));
    Json level_base = Json::array();
    for (int lv = 1; lv <= 20; ++lv) level_base.push_back(Json::array({10.0 * lv, 2.0 * lv}));
    // Rarities 2 and 3 share tier 2 and differ in plus, so a rarity index is not a tier. The odds
    // of each level add up to 1: 0.75 + 0.25, and 0.25 + 0.25 + 0.5. The first level has no
    // upgrade price, but the loader insists on one for the second.
    d.forge = {
        {"rarities", Json::array({rarity_row(0, "rusty", 0, false, false), rarity_row(1, "iron", 0, true, false),
                                  rarity_row(2, "steel", 2, true, true), rarity_row(2, "steel", 3, false, true)})},
        {"levels", Json::array({Json{{"odds", Json::array({Json::array({0, 0.75}), Json::array({1, 0.25})})}},
                                Json{{"odds", Json::array({Json::array({1, 0.25}), Json::array({2, 0.25}),
                                                           Json::array({3, 0.5})})},
                                     {"cost", 100},
                                     {"steps", 3},
                                     {"sec", 60.0}}})},
        {"hammers", Json::array({Json::array({1, 1}), Json::array({5, 2}), Json::array({10, 3})})},
        {"ftue", Json::array()},
        {"level_base", level_base},
        {"profiles", {{"std", profile}}},
    };
    Json rows = Json::array();
    // Level 3 gives 300, 103, 13, 8, 23: the experience to the next level, then health, attack,
    // defence and agility.
    for (int lv = 1; lv <= 10; ++lv) rows.push_back(Json::array({100 * lv, 100 + lv, 10 + lv, 5 + lv, 20 + lv}));
    d.levels = {{"rows", rows}};

    Json quest = {{"t", "level"}, {"v", 5}, {"reward", {{"gems", 5}}}};
    Json rank0 = {{"name", {{"en", "Recruit"}, {"vi", "Tân binh"}}},
                  {"cap", 5},
                  {"quests", Json::array({quest})},
                  {"coin_every", 60.0},
                  {"coin_amt", 5},
                  {"bolt_every", 600.0},
                  {"bolt_amt", 1}};
    // Starts as a copy of rank 0; assigning the name replaces the whole map, so "vi" is gone and
    // this rank has English only.
    Json rank1 = rank0;
    rank1["name"] = {{"en", "Private"}};
    rank1["cap"] = 10;
    d.ranks = {{"ranks", Json::array({rank0, rank1})}};

    // e is 0 because the raid table above has a single row.
    Json floor = {{"e", 0}, {"n", 1}, {"r", 20}, {"first", {{"gems", 10}}}, {"repeat", {{"coins", 50}}}};
    d.raid = {{"floors", Json::array({floor})}, {"key_every_sec", 1800.0}, {"key_cap", 5}};

    // Reward maps may hold currencies only, and the loader refuses other keys in them. crit_mult
    // is the one key here that a test removes and still expects to load.
    d.balance = {
        {"start", {{"coins", 100}, {"gems", 10}, {"bolts", 20}}},
        {"crit_mult", 2},
        {"cp", {{"atk", 3}, {"hp", 1}, {"def", 2}, {"agl", 2}, {"sub", 10.0}}},
        {"sell_base", 10.0},
        {"sell_coef", 2.5},
        {"lvl_dev_min", -3},
        {"lvl_dev_max", 1},
        {"exp_per_forge", 5},
        {"unlock", {{"offline", 5}, {"forge_upgrade", "1-5"}, {"auto_forge", 3}, {"raid", 8}, {"shop", 3}}},
        {"offline_first", 600.0},
        {"offline_max", 28800.0},
        {"offline_popup_min", 300.0},
        {"turbo_sec", 300.0},
        {"ad_skip_sec", 900.0},
        {"max_rounds", 15},
        {"daily_crate", {{"coins", 100}}},
        {"gem_shop", Json::array({Json{{"id", "bolts0"}, {"price", 10}, {"daily", 3}, {"reward", {{"bolts", 5}}}}})},
    };
    return d;
}

}  // namespace zul::testdata
