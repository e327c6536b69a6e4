// The player record and its binding in the save data, currencies, total stats and combat power,
// experience and levels, and the order of the change notifications.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "scripts/currency.h"
#include "tests/game_fixture.h"
#include "tests/record_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

// The exact order in which the record's keys are written to the save. It is compared element by
// element with the stored JSON and with player_field_names(), so adding, removing or moving a
// record field means changing this list too. The stored key can differ from the member's name:
// "auto" holds auto_forge.
const std::vector<std::string> FIELD_ORDER = {
    "coins",    "gems",      "bolts",  "turbo",   "level",     "exp",      "rank",         "claimed",   "forge_lv",
    "forge_paid", "forge_end", "forges", "first_after_up", "equip", "stage", "best",      "raid_best", "keys",
    "key_t",    "passive_t", "crate_day", "shop_day", "shop_n", "auto",     "speed",        "stats"};

// Keeps the iteration order of the JSON object instead of sorting, because the tests check the
// order of the written keys as well as their presence. An empty object gives an empty list.
std::vector<std::string> keys_of(const Json& m) {
    std::vector<std::string> out;
    for (auto it = m.begin(); it != m.end(); ++it) out.push_back(it.key());
    return out;
}

// A save file in a fresh folder of its own.
std::string fresh_save_dir(const std::string& name) {
    // The folder depends only on the name, so files from an earlier run are removed first. A
    // second call with the same name also wipes what the first save wrote, which is why a test
    // that reopens a save passes on the folder it already has.
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / ("zul_game_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Gives each test a real SaveData behind the global Save pointer. The order is use_save(), then
// any edits of save->data, then start(), which builds the game from that data; edits made after
// start() no longer reach the loaded record.
class GameSaveTest : public GameTest {
protected:
    std::unique_ptr<SaveData> save;

    // Replaces the previous save and frees it. A game still bound to that one must be destroyed
    // first, which is why the loops below call game.reset() at the end of each round. Save does
    // not own the object; the fixture does.
    void use_save(const std::string& name) {
        save = std::make_unique<SaveData>(fresh_save_dir(name));
        Save = save.get();
    }
    // The base teardown comes first, while the save still exists. A game stores its record into
    // its save and removes its write hook when it is destroyed, so the save has to outlive it.
    void TearDown() override {
        GameTest::TearDown();
        save.reset();
    }
};

}  // namespace

// Building a game on an empty save fills in each default and puts the complete record into
// save->data at once. That alone neither marks the save as changed nor sends a notification.
TEST_F(GameSaveTest, EmptySaveGetsEveryDefaultInFieldOrderWithoutMarking) {
    use_save("defaults");
    ASSERT_NO_FATAL_FAILURE(start());
    const PlayerState& g = game->g;
    EXPECT_EQ(g.coins, 500);
    EXPECT_EQ(g.gems, 50);
    EXPECT_EQ(g.bolts, 20);
    EXPECT_EQ(g.turbo, 0);
    EXPECT_EQ(g.level, 1);
    EXPECT_EQ(g.exp, 0);
    EXPECT_EQ(g.rank, 0);
    EXPECT_TRUE(g.claimed.empty());
    EXPECT_EQ(g.forge_lv, 1);
    EXPECT_EQ(g.forge_paid, 0);
    EXPECT_EQ(g.forge_end, 0.0);
    EXPECT_EQ(g.forges, 0);
    EXPECT_FALSE(g.first_after_up);
    for (const auto& slot : g.equip) EXPECT_FALSE(slot.has_value());
    EXPECT_EQ(g.stage, 0);
    EXPECT_EQ(g.best, -1);
    EXPECT_EQ(g.raid_best, 0);
    EXPECT_EQ(g.keys, 3);  // the fixed start, not the cap of 5
    // Key regeneration counts from the moment the record is created, so the default is the current
    // clock and not 0. With 0, the whole clock value would count as elapsed time.
    EXPECT_EQ(g.key_t, clock);
    // Zero means that passive income is still locked; gaining the unlock level replaces it with a
    // time.
    EXPECT_EQ(g.passive_t, 0.0);
    EXPECT_EQ(g.crate_day, "");
    EXPECT_EQ(g.shop_day, "");
    EXPECT_EQ(g.shop_n, Json::object());
    EXPECT_FALSE(g.auto_forge);
    EXPECT_EQ(g.speed, 1);
    EXPECT_EQ(g.stats, (Json{{"wins", 0}, {"losses", 0}, {"sold", 0}, {"kills", 0}}));

    EXPECT_EQ(keys_of(save->data["g"]), FIELD_ORDER);
    // Empty slots are written as well, so the stored list has eight entries even when nothing is
    // worn.
    EXPECT_EQ(save->data["g"]["equip"].size(), 8u);
    EXPECT_FALSE(save->is_dirty());
    EXPECT_TRUE(log.events.empty());
}

TEST_F(GameSaveTest, PartialSaveKeepsStoredValuesAndUnknownKeys) {
    use_save("partial");
    save->data["other_module"] = "left alone";
    // The unknown key is put first on purpose, so that finding it behind the known fields later
    // shows that the record was rebuilt in field order. The real 4.9 tests reading into a whole
    // number, and the integer 100 tests reading into a time.
    save->data["g"] = Json{{"zz_mod", {{"a", 1}}}, {"gems", 7},   {"level", 4.9},
                           {"stats", {{"wins", 3}}}, {"forge_end", 12.5}, {"key_t", 100}};
    ASSERT_NO_FATAL_FAILURE(start());
    const PlayerState& g = game->g;
    EXPECT_EQ(g.gems, 7);
    EXPECT_EQ(g.level, 4);  // a whole number stored as a real is truncated
    EXPECT_EQ(g.forge_end, 12.5);
    EXPECT_EQ(g.key_t, 100.0);
    EXPECT_EQ(g.coins, 500);  // missing: default
    // An existing counter map is not completed.
    EXPECT_EQ(g.stats, (Json{{"wins", 3}}));

    const Json& stored = save->data["g"];
    std::vector<std::string> expected = FIELD_ORDER;
    expected.push_back("zz_mod");  // unknown keys follow the known fields, unchanged
    EXPECT_EQ(keys_of(stored), expected);
    EXPECT_EQ(stored["zz_mod"], (Json{{"a", 1}}));
    EXPECT_EQ(save->data["other_module"], "left alone");
    EXPECT_FALSE(save->is_dirty());
}

// One wrongly typed field. The key serves three purposes: it selects the stored field, names the
// save folder and names the generated test. It must therefore be unique among the cases and
// consist of letters, digits and underscores.
struct WrongTypeCase {
    const char* key;
    Json stored;
    const char* what;
};

class GameWrongTypeTest : public GameSaveTest, public ::testing::WithParamInterface<WrongTypeCase> {};

// A stored field of the wrong type counts as missing: the default is used and written back.
TEST_P(GameWrongTypeTest, WrongTypeReadsAsDefault) {
    const WrongTypeCase& c = GetParam();
    use_save(std::string("wrong_") + c.key);
    save->data["g"] = Json{{c.key, c.stored}};
    ASSERT_NO_FATAL_FAILURE(start());
    Json defaults_doc = Json::object();
    {
        // The same game on an empty record gives the defaults to compare with.
        SaveData empty(fresh_save_dir(std::string("wrong_ref_") + c.key));
        // Save is pointed at the empty save only while the reference game is built, then set back
        // before the block ends. The reference is declared after its save, so it is destroyed
        // first. The defaults are copied out because both objects are gone after the block.
        Save = &empty;
        Progression reference([this] { return clock; }, [this] { return today; });
        defaults_doc = empty.data["g"];
        Save = save.get();
    }
    EXPECT_EQ(save->data["g"][c.key], defaults_doc[c.key]) << c.what;
}

// The last argument names each test after its key, so a failure reads as the field's name and not
// as an index.
INSTANTIATE_TEST_SUITE_P(
    Fields, GameWrongTypeTest,
    ::testing::Values(WrongTypeCase{"coins", "lots", "text for an integer"},
                      WrongTypeCase{"level", true, "boolean for an integer"},
                      WrongTypeCase{"forge_end", "soon", "text for a time"},
                      WrongTypeCase{"first_after_up", 1, "number for a boolean"},
                      WrongTypeCase{"claimed", Json{{"a", 1}}, "map for a list"},
                      WrongTypeCase{"equip", "none", "text for the slot list"},
                      WrongTypeCase{"crate_day", 20250110, "number for a date"},
                      WrongTypeCase{"shop_n", Json::array({1, 2}), "list for a map"},
                      WrongTypeCase{"stats", 5, "number for the counters"},
                      WrongTypeCase{"auto", "yes", "text for a boolean"}),
    [](const ::testing::TestParamInfo<WrongTypeCase>& info) { return std::string(info.param.key); });

// Every field of the record, stored with a value of another type, reads as the default that an
// empty save gives it: each field has its type check and its default.
TEST_F(GameSaveTest, EveryFieldStoredWithTheWrongTypeReadsAsItsDefault) {
    // Ties the list above to the program's own field names. Without this check, a new field could
    // be added to the record while the expected order here stayed behind.
    ASSERT_EQ(player_field_names(), FIELD_ORDER);
    use_save("defaults_ref");
    ASSERT_NO_FATAL_FAILURE(start());
    // A copy, not a reference: the next use_save() frees the save this came from.
    const Json defaults = save->data["g"];
    game.reset();
    for (const std::string& name : player_field_names()) {
        SCOPED_TRACE(name);
        use_save("wrong_" + name);
        // These two fields hold text, so a string would be a valid value for them. They get the
        // number 7 instead, and the other fields get a string.
        const bool text_field = name == "crate_day" || name == "shop_day";
        save->data["g"] = Json{{name, text_field ? Json(7) : Json("not this kind")}};
        ASSERT_NO_FATAL_FAILURE(start());
        EXPECT_EQ(save->data["g"][name], defaults[name]);
        // The save held a single key, yet the full record is written back: the other fields are
        // filled in as missing.
        EXPECT_EQ(keys_of(save->data["g"]), FIELD_ORDER);
        game.reset();
    }
}

// One write that sends no notification, with the stored field it should change. marks_save tells
// whether the write also marks the save as changed, which is a separate effect from notifying.
struct QuietWriteCase {
    const char* what;
    std::function<void(Progression&)> write;
    const char* key;  // the stored field that changes
    Json stored;      // its stored value afterwards
    bool marks_save;
};

// The writes that tell nobody change the record without `changed`; only the speed marks the save.
TEST_F(GameSaveTest, QuietWritesChangeTheRecordWithoutNotifying) {
    const std::vector<QuietWriteCase> cases = {
        {"kills", [](Progression& g) { g.add_kills(4); }, "stats",
         Json{{"wins", 0}, {"losses", 0}, {"sold", 0}, {"kills", 7}}, false},
        {"raid floors", [](Progression& g) { g.set_raid_best(6); }, "raid_best", 6, false},
        {"speed", [](Progression& g) { g.set_speed(3); }, "speed", 3, true},
        {"auto on", [](Progression& g) { g.set_auto(true); }, "auto", true, false},
    };
    for (const QuietWriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        use_save(std::string("quiet_") + c.what);
        // Kills start at 3, so the expected 7 after add_kills(4) shows that the write adds to the
        // stored count and does not replace it.
        save->data["g"] = Json{{"stats", {{"wins", 0}, {"losses", 0}, {"sold", 0}, {"kills", 3}}}};
        ASSERT_NO_FATAL_FAILURE(start());
        log.clear();
        c.write(*game);
        EXPECT_TRUE(log.events.empty());
        EXPECT_EQ(save->is_dirty(), c.marks_save);
        // The write changes only the record in memory. store() copies it into save->data, so the
        // comparison below would still see the old value without this call.
        game->store();
        EXPECT_EQ(save->data["g"][c.key], c.stored);
        game.reset();
    }
}

// Kills go into a counter map even when the stored counters were not a map.
TEST_F(GameTest, KillsStartACounterMapWhereNoneIs) {
    ASSERT_NO_FATAL_FAILURE(start());
    test_record(*game).stats = Json::array({1});
    // The list is discarded and counting starts from 0 in a new map. The other counters are not
    // added, so "kills" is the only key.
    game->add_kills(2);
    EXPECT_EQ(game->g.stats, (Json{{"kills", 2}}));
}

// A staged record replaces the whole record at once and is what the next write stores.
TEST_F(GameSaveTest, ReplacedRecordIsStoredWhole) {
    use_save("replace");
    save->data["g"] = Json{{"zz_mod", 1}};
    ASSERT_NO_FATAL_FAILURE(start());
    // Starting from a copy of the current record carries the unknown keys along. A record built
    // from scratch would drop "zz_mod" at the next store.
    PlayerState staged = game->g;
    staged.level = 6;
    staged.coins = 48250;
    staged.equip[2] = item(2, 5, 70, {});
    log.clear();
    game->replace_record(staged);
    EXPECT_TRUE(log.events.empty());
    // Replacing the record neither marks the save nor notifies, so a caller that wants either must
    // do it separately; touch() does both.
    EXPECT_FALSE(save->is_dirty());
    EXPECT_EQ(game->level(), 6);
    EXPECT_EQ(game->coins(), 48250);
    game->store();
    EXPECT_EQ(save->data["g"]["equip"][2], staged.equip[2]->to_json());
    EXPECT_EQ(save->data["g"]["zz_mod"], 1);
}

// The two lists treat bad entries differently. In claimed, "x" is dropped and the rest move up, so
// 0, "x", 2.7 reads as 0, 2. In equip the position is the slot, so "junk" leaves slot 1 empty and
// the fifth entry stays in slot 4.
TEST_F(GameSaveTest, ListsAreReadEntryByEntry) {
    use_save("lists");
    GearItem sight = item(4, 7, 30, {{"crit", 0.1}});
    save->data["g"] = Json{{"claimed", Json::array({0, "x", 2.7})},
                           {"equip", Json::array({nullptr, "junk", nullptr, nullptr, sight.to_json()})}};
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(game->g.claimed, (std::vector<int64_t>{0, 2}));
    EXPECT_FALSE(game->gear(1).has_value());
    ASSERT_TRUE(game->gear(4).has_value());
    EXPECT_EQ(*game->gear(4), sight);
    EXPECT_FALSE(game->gear(7).has_value());  // a short list leaves the other slots empty
    EXPECT_FALSE(game->gear(8).has_value());
    // Valid slots are 0 to 7. Asking for one outside that range, on either side, gives an empty
    // result.
    EXPECT_FALSE(game->gear(-1).has_value());
}

TEST_F(GameSaveTest, RecordSurvivesWriteAndLoadUnchanged) {
    const std::string dir = fresh_save_dir("round_trip");
    save = std::make_unique<SaveData>(dir);
    Save = save.get();
    // The coins are stored as the real 1.0, read as 1 and raised by 5 below, which gives the
    // integer 6 in the written record.
    save->data["g"] = Json{{"zz_future", Json::array({1, "two"})}, {"coins", 1.0}};
    ASSERT_NO_FATAL_FAILURE(start());
    test_record(*game).claimed = {1, 0};
    test_record(*game).equip[3] = item(3, 9, 44, {{"dodge", 0.0125}, {"stun_res", 0.02}});
    test_record(*game).shop_n = Json{{"bolts0", 2}};
    test_record(*game).shop_day = "2025-01-10";
    test_record(*game).passive_t = clock - 33.25;
    test_record(*game).auto_forge = true;
    game->add("coins", 5);  // a change marks the save; the record is stored right before the write
    ASSERT_TRUE(save->is_dirty());
    ASSERT_TRUE(save->flush()) << save->last_error();
    // The flush stored the record through the before_write hook, so this copy also holds the
    // values that were set directly on the record above.
    const Json written = save->data["g"];
    EXPECT_EQ(written["coins"], 6);
    EXPECT_EQ(written["auto"], true);
    EXPECT_EQ(written["zz_future"], Json::array({1, "two"}));
    const PlayerState before = game->g;

    game.reset();
    SaveData reopened(dir);
    reopened.load();
    Save = &reopened;
    Progression again([this] { return clock; }, [this] { return today; });
    // Building the second game has already written its record back into reopened.data, so equality
    // here covers loading, reading and rewriting together.
    EXPECT_EQ(reopened.data["g"], written);
    EXPECT_EQ(keys_of(reopened.data["g"]).back(), "zz_future");
    EXPECT_EQ(again.g.coins, before.coins);
    EXPECT_EQ(again.g.claimed, before.claimed);
    EXPECT_EQ(again.g.equip, before.equip);
    EXPECT_EQ(again.g.passive_t, before.passive_t);
    EXPECT_EQ(again.g.shop_n, before.shop_n);
    EXPECT_EQ(again.g.extra, before.extra);
    EXPECT_FALSE(reopened.is_dirty());
    // reopened is local to this test, so Save must not keep pointing at it when the teardown runs.
    Save = save.get();
}

TEST_F(GameSaveTest, StoredGearReadsAndIsWrittenBackAsItWasStored) {
    // Gear as saves hold it: sub-stats by name in their drawn order, a resistance before a
    // sub-stat, more than two amounts, a name this game does not know, an item without any. It
    // counts its known sub-stats and writes every item back unchanged.
    use_save("stored_gear");
    const std::string equip_text =
        R"([{"r":5,"s":0,"lv":40,"hp":120,"atk":610,"def":30,"agl":12,"sub":{"crit":0.0412,"stun_res":0.0303},"sell":55},)"
        R"(null,)"
        R"({"r":6,"s":2,"lv":41,"hp":300,"atk":0,"def":90,"agl":8,"sub":{"dodge_res":0.05,"leech":0.0211},"sell":56},)"
        R"({"r":9,"s":3,"lv":70,"hp":1,"atk":2,"def":3,"agl":4,"sub":{"armor":0.5,"combo":0.1,"combo_res":0.75,"counter":0.25},"sell":90},)"
        R"({"r":0,"s":4,"lv":1,"hp":9,"atk":9,"def":9,"agl":9,"sub":{},"sell":3},null,null,null])";
    Json stored;
    ASSERT_TRUE(json_parse(equip_text, stored));
    ASSERT_TRUE(stored.is_array());
    save->data["g"] = Json{{"equip", stored}, {"level", 1}};
    ASSERT_NO_FATAL_FAILURE(start());

    ASSERT_TRUE(game->gear(3).has_value());
    const GearItem& odd = *game->gear(3);
    ASSERT_EQ(odd.sub.size(), 4u);
    EXPECT_EQ(odd.sub[0].first.name(), "armor");
    // A sub-stat name the game does not know keeps its text and gets index -1, so it can be
    // written back although it belongs to no known stat.
    EXPECT_EQ(odd.sub[0].first.index(), -1);
    EXPECT_EQ(odd.sub[2].first.index(), sub_index("combo_res"));
    const StatBlock total = game->stats();
    EXPECT_DOUBLE_EQ(total.get_sub("crit"), 0.0412);
    EXPECT_DOUBLE_EQ(total.get_sub("combo_res"), 0.75);
    EXPECT_DOUBLE_EQ(total.get_sub("counter"), 0.25);
    EXPECT_DOUBLE_EQ(total.get_sub("dodge_res"), 0.05);
    // Adds up the whole stat array to show that the unknown "armor" amount of 0.5 landed nowhere:
    // the known amounts give 1.2426, and counting armor would give 1.7426.
    double subs = 0.0;
    for (double v : total.sub) subs += v;
    EXPECT_DOUBLE_EQ(subs, 0.0412 + 0.0303 + 0.05 + 0.0211 + 0.1 + 0.75 + 0.25);

    game->store();
    // Comparing the dumped text also checks key order and the way numbers are written. The next
    // check compares with the original literal, so a change made by parsing would show up too.
    EXPECT_EQ(save->data["g"]["equip"].dump(), stored.dump());
    EXPECT_EQ(save->data["g"]["equip"].dump(), equip_text);
}

// The listener samples the dirty flag at the moment of the signal. Checking it only after touch()
// returned would pass with either order and prove nothing.
TEST_F(GameSaveTest, TouchMarksTheSaveBeforeChanged) {
    use_save("touch");
    ASSERT_NO_FATAL_FAILURE(start());
    bool dirty_when_notified = false;
    game->changed.connect([&] { dirty_when_notified = save->is_dirty(); });
    game->touch();
    EXPECT_TRUE(dirty_when_notified);
}

TEST_F(GameSaveTest, DestroyedGameLeavesNoWriteHookButItsLastChangeIsWritten) {
    use_save("hook");
    ASSERT_NO_FATAL_FAILURE(start());
    game->add("coins", 7);  // marked, not yet written: the quit's final flush comes after the game ends
    test_record(*game).level = 4;      // changed without a mark, as a frame may leave it
    game.reset();
    // A hook left behind would make the flush below call into a destroyed game. The last changes
    // are not lost, because the game stores its record into save->data as it is destroyed.
    EXPECT_FALSE(static_cast<bool>(save->before_write));
    ASSERT_TRUE(save->flush()) << save->last_error();
    SaveData reopened(std::filesystem::path(save->path()).parent_path().string());
    reopened.load();
    EXPECT_EQ(reopened.data["g"]["coins"], 507);
    EXPECT_EQ(reopened.data["g"]["level"], 4);
}

struct SpendCase {
    int64_t balance;
    int64_t ask;
    bool ok;
    int64_t after;
};

// A refused spend leaves the balance alone and sends nothing, while each accepted one notifies
// once. Spending exactly the balance is allowed, and so is spending 0 from an empty balance.
TEST_F(GameTest, SpendTakesOnlyWhatTheBalanceCovers) {
    const SpendCase cases[] = {{100, 40, true, 60}, {100, 100, true, 0}, {100, 101, false, 100},
                               {0, 1, false, 0},    {0, 0, true, 0}};
    for (const SpendCase& c : cases) {
        test_record(*game).gems = c.balance;
        log.clear();
        EXPECT_EQ(game->spend("gems", c.ask), c.ok) << c.balance << " - " << c.ask;
        EXPECT_EQ(game->gems(), c.after);
        EXPECT_EQ(log.events.size(), c.ok ? 1u : 0u);
    }
}

// Starts from the defaults, so coins go from 500 to 503 and keys from 3 to 10, past the
// regeneration cap of 5. Each add sends one notification, five in total.
TEST_F(GameTest, EveryCurrencyKeyAddsToItsField) {
    game->add("coins", 3);
    game->add("gems", 4);
    game->add("bolts", 5);
    game->add("turbo", 6);
    game->add("keys", 7);
    EXPECT_EQ(game->coins(), 503);
    EXPECT_EQ(game->gems(), 54);
    EXPECT_EQ(game->bolts(), 25);
    EXPECT_EQ(game->turbo(), 6);
    EXPECT_EQ(game->g.keys, 10);  // rewards are not capped
    EXPECT_EQ(log.count("changed"), 5u);
    game->add("coins", -600);  // no sign or range test
    EXPECT_EQ(game->coins(), -97);
}

TEST_F(GameTest, OnlyCurrenciesTakeAnAmount) {
    const PlayerState before = game->g;
    // Record fields that are numbers, a typo and a key no field has: refused, nothing changes.
    for (const char* key : {"rank", "level", "forge_lv", "stage", "best", "forges", "speed", "medal", "claimed"}) {
        log.clear();
        EXPECT_FALSE(game->add(key, 1)) << key;
        // A price of 0 is covered by an empty balance, so this refusal can only come from the key
        // and not from a lack of funds.
        EXPECT_FALSE(game->spend(key, 0)) << key;
        EXPECT_TRUE(log.events.empty()) << key;
    }
    EXPECT_EQ(game->rank(), before.rank);
    EXPECT_EQ(game->level(), before.level);
    EXPECT_EQ(game->g.forge_lv, before.forge_lv);
    EXPECT_EQ(game->g.speed, before.speed);
    EXPECT_TRUE(game->g.extra.empty());
    // A reward holding a non-currency gives only its currencies.
    game->add_rewards({{"rank", 5}, {"coins", 2}});
    EXPECT_EQ(game->rank(), before.rank);
    EXPECT_EQ(game->coins(), before.coins + 2);
    // Every row of the currency table adds to and spends from its own field.
    for (const Currency& c : CURRENCIES) {
        if (c.key == "exp") continue;  // levels up instead (below)
        // The table's member pointer is read directly, so a row paired with the wrong field fails
        // here. Adding 4 before spending 3 lets a currency that starts at 0 pass too, and leaves 1
        // more than before.
        const int64_t had = game->g.*(c.field);
        EXPECT_TRUE(game->add(c.key, 4)) << c.key;
        EXPECT_EQ(game->g.*(c.field), had + 4) << c.key;
        EXPECT_TRUE(game->spend(c.key, 3)) << c.key;
        EXPECT_EQ(game->g.*(c.field), had + 1) << c.key;
    }
    EXPECT_TRUE(game->add("exp", 5));
    EXPECT_EQ(game->xp(), 5);
}

TEST_F(GameSaveTest, UnknownCurrencyOfAnOldSaveIsKeptButNeverGrows) {
    // An old save holds a currency this game does not know: it is written back untouched, and no
    // reward or spending touches it.
    use_save("old_currency");
    save->data["g"] = Json{{"stars", 4}, {"coins", 9}};
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(game->g.extra["stars"], 4);
    // Being present in the save is not enough: only keys of the currency table can be added or
    // spent, even when the record carries the key among its extras.
    EXPECT_FALSE(game->add("stars", 4));
    EXPECT_FALSE(game->spend("stars", 1));
    game->add_rewards({{"stars", 10}});
    game->store();
    EXPECT_EQ(Save->data["g"]["stars"], 4);
    EXPECT_FALSE(Save->data["g"].contains("moons"));
    EXPECT_FALSE(game->spend("moons", 1));
}

// The factor applies to each entry: 500 + 10 * 2 = 520 coins and 5 * 2 = 10 experience. Each entry
// sends its own notification, and an empty reward sends none.
TEST_F(GameTest, RewardsAreMultipliedAndAppliedInKeyOrder) {
    game->add_rewards({{"coins", 10}, {"exp", 5}}, 2);
    EXPECT_EQ(game->coins(), 520);
    EXPECT_EQ(game->xp(), 10);
    EXPECT_EQ(log.count("changed"), 2u);

    log.clear();
    game->add_rewards({}, 3);
    EXPECT_TRUE(log.events.empty());

    // Experience first: the level-up is announced before either change notification.
    log.clear();
    game->add_rewards(reward_from_json(Json{{"exp", 100}, {"coins", 1}}));
    // The order of the JSON keys decides this sequence. With coins first, a "changed" would come
    // before "leveled:2".
    EXPECT_EQ(log.events, (std::vector<std::string>{"leveled:2", "changed", "changed"}));
}

// Amounts become whole numbers by truncation, so 7.9 coins read as 7. A value that is not a map
// gives an empty reward.
TEST(GameReward, ReadsAndWritesInKeyOrder) {
    Json j = Json{{"keys", 2}, {"coins", 7.9}, {"bolts", 1}};
    RewardMap r = reward_from_json(j);
    EXPECT_EQ(r, (RewardMap{{"keys", 2}, {"coins", 7}, {"bolts", 1}}));
    EXPECT_EQ(reward_to_json(r), (Json{{"keys", 2}, {"coins", 7}, {"bolts", 1}}));
    EXPECT_TRUE(reward_from_json(Json::array({1})).empty());
}

// The level 2 row gives 120 hp, 12 atk, 6 def and 6 agl, and each worn item adds to it. Equal
// sub-stats of different items are summed, so 0.1 and 0.15 crit make 0.25, and one that no item
// has reads as 0.
TEST_F(GameTest, TotalStatsAddLevelRowAndEveryEquippedItem) {
    test_record(*game).level = 2;
    test_record(*game).equip[0] = item(0, 10, 1, {{"crit", 0.1}});
    test_record(*game).equip[5] = item(5, 20, 1, {{"crit", 0.15}, {"leech_res", 0.05}});
    StatBlock b = game->stats();
    EXPECT_EQ(b.hp, 120 + 10 + 10);
    EXPECT_EQ(b.atk, 12 + 10 + 20);
    EXPECT_EQ(b.def, 6 + 1 + 1);
    EXPECT_EQ(b.agl, 6 + 1 + 1);
    EXPECT_DOUBLE_EQ(b.get_sub("crit"), 0.25);
    EXPECT_DOUBLE_EQ(b.get_sub("leech_res"), 0.05);
    EXPECT_DOUBLE_EQ(b.get_sub("stun"), 0.0);
    EXPECT_EQ(game->cp(), db->cp_of(b));
}

// The delta is the new item's own power minus that of the item worn in its slot, not the change in
// the player's total power.
TEST_F(GameTest, PowerDeltaComparesTheItemsOwnPowers) {
    GearItem cannon = item(0, 10, 1, {{"crit", 0.05}});
    EXPECT_EQ(game->cp_delta(cannon), db->gear_cp(&cannon));  // empty slot counts 0
    GearItem old = item(0, 4, 1);
    test_record(*game).equip[0] = old;
    EXPECT_EQ(game->cp_delta(cannon), db->gear_cp(&cannon) - db->gear_cp(&old));
    // The worn item compared with itself gives 0, so an equal item does not count as a gain.
    EXPECT_LT(game->cp_delta(old), 1);
}

// 350 - 100 - 200 leaves 50 at level 3. Both levels are gained in one pass, so the signal carries
// only the final level.
TEST_F(GameTest, LargeExperienceRaisesSeveralLevelsWithOneSignal) {
    game->add("exp", 350);  // 100 for level 2, 200 for level 3 (the cap of rank 0)
    EXPECT_EQ(game->level(), 3);
    EXPECT_EQ(game->xp(), 50);
    EXPECT_EQ(log.events, (std::vector<std::string>{"leveled:3", "changed"}));
}

TEST_F(GameTest, ExperienceAtTheCapKeepsGrowingAndPromotionConvertsIt) {
    game->add_exp(300);
    ASSERT_EQ(game->level(), 3);
    ASSERT_EQ(game->level_cap(), 3);
    log.clear();
    // At the cap, experience piles up without being spent on levels: no "leveled" event is sent,
    // and the progress fraction stops at 1 although 1050 is far more than the next level needs.
    game->add_exp(1050);
    EXPECT_EQ(game->level(), 3);
    EXPECT_EQ(game->xp(), 1050);
    EXPECT_DOUBLE_EQ(game->exp_frac(), 1.0);
    EXPECT_EQ(log.events, (std::vector<std::string>{"changed"}));

    test_record(*game).claimed = {0, 1, 2};
    log.clear();
    ASSERT_TRUE(game->promote());  // cap 5: 300 for level 4, 400 for level 5, 350 stay
    EXPECT_EQ(game->level(), 5);
    EXPECT_EQ(game->xp(), 350);
    EXPECT_EQ(log.events, (std::vector<std::string>{"leveled:5", "changed"}));
}

// The cap is the smaller of the rank's cap and the number of level rows, here 6 instead of 99.
// Without the second limit, a large gain could carry the level past the last row.
TEST_F(GameTest, LevelCapIsAlsoLimitedByTheLevelTable) {
    test_record(*game).rank = 2;  // cap 99, six level rows
    EXPECT_EQ(game->level_cap(), 6);
    game->add_exp(100000);
    EXPECT_EQ(game->level(), 6);
    test_record(*game).rank = 40;  // clamped to the last rank
    EXPECT_EQ(game->level_cap(), 6);
}

TEST_F(GameTest, ExpFractionIsClampedProgress) {
    test_record(*game).exp = 50;
    EXPECT_DOUBLE_EQ(game->exp_frac(), 0.5);
    test_record(*game).exp = -10;
    EXPECT_DOUBLE_EQ(game->exp_frac(), 0.0);
    // The document has to be edited before start(), which rebuilds the game from it. The first
    // row's need applies at level 1, where the fresh player stands.
    docs.levels["rows"][0][0] = 0;  // a need of 0 divides by 1
    ASSERT_NO_FATAL_FAILURE(start());
    test_record(*game).exp = 0;
    EXPECT_DOUBLE_EQ(game->exp_frac(), 0.0);
}

struct UnlockCase {
    int64_t level;
    int64_t rank;
    double passive_t;
    int64_t exp;
    double expected_passive_t;
    const char* what;
};

// Only the act of gaining a level unlocks the income, here from level 3 on. The unlock time is set
// 120 s in the past, so the player has two minutes of income waiting at once.
TEST_F(GameTest, PassiveIncomeUnlocksOnTheLevelGainThatReachesItsLevel) {
    const double unlocked_at = clock - 120.0;
    const UnlockCase cases[] = {
        {1, 0, 0.0, 300, unlocked_at, "level 1 to 3 unlocks with the first credit"},
        {1, 0, 0.0, 100, 0.0, "level 2 is below the unlock level"},
        {1, 0, 55.0, 300, 55.0, "already unlocked: untouched"},
        {3, 1, 0.0, 10, 0.0, "standing at the level without a gain stays locked"},
        {3, 1, 0.0, 300, unlocked_at, "the next level gained unlocks it"},
    };
    for (const UnlockCase& c : cases) {
        // The cases share one game, so the four fields are set anew each time; otherwise leftover
        // experience or an earlier unlock would leak into the next case.
        test_record(*game).level = c.level;
        test_record(*game).rank = c.rank;
        test_record(*game).exp = 0;
        test_record(*game).passive_t = c.passive_t;
        game->add_exp(c.exp);
        EXPECT_DOUBLE_EQ(game->g.passive_t, c.expected_passive_t) << c.what;
    }
    // Relies on the last case, which ends unlocked with its time 120 s before the clock.
    EXPECT_DOUBLE_EQ(game->passive_seconds(), 120.0);
}

// The clock is asked on each call, so moving it after the game was built is seen at once. The
// offset is added on top and does not change the clock itself.
TEST_F(GameTest, NowAddsTheOffsetToTheClock) {
    EXPECT_DOUBLE_EQ(game->now(), clock);
    game->time_offset = 90.5;
    clock += 10.0;
    EXPECT_DOUBLE_EQ(game->now(), clock + 90.5);
}

// Signed overflow is undefined in C++, so amounts have to stop at the ends of the 64-bit range.
// The checks cover addition in both directions, the reward factor, a negative price, experience,
// the sum over all slots and a sale.
TEST_F(GameTest, ExtremeStoredValuesSaturateInsteadOfWrapping) {
    constexpr int64_t MAX = std::numeric_limits<int64_t>::max();
    constexpr int64_t MIN = std::numeric_limits<int64_t>::min();
    test_record(*game).coins = MAX - 5;
    game->add("coins", 100);
    EXPECT_EQ(game->coins(), MAX);  // was shown as "-9223372T"
    // Here the product MAX * 3 overflows before anything is added, so the multiplication must
    // saturate as well as the addition.
    game->add_rewards(RewardMap{{"coins", MAX}}, 3);
    EXPECT_EQ(game->coins(), MAX);
    test_record(*game).gems = MIN + 1;
    game->add("gems", -10);
    EXPECT_EQ(game->gems(), MIN);
    test_record(*game).bolts = MAX;
    EXPECT_TRUE(game->spend("bolts", -1));  // a negative price pays out, and stops at the end
    EXPECT_EQ(game->bolts(), MAX);
    test_record(*game).keys = MAX;
    game->add("keys", MAX);
    EXPECT_EQ(game->g.keys, MAX);
    test_record(*game).exp = MAX;
    game->add_exp(MAX);  // the level loop still ends at the cap
    EXPECT_EQ(game->g.exp > 0, true);
    // One item already reaches the maximum, so adding the level row and the other seven would wrap
    // if the total were summed plainly. The combat power derived from it must stop at the maximum
    // too.
    for (int64_t s = 0; s < 8; ++s) test_record(*game).equip[size_t(s)] = item(s, MAX, MAX);
    EXPECT_EQ(game->stats().atk, MAX);
    EXPECT_EQ(game->cp(), MAX);
    game->sell(item(0, 1, MAX));
    EXPECT_EQ(game->coins(), MAX);
}
