// The ranges of the data files' values: every number the loader takes, set to an absurd value in
// a copy of the committed files, is refused with one line that names the file, the place and the
// value; values at the ends of the ranges load; a data file beyond the size bound is refused
// before it is read whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/json_read.h"
#include "engine/core/res.h"
#include "scripts/db.h"
#include "tests/db_fixture.h"

using namespace zul;

namespace {

const char* const NAMES[7] = {"campaign", "enemies", "forge", "levels", "ranks", "raid", "balance"};

struct Committed {
    Json docs[7];
};

const Committed& committed() {
    static const Committed c = [] {
        Committed out;
        for (size_t i = 0; i < 7; ++i) {
            std::string error;
            EXPECT_TRUE(json_read_file(std::string(ZUL_SOURCE_DIR "/data/") + NAMES[i] + ".json", out.docs[i], &error))
                << error;
        }
        return out;
    }();
    return c;
}

bool load_docs(GameData& d, const Json (&docs)[7]) {
    return d.load_from({.campaign = docs[0], .enemies = docs[1], .forge = docs[2], .levels = docs[3], .ranks = docs[4],
                        .raid = docs[5], .balance = docs[6]});
}

// One number of a document: the file, its JSON pointer, and its place with list entries written
// as "[]" and the keys of reward and profile maps as "*" (the first place of each such pattern is
// tried).
struct Leaf {
    size_t file;
    Json::json_pointer at;
    std::string pattern;
};

// Maps whose keys are names (a currency, a profile), each holding the same kind of value.
bool keys_are_names(const std::string& key) {
    return key == "reward" || key == "first" || key == "repeat" || key == "daily_crate" || key == "profiles";
}

void collect(const Json& v, size_t file, const Json::json_pointer& at, const std::string& pattern, bool named,
             std::map<std::string, Leaf>& out) {
    if (v.is_number()) {
        out.emplace(std::to_string(file) + pattern, Leaf{file, at, pattern});
    } else if (v.is_object()) {
        for (auto it = v.begin(); it != v.end(); ++it)
            collect(it.value(), file, at / it.key(), pattern + "." + (named ? "*" : it.key()), keys_are_names(it.key()),
                    out);
    } else if (v.is_array()) {
        // Enemy rows, level rows and pairs have a meaning per column: each column is its own pattern.
        const bool by_column = !v.empty() && v[0].is_number();
        for (size_t i = 0; i < v.size(); ++i)
            collect(v[i], file, at / i, pattern + (by_column ? "[" + std::to_string(i) + "]" : "[]"), false, out);
    }
}

std::map<std::string, Leaf> leaves_of(const Json (&docs)[7]) {
    std::map<std::string, Leaf> out;
    for (size_t f = 0; f < 7; ++f) collect(docs[f], f, Json::json_pointer(), "", false, out);
    return out;
}

// Sets each leaf to each absurd value in a copy of docs: loading must refuse in one line naming
// the leaf's file.
void expect_refused(const Json (&base)[7], const std::vector<Leaf>& leaves) {
    // A hostile file's values: a price of -9.2e18, coins of 1e308.
    for (const Leaf& leaf : leaves) {
        for (double value : {-9.2e18, 1e308}) {
            Json docs[7];
            for (size_t i = 0; i < 7; ++i) docs[i] = base[i];
            docs[leaf.file][leaf.at] = value;
            GameData d;
            const std::string what = std::string(NAMES[leaf.file]) + leaf.pattern + " = " + std::to_string(value);
            EXPECT_FALSE(load_docs(d, docs)) << what << " loads";
            const std::string& e = d.error();
            EXPECT_EQ(e.rfind(std::string("data file data/") + NAMES[leaf.file] + ".json: ", 0), 0u) << what << ": " << e;
            EXPECT_EQ(e.find('\n'), std::string::npos) << what;
            EXPECT_LT(e.size(), 300u) << what;
        }
    }
}

}  // namespace

TEST(DbRanges, EveryNumberOfTheDataRefusesAbsurdValues) {
    const Committed& base = committed();
    {
        GameData d;
        ASSERT_TRUE(load_docs(d, base.docs)) << "the committed data loads unchanged: " << d.error();
    }
    // Every kind of number of the committed files is tried, on the small test set where it has
    // the same kind (loading it is quick) and on the committed files where it has not.
    testdata::Docs small = testdata::small_docs();
    small.forge["ftue"] = Json::array({Json{{"n", 0}, {"rarity", 0}, {"slot", 1}, {"level", 1},
                                            {"hp", 5}, {"atk", 2}, {"def", 1}, {"agl", 1}}});
    small.ranks["ranks"][1]["quests"] = Json::array({Json{{"t", "forge"}, {"v", 2}, {"reward", {{"coins", 5}}}}});
    const Json small_docs[7] = {small.campaign, small.enemies, small.forge, small.levels, small.ranks, small.raid,
                                small.balance};
    {
        GameData d;
        ASSERT_TRUE(load_docs(d, small_docs)) << d.error();
    }
    const std::map<std::string, Leaf> committed_leaves = leaves_of(base.docs);
    const std::map<std::string, Leaf> small_leaves = leaves_of(small_docs);
    ASSERT_GT(committed_leaves.size(), 60u) << "every kind of number of the seven files";
    std::vector<Leaf> on_small, on_committed;
    for (const auto& [pattern, leaf] : committed_leaves) {
        auto it = small_leaves.find(pattern);
        if (it != small_leaves.end())
            on_small.push_back(it->second);
        else
            on_committed.push_back(leaf);
    }
    EXPECT_LT(on_committed.size(), 10u) << "the small set holds nearly every kind";
    expect_refused(small_docs, on_small);
    expect_refused(base.docs, on_committed);
}

TEST(DbRanges, ARefusalNamesThePlaceAndTheValue) {
    using Edit = std::function<void(testdata::Docs&)>;
    struct Case {
        const char* what;
        Edit edit;
        const char* want;
    };
    const Case cases[] = {
        {"gem price", [](auto& x) { x.balance["gem_shop"][0]["price"] = -9.2e18; },
         "data file data/balance.json: key 'price' in gem_shop[0] is not 0 to 1000000000 (it is -9.2e+18)"},
        {"raid coins", [](auto& x) { x.raid["floors"][0]["repeat"]["coins"] = 1e308; },
         "data file data/raid.json: reward 'coins' in floors[0].repeat is not 0 to 1000000000 (it is 1e+308)"},
        {"sell base", [](auto& x) { x.balance["sell_base"] = -1; },
         "data file data/balance.json: key 'sell_base' is not 0 to 1000000 (it is -1)"},
        {"level's experience", [](auto& x) { x.levels["rows"][2][0] = -1e19; },
         "data file data/levels.json: rows[2][0] is not 0 to 1000000000000 (it is -1e+19)"},
        {"rarity spread", [](auto& x) { x.forge["rarities"][1]["dev"] = 1e300; },
         "data file data/forge.json: key 'dev' in rarities[1] is not 0 to 1 (it is 1e+300)"},
        {"power weight", [](auto& x) { x.balance["cp"]["atk"] = 1e30; },
         "data file data/balance.json: key 'atk' in cp is not 0 to 1000 (it is 1e+30)"},
        {"enemy chance", [](auto& x) { x.enemies["raid"][0][5] = 2.5; },
         "data file data/enemies.json: raid[0][5] is not 0 to 1 (it is 2.5)"},
        {"negative crowd", [](auto& x) { x.campaign["worlds"][0]["stages"][1][0]["e"][0][1] = -3; },
         "data file data/campaign.json: worlds[0].stages[1][0].e[0][1] is not 0 to 32 (it is -3)"},
        {"odds rarity", [](auto& x) { x.forge["levels"][1]["odds"][2][0] = 9; },
         "data file data/forge.json: levels[1].odds[2][0] is not 0 to 3 (it is 9)"},
        {"no odds", [](auto& x) { x.forge["levels"][0]["odds"] = Json::array({Json::array({0, 0.0})}); },
         "data file data/forge.json: the odds of levels[0] add up to 0"},
        {"hammers", [](auto& x) { x.forge["hammers"][1][1] = 1e9; },
         "data file data/forge.json: hammers[1][1] is not 1 to 1000 (it is 1000000000)"},
        {"key timer", [](auto& x) { x.raid["key_every_sec"] = 0; },
         "data file data/raid.json: key 'key_every_sec' is not 1 to 2592000 (it is 0)"},
        {"biome", [](auto& x) { x.campaign["worlds"][2]["biome"] = 40; },
         "data file data/campaign.json: key 'biome' in worlds[2] is not 1 to 7 (it is 40)"},
        {"quest goal", [](auto& x) { x.ranks["ranks"][0]["quests"][0]["v"] = 1e308; },
         "data file data/ranks.json: key 'v' in ranks[0].quests[0] is not 0 to 1000000 (it is 1e+308)"},
        {"scripted forge", [](auto& x) { x.forge["ftue"] = Json::array({Json{{"n", 0}, {"rarity", 0}, {"slot", 8}, {"level", 1},
                                                                              {"hp", 1}, {"atk", 1}, {"def", 1}, {"agl", 1}}}); },
         "data file data/forge.json: key 'slot' in ftue[0] is not 0 to 7 (it is 8)"},
    };
    for (const Case& c : cases) {
        testdata::Docs docs = testdata::small_docs();
        c.edit(docs);
        GameData d;
        EXPECT_FALSE(docs.load_into(d)) << c.what;
        EXPECT_EQ(d.error(), c.want) << c.what;
    }
}

TEST(DbRanges, ValuesAtTheEndsOfTheRangesLoad) {
    // Room for retuning: ten times the committed prices, timers and rewards, and the ends of
    // each range, still load.
    const Committed& base = committed();
    Json docs[7];
    for (size_t i = 0; i < 7; ++i) docs[i] = base.docs[i];
    Json& bal = docs[6];
    for (Json& item : bal["gem_shop"]) item["price"] = json_int(item["price"]) * 10;
    bal["gem_shop"][0]["daily"] = -1;
    bal["sell_base"] = 0;
    bal["lvl_dev_min"] = -1000;
    bal["lvl_dev_max"] = 1000;
    bal["offline_max"] = 30.0 * 86400;
    for (Json& level : docs[2]["levels"]) {
        if (!level.contains("cost")) continue;
        level["cost"] = json_int(level["cost"]) * 10;
        level["sec"] = json_real(level["sec"]) * 10;
    }
    docs[2]["rarities"][0]["dev"] = 1.0;
    docs[5]["floors"][0]["repeat"]["coins"] = 1000000000;
    docs[3]["rows"][0][0] = 1e12;
    docs[1]["campaign"][0][4] = 1.0;
    GameData d;
    EXPECT_TRUE(load_docs(d, docs)) << d.error();
}

TEST(DbRanges, AnOversizedDataFileIsRefusedBeforeItIsReadWhole) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(::testing::TempDir()) / "zul_db_ranges_big";
    fs::remove_all(root);
    fs::create_directories(root / "data");
    for (const char* name : NAMES) fs::copy_file(fs::path(ZUL_SOURCE_DIR) / "data" / (std::string(name) + ".json"),
                                                 root / "data" / (std::string(name) + ".json"));
    {
        // A valid document padded with blanks past the bound.
        std::ofstream out(root / "data" / "campaign.json", std::ios::binary | std::ios::app);
        const std::string blanks(1 << 20, ' ');
        for (size_t i = 0; i <= JSON_MAX_FILE_BYTES / blanks.size(); ++i) out << blanks;
    }
    const std::string saved_root = res_root();
    set_res_root(root.string());
    GameData d;
    EXPECT_FALSE(d.load());
    set_res_root(saved_root);
    EXPECT_EQ(d.error().rfind("data file data/campaign.json: cannot be read (larger than 16777216 bytes)", 0), 0u)
        << d.error();
    fs::remove_all(root);
}
