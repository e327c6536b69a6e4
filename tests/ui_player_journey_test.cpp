// A player who uses only the interface: from a fresh save, on a simulated clock, every action is
// a press on a control found on the screen by name or text and pressed through the canvas, as a
// mouse click arrives. The test reads the game's state only to decide and to check: it forges and
// equips the better items, pays the factory upgrade and waits out its timer, turns automatic
// forging on, claims quests and is promoted, enters a raid and later sweeps it, claims the daily
// crate, buys from the gem shop and collects the passive income. Every press lands on an enabled
// button, and none is refused (no "error" sound, no refusal toast).
#include <set>

#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/sfx.h"
#include "tests/ui_popup_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

// A sound name that nothing registers: played before each press, so that the last sound asked
// for afterwards tells whether the press was answered with the "error" sound.
constexpr const char* QUIET = "journey_mark";

class PlayerJourneyTest : public PopupTest {
protected:
    std::unique_ptr<SoundFx> sfx;
    int presses = 0;
    std::vector<std::string> refused;  // what was pressed and refused

    void TearDown() override {
        Sfx = nullptr;
        PopupTest::TearDown();
    }

    void start_journey() {
        ASSERT_NO_FATAL_FAILURE(start_ui(R"({"placements": {"forge_skip": {"cooldown_sec": 240},
                                         "free_bolts": {"cooldown_sec": 300, "amount": 30},
                                         "bonus_forge": {"cooldown_sec": 360},
                                         "double_coins": {"cooldown_sec": 180}}})"));
        sfx = std::make_unique<SoundFx>(nullptr);
        Sfx = sfx.get();
        // A stage per frame, as the headless driver plays: the harness's setting, not an action.
        main->fast = true;
        main->arena->fast = true;
    }

    // Lets time pass for the player: frames of play, then the simulated clock moves on.
    void wait(double seconds) {
        clock += seconds;
        ad_clock += seconds;
        frames(2);
    }

    // Presses a control on the screen: it must be shown, enabled and reachable, and the press
    // must not be refused. No frame runs in between, so the state read just before is the state
    // the press acts on (the tank fights a stage every frame).
    void press(Control* c, const std::string& what) {
        ASSERT_NE(c, nullptr) << what << " is not on the screen";
        if (auto* b = dynamic_cast<Button*>(c)) {
            ASSERT_FALSE(b->disabled()) << what << " is disabled";
        }
        const size_t toasts = ui->toasts().size();
        Sfx->play(QUIET);
        ASSERT_TRUE(ui_press_control(*canvas, c)) << what;
        ++presses;
        bool bad = Sfx->last_played() == "error";
        for (size_t i = toasts; i < ui->toasts().size(); ++i)
            for (const char* key : {"NOT_ENOUGH", "NO_BOLTS", "AUTO_LOCKED", "SELL_CONFIRM"})
                if (ui->toasts()[i] == tr(key)) bad = true;
        if (bad) refused.push_back(what);
    }
    void press(const std::string& name) { ASSERT_NO_FATAL_FAILURE(press(ui_find(*canvas, name), name)); }
    // The screen's button of that name or text (the top-most), null when none is shown.
    Button* shown(const std::string& name) { return ui_find<Button>(*canvas, name); }
    bool live(const std::string& name) {
        Button* b = shown(name);
        return b && !b->disabled();
    }
    bool dot_on(const std::string& name) {
        Button* b = shown(name);
        Node* d = b ? b->find("dot", false) : nullptr;
        return d && static_cast<Control*>(d)->is_visible_in_tree();
    }
    // Opens a popup from the HUD, after the HUD has caught up with the record.
    void open(const std::string& hud_button, const std::string& popup) {
        ASSERT_NO_FATAL_FAILURE(close());
        frames(31);
        ASSERT_NO_FATAL_FAILURE(press(hud_button));
        frames(30);  // the pop-in
        ASSERT_EQ(ui->modal_name(), popup);
    }
    void close() {
        if (!ui->modal_open()) return;
        frames(30);  // a popup that has just opened is still popping in
        ASSERT_NO_FATAL_FAILURE(press("close")) << ui->modal_name();
        frames(1);
    }

    // One forge from the HUD; the better item is equipped, any other sold.
    void forge_and_choose() {
        const int64_t bolts = Game->bolts();
        ASSERT_NO_FATAL_FAILURE(press("forge"));
        ASSERT_EQ(ui->modal_name(), "compare");
        ASSERT_EQ(Game->bolts(), bolts - 1);
        ASSERT_TRUE(ui->compare_item().has_value());
        const GearItem item = *ui->compare_item();
        frames(30);
        if (Game->cp_delta(item) > 0) {
            ASSERT_NO_FATAL_FAILURE(press("equip"));
            ASSERT_TRUE(Game->gear(item.slot).has_value());
            EXPECT_EQ(Game->gear(item.slot)->to_json(), item.to_json());
        } else {
            const int64_t coins = Game->coins();
            ASSERT_NO_FATAL_FAILURE(press("sell"));
            EXPECT_GE(Game->coins(), coins + item.sell);
        }
        EXPECT_FALSE(ui->modal_open());
    }

    // The whole journey; `target_rank` is the rank to reach by promotions.
    void play(int64_t target_rank, int max_turns) {
        ASSERT_NO_FATAL_FAILURE(press(tr("PLAY")));
        frames(2);
        ASSERT_EQ(ui->screen(), "hud");
        const int64_t auto_lv = json_int_at(json_at(DB->bal, "unlock"), "auto_forge", 0);
        const int64_t shop_lv = json_int_at(json_at(DB->bal, "unlock"), "shop", 0);
        const Json& shop = json_at(DB->bal, "gem_shop");
        bool equipped = false, crate = false, bought = false, collected = false, swept = false, waited = false;
        int64_t best_lv = Game->forge_lv();
        int turn = 0;
        for (; turn < max_turns; ++turn) {
            ASSERT_NO_FATAL_FAILURE(close());
            frames(31);  // the HUD follows the record on its beat
            const bool goals = Game->forge_lv() >= 3 && Game->g.auto_forge && Game->rank() >= target_rank &&
                               Game->raid_best() > 0 && swept && crate && bought && collected && equipped && waited;
            if (goals) break;

            // The factory: a payable step, or a running timer to shorten or wait out.
            if (dot_on("factory")) {
                ASSERT_NO_FATAL_FAILURE(open("factory", "factory"));
                const int64_t coins = Game->coins();
                const int64_t paid = Game->g.forge_paid;
                const int64_t cost = json_int_at(Game->forge_next(), "cost", 0);
                ASSERT_NO_FATAL_FAILURE(press("pay"));
                EXPECT_EQ(Game->coins(), coins - cost);
                EXPECT_TRUE(Game->g.forge_paid == paid + 1 || Game->forge_upgrading() || Game->forge_lv() > best_lv);
                continue;
            }
            if (Game->forge_upgrading()) {
                ASSERT_NO_FATAL_FAILURE(open("factory", "factory"));
                const double left = Game->forge_time_left();
                if (live("turbo")) {
                    ASSERT_NO_FATAL_FAILURE(press("turbo"));
                } else if (live("ad_skip")) {
                    ASSERT_NO_FATAL_FAILURE(press("ad_skip"));
                    ASSERT_TRUE(finish_ad(true));
                    EXPECT_LT(Game->forge_time_left(), left) << "the skip shortens the timer";
                } else {
                    ASSERT_NO_FATAL_FAILURE(close());
                    const int64_t lv = Game->forge_lv();
                    wait(left + 1.0);  // the player waits it out
                    EXPECT_EQ(Game->forge_lv(), lv + 1) << "the timer ran out: the next level";
                    waited = true;
                }
                continue;
            }
            if (Game->forge_lv() > best_lv) best_lv = Game->forge_lv();

            // Automatic forging, once the factory allows it.
            if (Game->forge_lv() >= auto_lv && !Game->g.auto_forge) {
                ASSERT_NO_FATAL_FAILURE(press("auto"));
                EXPECT_TRUE(Game->g.auto_forge);
                continue;
            }

            // Quests and promotion.
            if (dot_on("rank_btn")) {
                ASSERT_NO_FATAL_FAILURE(open("rank_btn", "rank"));
                Button* claim = nullptr;
                for_each_control(ui->popup_panel(), [&](Control& c) {
                    auto* b = dynamic_cast<Button*>(&c);
                    if (!claim && b && b->name == "claim" && !b->disabled()) claim = b;
                });
                if (claim) {
                    const size_t claimed = Game->g.claimed.size();
                    ASSERT_NO_FATAL_FAILURE(press(claim, "claim"));
                    EXPECT_EQ(Game->g.claimed.size(), claimed + 1);
                    EXPECT_EQ(ui->modal_name(), "rank");
                } else {
                    const int64_t rank = Game->rank();
                    ASSERT_NO_FATAL_FAILURE(press("promote"));
                    EXPECT_EQ(Game->rank(), rank + 1);
                    EXPECT_TRUE(Game->g.claimed.empty());
                }
                continue;
            }

            // The shop: the daily crate, then one purchase from the gem shop.
            if (dot_on("NAV_SHOP")) {
                ASSERT_NO_FATAL_FAILURE(open("NAV_SHOP", "shop"));
                const int64_t coins = Game->coins();
                ASSERT_NO_FATAL_FAILURE(press("crate_claim"));
                EXPECT_EQ(Game->g.crate_day, today);
                EXPECT_GT(Game->coins(), coins);
                crate = true;
                continue;
            }
            if (!bought && Game->level() >= shop_lv && shop.is_array() && !shop.empty() &&
                Game->gems() >= json_int_at(shop[0], "price", 0)) {
                ASSERT_NO_FATAL_FAILURE(open("NAV_SHOP", "shop"));
                const int64_t gems = Game->gems();
                Button* buy = ui->popup_panel()->find("shop0")->find_as<Button>("buy");
                ASSERT_NO_FATAL_FAILURE(press(buy, "buy"));
                EXPECT_EQ(Game->gems(), gems - json_int_at(shop[0], "price", 0));
                bought = true;
                continue;
            }

            // Raids: enter the next floor until one is won, then sweep it.
            if (dot_on("NAV_RAID")) {
                ASSERT_NO_FATAL_FAILURE(open("NAV_RAID", "raid"));
                const int64_t keys = Game->keys();
                if (Game->raid_best() > 0 && !swept && live("sweep")) {
                    const int64_t coins = Game->coins();
                    ASSERT_NO_FATAL_FAILURE(press("sweep"));
                    EXPECT_EQ(Game->g.keys, keys - 1);
                    EXPECT_GT(Game->coins(), coins);
                    swept = true;
                    continue;
                }
                if (Game->raid_best() == 0 && live("enter")) {
                    ASSERT_NO_FATAL_FAILURE(press("enter"));
                    EXPECT_EQ(Game->g.keys, keys - 1);
                    EXPECT_TRUE(main->raid_request);
                    EXPECT_FALSE(ui->modal_open());
                    continue;
                }
            }

            // The passive income, once some has accrued.
            if (live("income_btn") && Game->passive_seconds() >= 1800.0) {
                ASSERT_NO_FATAL_FAILURE(open("income_btn", "income"));
                frames(31);
                const int64_t coins = Game->coins();
                ASSERT_NO_FATAL_FAILURE(press("collect"));
                EXPECT_GT(Game->coins(), coins);
                EXPECT_DOUBLE_EQ(Game->passive_seconds(), 0.0);
                collected = true;
                continue;
            }

            // Free bolts from the shop's advertisement, whenever it is ready.
            if (Ads->seconds_until("free_bolts") == 0) {
                ASSERT_NO_FATAL_FAILURE(open("NAV_SHOP", "shop"));
                if (live("ad_free_bolts")) {
                    const int64_t bolts = Game->bolts();
                    ASSERT_NO_FATAL_FAILURE(press("ad_free_bolts"));
                    ASSERT_TRUE(finish_ad(true));
                    EXPECT_EQ(Game->bolts(), bolts + 30);
                    continue;
                }
            }

            // Forging by hand while automatic forging is off.
            if (!Game->g.auto_forge && live("forge")) {
                ASSERT_NO_FATAL_FAILURE(forge_and_choose());
                if (!equipped)
                    for (int64_t s = 0; s < 8; ++s) equipped = equipped || Game->gear(s).has_value();
                continue;
            }
            // Nothing to do: time passes (income accrues, keys come back, the tank fights on).
            wait(300.0);
        }
        EXPECT_LT(turn, max_turns) << "the journey did not end: factory " << Game->forge_lv() << ", rank "
                                   << Game->rank() << ", raid " << Game->raid_best() << ", level " << Game->level()
                                   << ", best stage " << Game->best();
        EXPECT_GE(Game->forge_lv(), 3);
        EXPECT_TRUE(Game->g.auto_forge);
        EXPECT_GE(Game->rank(), target_rank);
        EXPECT_GT(Game->raid_best(), 0) << "a raid floor won";
        EXPECT_TRUE(swept && crate && bought && collected && equipped && waited);
        EXPECT_TRUE(refused.empty()) << "refused: " << (refused.empty() ? "" : refused.front());
        EXPECT_GT(presses, 20);
    }
};

}  // namespace

TEST_F(PlayerJourneyTest, SmallCampaignFromAFreshSaveByPressesOnly) {
    // A weak raid boss, so that a few forged items can beat it.
    docs.enemies["raid"] = Json::array({enemy_row(150, 8)});
    docs.balance["exp_per_forge"] = 25;
    ASSERT_NO_FATAL_FAILURE(start_journey());
    ASSERT_NO_FATAL_FAILURE(play(2, 400));
}

TEST_F(PlayerJourneyTest, GameDataFromAFreshSaveByPressesOnly) {
    set_res_root(ZUL_SOURCE_DIR);
    Json* into[] = {&docs.campaign, &docs.enemies, &docs.forge, &docs.levels, &docs.ranks, &docs.raid, &docs.balance};
    const char* names[] = {"campaign", "enemies", "forge", "levels", "ranks", "raid", "balance"};
    for (size_t i = 0; i < 7; ++i) {
        std::string error;
        ASSERT_TRUE(json_read_file(std::string("data/") + names[i] + ".json", *into[i], &error)) << names[i] << error;
    }
    ASSERT_NO_FATAL_FAILURE(start_journey());
    // The second rank, which opens the raids.
    ASSERT_NO_FATAL_FAILURE(play(1, 3000));
}
