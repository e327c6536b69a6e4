// Every screen, popup, banner and toast in Vietnamese, on the game's own data files, for a fresh
// player and for one far into the game: no text shown anywhere is a raw text key (a key shown
// because a lookup failed, such as "SLOT_CANNON" or "R_IRON").
#include <regex>
#include <set>
#include <sstream>

#include "scripts/popups/popup.h"
#include "tests/ui_fixture.h"
#include "tests/record_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

Json read_json(const std::string& rel) {
    Json j;
    EXPECT_TRUE(json_read_file(std::string(ZUL_SOURCE_DIR) + "/" + rel, j)) << rel;
    return j;
}

class UiLanguageTest : public UiTest {
protected:
    std::set<std::string> keys;  // every fixed key of the game's texts
    Json vi;
    std::vector<std::string> found;  // "where: text"

    void SetUp() override {
        UiTest::SetUp();
        docs = GameDocs{read_json("data/campaign.json"), read_json("data/enemies.json"), read_json("data/forge.json"),
                        read_json("data/levels.json"),   read_json("data/ranks.json"),   read_json("data/raid.json"),
                        read_json("data/balance.json")};
        const Json en = read_json("lang/en.json");
        for (const auto& [k, v] : en.items()) keys.insert(k);
        vi = read_json("lang/vi.json");
        ASSERT_NO_FATAL_FAILURE(start_ui());
        lang->set_language("vi");
    }

    // A word is a raw key when it is one of the game's keys whose Vietnamese text differs from
    // it, or looks like a built key (rarity, slot, sub-stat, stat) that has no text.
    bool is_raw(const std::string& word) const {
        static const std::regex built("^(R|SLOT|SUB|ST)_[A-Z0-9_]+$");
        if (keys.count(word)) return json_text_at(vi, word) != word;
        return std::regex_match(word, built);
    }

    void check(const std::string& where) {
        for (const UiControlInfo& c : ui_visible(*canvas)) {
            std::istringstream words(c.text);
            std::string w;
            while (words >> w)
                if (is_raw(w)) found.push_back(where + ": " + c.text);
        }
    }

    // Opens every screen and popup in turn and looks at each.
    void visit_everything(const std::string& who) {
        ui->show_menu();
        frames(30);
        check(who + " menu");
        ui->show_hud();
        ui->stage_started(game->stage());
        ui->wave_started(0, 3, {});
        frames(30);
        check(who + " hud");
        for (const PopupEntry& popup : popup_table()) {
            const std::string name(popup.name);
            ASSERT_TRUE(ui->show_by_name(name));
            ASSERT_EQ(ui->modal_name(), name);
            frames(30);
            check(who + " " + name);
            ui->close_modal();
            frames(1);
        }
        ui->show_hud();
        frames(2);
        for (int64_t s = 0; s < 8; ++s) {
            ASSERT_TRUE(ui_press_control(*canvas, ui->hud().tiles[size_t(s)].button));
            frames(30);
            check(who + " gear " + std::to_string(s));
            ASSERT_TRUE(ui_press(*canvas, "close"));
            frames(1);
        }
        test_record(*game).bolts = 2;
        game->changed.emit();
        frames(1);
        ASSERT_TRUE(ui_press(*canvas, "forge"));
        frames(30);
        ASSERT_EQ(ui->modal_name(), "compare");
        check(who + " compare");
        // A better item asks for confirmation (a toast), a worse one sells at once.
        ASSERT_TRUE(ui_press(*canvas, "sell"));
        if (ui->modal_name() == "compare") {
            ASSERT_TRUE(ui_press(*canvas, "equip"));
        }
        frames(10);
        check(who + " after equip");
        spawn(ui->stage_result(game->stage(), true, Outcome::WIN, 120));
        frames(20);
        check(who + " victory");
        frames(120);
        spawn(ui->stage_result(game->stage(), false, Outcome::DRAW, 0));
        frames(20);
        check(who + " draw");
        frames(120);
        spawn(ui->raid_result(2, true, {{"gems", 20}, {"turbo", 1}, {"exp", 300}}));
        frames(20);
        check(who + " raid");
        frames(120);
    }
};

}  // namespace

TEST_F(UiLanguageTest, NoScreenShowsARawKeyInVietnamese) {
    ASSERT_NO_FATAL_FAILURE(visit_everything("fresh"));
    // Far into the game: everything unlocked, every slot filled with items of high rarities.
    test_record(*game).level = 60;
    test_record(*game).rank = std::max<int64_t>(0, DB->rank_count() - 1);
    test_record(*game).forge_lv = 5;
    test_record(*game).best = 40;
    test_record(*game).stage = 40;
    test_record(*game).coins = 5'000'000;
    test_record(*game).gems = 900;
    Rng rng;
    rng.seed(3);
    for (int64_t s = 0; s < 8; ++s)
        test_record(*game).equip[size_t(s)] = DB->make_gear(rng, std::min<int64_t>(s * 2, DB->rarity_count() - 1), s, 60);
    game->changed.emit();
    ASSERT_NO_FATAL_FAILURE(visit_everything("advanced"));
    for (const std::string& f : found) ADD_FAILURE() << "raw key shown: " << f;
    EXPECT_TRUE(found.empty());
}
