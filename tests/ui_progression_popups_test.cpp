// The factory, rank, raid and shop popups, headless with a canvas: what each shows in each state,
// what its buttons do when pressed through the canvas, and the HUD's red dots, which must never
// promise an action that the popup behind them refuses.
#include <functional>

#include "engine/ui/ui_snapshot.h"

#include "tests/ui_popup_fixture.h"
#include "tests/record_fixture.h"
#include "scripts/ui_widgets.h"

using namespace zul;
using namespace zul::testdata;

namespace {

// Drives the popups with real presses while the test edits the player's record directly. An edit
// reaches an open popup at its next beat, or at once when the popup is shown again. Some actions
// build the popup anew, so controls are looked up by name after each action instead of being kept
// in variables.
class ProgressionPopupsTest : public PopupTest {
protected:
    // The record after the popup's next 0.5 s beat.
    void beat() { frames(31); }
    // A control that was never built counts as not visible, the same as a hidden one. Tests that
    // must tell the two apart compare the lookup with nullptr instead.
    bool visible(Control* c) { return c && c->is_visible_in_tree(); }
};

}  // namespace

// ---- percent text ------------------------------------------------------------------------------

TEST(PercentText, StepsByTheSizeOfTheChance) {
    // The number of decimals depends on the chance before rounding: two below 0.1 %, one below 10
    // %, none from there on. So 0.0999 is 9.99 % and gives "10.0%", while 0.1 gives "10%". Half a
    // percent rounds up (0.125 gives "13%"), zero and negative chances give a dash, and values
    // above 1 are not capped.
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "-"},       {-0.2, "-"},     {0.0005, "0.05%"}, {0.00012, "0.01%"}, {0.001, "0.1%"},
        {0.025, "2.5%"},  {0.0999, "10.0%"}, {0.1, "10%"},     {0.125, "13%"},     {0.35, "35%"},
        {1.0, "100%"},    {1.7, "170%"}};
    for (const auto& [p, text] : cases) EXPECT_EQ(widgets::chance_text(p), text) << p;
}

// ---- factory -----------------------------------------------------------------------------------

TEST_F(ProgressionPopupsTest, LockedFactoryShowsOnlyItsLevelAndTheLockLine) {
    // The advertisement is configured here, so that the missing ad_skip button below is due to the
    // lock and not to a placement that is not offered.
    ASSERT_NO_FATAL_FAILURE(start_ui(R"({"placements": {"forge_skip": {"cooldown_sec": 60}}})"));
    ASSERT_FALSE(Game->forge_unlocked());
    ui->show_factory();
    ASSERT_EQ(ui->modal_name(), "factory");
    EXPECT_EQ(label("title")->text(), tr("FACTORY") + "  " + trf("LV_SHORT", 1));
    ASSERT_NE(label("factory_locked"), nullptr);
    // The record's best stage is one lower than the last number of the stage shown: best = 2 opens
    // the factory that this line ties to 1-3, as best = 1 completes the quest that names 1-2.
    EXPECT_EQ(label("factory_locked")->text(), trf("FACTORY_LOCKED", "1-3"));
    EXPECT_EQ(in_popup("odds"), nullptr);
    // The locked popup must not build these buttons at all, which is stricter than the last level,
    // where hidden ones pass too.
    for (const char* b : {"pay", "turbo", "ad_skip"}) EXPECT_EQ(button(b), nullptr) << b;
}

TEST_F(ProgressionPopupsTest, OddsCardComparesTheNextLevelTierByTier) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    // The factory must be unlocked before it is shown, otherwise only the lock line exists and
    // every odds lookup below returns null. The record is edited before the popup opens, so no
    // beat is needed.
    test_record(*Game).best = 2;
    test_record(*Game).forge_lv = 2;  // all rusty now; all iron at level 3
    ui->show_factory();
    EXPECT_EQ(label("title")->text(), tr("FACTORY") + "  " + trf("LV_SHORT", 2));
    EXPECT_EQ(label("odds_levels")->text(), trf("LV_SHORT", 2) + "  →  " + trf("LV_SHORT", 3));
    Control* rusty = in_popup("odds_rusty");
    Control* iron = in_popup("odds_iron");
    ASSERT_NE(rusty, nullptr);
    ASSERT_NE(iron, nullptr);
    EXPECT_EQ(in_popup("odds_steel"), nullptr) << "no weight at either level: no row";
    EXPECT_TRUE(has_text(rusty, tr("R_RUSTY")));
    EXPECT_EQ(rusty->find_as<Label>("now")->text(), "100%");
    EXPECT_EQ(rusty->find_as<Label>("next")->text(), "-");
    // The colour tells the direction of the change from this level to the next: rusty falls from
    // 100 % to nothing and is marked bad, iron rises from nothing to 100 % and is marked good.
    EXPECT_EQ(rusty->find_as<Label>("next")->color(), Color::from_hex(ui_colors::BAD));
    EXPECT_EQ(iron->find_as<Label>("now")->text(), "-");
    EXPECT_EQ(iron->find_as<Label>("next")->text(), "100%");
    EXPECT_EQ(iron->find_as<Label>("next")->color(), Color::from_hex(ui_colors::GOOD));
    EXPECT_TRUE(has_text(iron, tr("R_IRON")));
    ui->close_modal();

    // Equal odds at both levels stay white.
    test_record(*Game).forge_lv = 1;
    // Level 1 and level 2 both give only rusty items, so the row compares 100 % with 100 %.
    ui->show_factory();
    Label* next = in_popup("odds_rusty")->find_as<Label>("next");
    EXPECT_EQ(next->text(), "100%");
    EXPECT_EQ(next->color(), Color(1, 1, 1, 1));
}

TEST_F(ProgressionPopupsTest, PayingTheStepsThenTheTimerWithTurboAndTheAdvertisement) {
    // The cool-down of 240 s is the time that the button must show right after a watched
    // advertisement.
    ASSERT_NO_FATAL_FAILURE(start_ui(R"({"placements": {"forge_skip": {"cooldown_sec": 240}}})"));
    test_record(*Game).best = 2;
    // Three steps of 100 leave 200 of these 500 coins, which is exactly the price of the single
    // step offered at level 2 at the end.
    test_record(*Game).coins = 500;
    ui->show_factory();
    ASSERT_NE(button("pay"), nullptr);
    EXPECT_EQ(label("factory_info")->text(), trf("UPGRADE_INFO", 3, Fmt::clock(600)));
    // The arguments are the price of one step, the number of the step about to be paid and the
    // number of steps in this level.
    EXPECT_EQ(button("pay")->text(), trf("PAY", "100", 1, 3));
    EXPECT_FALSE(visible(button("turbo")));
    EXPECT_FALSE(visible(button("ad_skip")));

    ASSERT_TRUE(click("pay"));
    EXPECT_EQ(Game->coins(), 400);
    // The press takes the coins at once; the beat brings the button's text up to date.
    beat();
    EXPECT_EQ(button("pay")->text(), trf("PAY", "100", 2, 3)) << "the step about to be paid";
    ASSERT_TRUE(click("pay"));
    // The third payment completes the steps and starts the 600 s timer, without any further press.
    ASSERT_TRUE(click("pay"));
    EXPECT_EQ(Game->coins(), 200);
    ASSERT_TRUE(Game->forge_upgrading());
    beat();
    EXPECT_FALSE(visible(button("pay")));
    // The full 600 s are still shown after a beat because running frames does not move the game's
    // time. Only the test does, by adding to clock, so the remaining times can be compared
    // exactly.
    EXPECT_EQ(label("factory_info")->text(), trf("UPGRADING", Fmt::clock(600)));
    EXPECT_FALSE(visible(button("turbo"))) << "no turbo items, no turbo button";
    ASSERT_TRUE(visible(button("ad_skip")));
    EXPECT_FALSE(button("ad_skip")->disabled());
    EXPECT_EQ(button("ad_skip")->text(), trf("AD_SKIP", Fmt::clock(300)));

    // The advertisement, not watched to the end: nothing. Watched: 300 s off, with the toast.
    ASSERT_TRUE(click("ad_skip"));
    // finish_ad() returns false when no advertisement is pending, so this also proves that the
    // press asked for one.
    ASSERT_TRUE(finish_ad(false));
    EXPECT_DOUBLE_EQ(Game->forge_time_left(), 600.0);
    // The button takes a press again straight away: an advertisement that was not watched to the
    // end starts no cool-down.
    ASSERT_TRUE(click("ad_skip"));
    ASSERT_TRUE(finish_ad(true));
    EXPECT_DOUBLE_EQ(Game->forge_time_left(), 300.0);
    EXPECT_EQ(ui->toasts().back(), trf("SKIPPED", Fmt::clock(300)));
    beat();
    EXPECT_TRUE(button("ad_skip")->disabled());
    EXPECT_EQ(button("ad_skip")->text(), trf("AD_WAIT", Fmt::clock(240)));

    // 170 s left needs 3 turbo items of 60 s; the button offers 3 of the 5 owned.
    clock += 130.0;
    // More items than needed, to show that the button offers what the remaining time takes and not
    // the whole stock: 3 x 60 = 180 s covers 170 s, while 2 x 60 = 120 s would not.
    test_record(*Game).turbo = 5;
    beat();
    ASSERT_TRUE(visible(button("turbo")));
    EXPECT_EQ(button("turbo")->text(), trf("USE_TURBO", 3));
    ASSERT_TRUE(click("turbo"));
    // Three of the five items are spent. They cover all of the remaining time, so the press itself
    // finishes the upgrade and the level is already 2 on the next line, with no frame in between.
    EXPECT_EQ(Game->turbo(), 2);
    EXPECT_EQ(Game->forge_lv(), 2);
    // The next frame, not the next beat, shows the new level everywhere: the title, the odds,
    // the information line (a level without a timer says it is ready at once, not "0:00") and
    // the pay button.
    frames(1);
    EXPECT_EQ(label("title")->text(), tr("FACTORY") + "  " + trf("LV_SHORT", 2));
    EXPECT_EQ(label("odds_levels")->text(), trf("LV_SHORT", 2) + "  →  " + trf("LV_SHORT", 3));
    EXPECT_EQ(label("factory_info")->text(), trf("UPGRADE_INFO_NOW", 1));
    EXPECT_EQ(button("pay")->text(), trf("PAY", "200", 1, 1));
}

TEST_F(ProgressionPopupsTest, RefusedPaymentSpendsNothingAndSaysSo) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    test_record(*Game).best = 2;
    // One coin below the step's price of 100, the nearest amount that must disable the button.
    test_record(*Game).coins = 99;
    ui->show_factory();
    EXPECT_TRUE(button("pay")->disabled()) << "coins below one step's cost";
    test_record(*Game).coins = 150;
    beat();
    ASSERT_FALSE(button("pay")->disabled());
    // The coins go between two beats: the press that the button still offers is refused.
    test_record(*Game).coins = 20;
    // Pressed directly instead of through click(), which runs a frame first. With no frame between
    // the loss of the coins and the press, the button is still enabled and the refusal has to come
    // from the payment itself.
    button("pay")->press();
    EXPECT_EQ(Game->coins(), 20);
    // The count of paid steps must stay at zero too: a refusal that kept the coins but counted the
    // step would give it away for nothing.
    EXPECT_EQ(Game->g.forge_paid, 0);
    EXPECT_EQ(ui->toasts().back(), tr("NOT_ENOUGH"));
}

TEST_F(ProgressionPopupsTest, LastFactoryLevelShowsOnlyTheCurrentOdds) {
    ASSERT_NO_FATAL_FAILURE(start_ui(R"({"placements": {"forge_skip": {"cooldown_sec": 60}}})"));
    test_record(*Game).best = 5;
    test_record(*Game).forge_lv = 5;
    // Plenty of coins, so that the missing pay button can only come from the level being the last
    // one.
    test_record(*Game).coins = 100000;
    ui->show_factory();
    EXPECT_EQ(label("odds_levels")->text(), trf("LV_SHORT", 5));
    Control* steel = in_popup("odds_steel");
    ASSERT_NE(steel, nullptr);
    EXPECT_EQ(steel->find_as<Label>("now")->text(), "100%");
    // Without a next level the row has no second column at all, and so no arrow between the two
    // either.
    EXPECT_EQ(steel->find_as<Label>("next"), nullptr);
    EXPECT_FALSE(has_text(steel, "  →  "));
    EXPECT_EQ(label("factory_info")->text(), tr("FACTORY_MAX"));
    // Here a button may be either absent or hidden; both count as not offered.
    for (const char* b : {"pay", "turbo", "ad_skip"}) EXPECT_FALSE(visible(button(b))) << b;
}

// ---- rank --------------------------------------------------------------------------------------

TEST_F(ProgressionPopupsTest, QuestCardsClaimAndPromotionUpToTheLastRank) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    test_record(*Game).level = 2;  // the level quest is done; the stage and factory quests are not
    ui->show_rank();
    EXPECT_EQ(label("title")->text(), "Private");
    EXPECT_EQ(label("rank_cap")->text(), trf("RANK_CAP", 2, 3));
    // The fill of a card whose quest is done. It is compared exactly, so a change of that colour
    // in the popup has to be made here as well.
    const Color green(0.18f, 0.26f, 0.2f, 1.0f);
    auto card_fill = [&](int i) { return in_popup<Panel>("quest" + std::to_string(i))->style().bg; };
    // Looks the button up on every call, because a claim builds the popup again and an earlier
    // pointer would belong to the old one. It gives null once the quest is claimed, as the card
    // then has no button.
    auto claim = [&](int i) { return in_popup("quest" + std::to_string(i))->find_as<Button>("claim"); };
    EXPECT_EQ(card_fill(0), green);
    EXPECT_NE(card_fill(1), green);
    EXPECT_TRUE(has_text(in_popup("quest0"), trf("Q_LEVEL", 2)));
    EXPECT_TRUE(has_text(in_popup("quest1"), trf("Q_STAGE", "1-2")));
    EXPECT_TRUE(has_text(in_popup("quest2"), trf("Q_FORGE", 2)));
    EXPECT_FALSE(claim(0)->disabled());
    EXPECT_TRUE(claim(1)->disabled());
    EXPECT_TRUE(claim(2)->disabled());
    EXPECT_EQ(label("next_rank")->text(), trf("NEXT_RANK", "Corporal", 5));
    EXPECT_TRUE(button("promote")->disabled());
    EXPECT_EQ(label("rank_income")->text(), trf("RANK_INCOME", "300", "40"));

    const int64_t coins = Game->coins();
    ASSERT_TRUE(click(claim(0)));
    // click() runs its frame before the press and none after it. What is read from here on, the
    // coins as well as the new card, must therefore be in place when the press returns.
    EXPECT_EQ(Game->coins(), coins + 10);
    ASSERT_EQ(ui->modal_name(), "rank") << "opened again after the claim";
    EXPECT_EQ(claim(0), nullptr);
    EXPECT_NE(in_popup("quest0")->find("claimed"), nullptr) << "a star instead of the button";

    // Completes the other two quests: best = 1 reaches stage 1-2 and forge_lv = 2 reaches factory
    // level 2. Showing the popup again takes both in without waiting for a beat.
    test_record(*Game).best = 1;
    test_record(*Game).forge_lv = 2;
    ui->show_rank();
    ASSERT_TRUE(click(claim(1)));
    ASSERT_TRUE(click(claim(2)));
    // Promotion opens only now, with all three quests claimed; finished quests alone are not shown
    // to be enough.
    ASSERT_FALSE(button("promote")->disabled());
    ASSERT_TRUE(click("promote"));
    EXPECT_EQ(Game->rank(), 1);
    EXPECT_EQ(ui->toasts().back(), trf("PROMOTED", "Corporal"));
    EXPECT_EQ(label("title")->text(), "Corporal");
    // A rank without quests is left at once; the last rank offers no promotion at all.
    ASSERT_TRUE(click("promote"));
    // Ranks count from 0, so rank 2 is the third and last one in the test data: Private, Corporal,
    // Sergeant.
    EXPECT_EQ(Game->rank(), 2);
    EXPECT_EQ(label("title")->text(), "Sergeant");
    EXPECT_EQ(label("next_rank"), nullptr);
    EXPECT_EQ(button("promote"), nullptr);
    EXPECT_NE(label("rank_income"), nullptr);
}

// ---- raid --------------------------------------------------------------------------------------

TEST_F(ProgressionPopupsTest, LockedRaidShowsOnlyTheLockLine) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_raid();
    EXPECT_EQ(label("raid_locked")->text(), trf("RAID_LOCKED", 4));
    EXPECT_EQ(button("enter"), nullptr);
    EXPECT_EQ(button("sweep"), nullptr);
    EXPECT_EQ(in_popup("keys"), nullptr);
}

TEST_F(ProgressionPopupsTest, EnterThenSweepWithTheKeyLineAndTheBossCard) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    test_record(*Game).level = 4;
    // Starts at the cap of 5, so that the entry below is what sets the key timer going.
    test_record(*Game).keys = 5;
    ui->show_raid();
    EXPECT_EQ(label("keys")->text(), "5 / 5") << "at the cap: no time to the next key";
    EXPECT_EQ(label("boss_head")->text(), trf("FLOOR", 1) + "  ·  " + tr("BOSS"));
    EXPECT_TRUE(has_text(in_popup("boss"), tr("ST_HP") + " 900"));
    EXPECT_EQ(label("boss_power")->color(), Color::from_hex(ui_colors::BAD)) << "a new player is weaker";
    EXPECT_EQ(label("sweep_info"), nullptr);
    EXPECT_FALSE(button("enter")->disabled());
    EXPECT_TRUE(button("sweep")->disabled()) << "nothing cleared yet";

    ASSERT_TRUE(click("enter"));
    EXPECT_FALSE(ui->modal_open());
    // Entering does not start the fight here: it spends one key and leaves a request on main,
    // which blocks a second entry for as long as it is set.
    EXPECT_TRUE(main->raid_request);
    EXPECT_EQ(Game->g.keys, 4);
    EXPECT_EQ(ui->toasts().back(), tr("RAID_NEXT"));
    ui->show_raid();
    EXPECT_TRUE(button("enter")->disabled()) << "a raid already waits";
    // The first key below the cap starts a full 300 s wait. The 120 s added to the clock below
    // then leave 180 s.
    EXPECT_EQ(label("keys")->text(), "4 / 5   +1 " + Fmt::clock(300));
    clock += 120.0;
    beat();
    EXPECT_EQ(label("keys")->text(), "4 / 5   +1 " + Fmt::clock(180));

    // Every floor cleared: no boss, no entry, a sweep of the last floor.
    main->raid_request = false;
    // The test data has a single raid floor, so one cleared floor means that all are cleared.
    test_record(*Game).raid_best = 1;
    ui->show_raid();
    EXPECT_NE(label("raid_done"), nullptr);
    EXPECT_EQ(in_popup("boss"), nullptr);
    // The request was withdrawn above and four keys are left, so only the lack of a further floor
    // can disable the entry.
    EXPECT_TRUE(button("enter")->disabled());
    EXPECT_EQ(label("sweep_info")->text(), trf("SWEEP_INFO", 1));
    const int64_t coins = Game->coins();
    // Kept only so that its address can be compared after the sweep. The sweep builds the popup
    // again, so this pointer must not be used to reach the old button afterwards.
    Button* before = button("sweep");
    ASSERT_TRUE(click("sweep"));
    EXPECT_EQ(Game->coins(), coins + 10);
    EXPECT_EQ(Game->g.keys, 3);
    EXPECT_EQ(ui->toasts().back(), tr("SWEPT"));
    EXPECT_NE(button("sweep"), before) << "opened again";

    test_record(*Game).keys = 0;
    // Restarts the wait for the next key at the present time, so that no key falls due while the
    // beat runs and the count stays at zero.
    test_record(*Game).key_t = clock;
    beat();
    EXPECT_TRUE(button("sweep")->disabled());
    EXPECT_TRUE(button("enter")->disabled());
}

// ---- shop --------------------------------------------------------------------------------------

TEST_F(ProgressionPopupsTest, BelowTheUnlockLevelOnlyTheGemListIsReplaced) {
    // Only one placement is configured, which lets the test see both an advertisement button that
    // exists and one that does not.
    ASSERT_NO_FATAL_FAILURE(start_ui(R"({"placements": {"free_bolts": {"cooldown_sec": 300}}})"));
    ui->show_shop();
    EXPECT_EQ(label("shop_locked")->text(), trf("SHOP_LOCKED", 2));
    EXPECT_EQ(in_popup("shop0"), nullptr);
    EXPECT_FALSE(button("crate_claim")->disabled());
    EXPECT_NE(button("ad_free_bolts"), nullptr);
    EXPECT_EQ(button("ad_bonus_forge"), nullptr) << "a placement that is not offered has no button";
    // The popup shows what the rules answer, on either side of the unlock level.
    EXPECT_FALSE(Game->shop_unlocked());
    test_record(*Game).level = 2;
    // The rule reads the record directly and changes its answer at once, while the list in the
    // popup changes when the shop is shown again.
    EXPECT_TRUE(Game->shop_unlocked());
    ui->show_shop();
    EXPECT_EQ(label("shop_locked"), nullptr);
    EXPECT_NE(in_popup("shop0"), nullptr);
}

TEST_F(ProgressionPopupsTest, CrateAndGemShopWithTheirDailyLimits) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    test_record(*Game).level = 2;
    ui->show_shop();
    EXPECT_EQ(button("crate_claim")->text(), tr("CLAIM"));
    EXPECT_TRUE(has_text(in_popup("crate"), tr("DAILY_CRATE")));
    const int64_t coins = Game->coins();
    ASSERT_TRUE(click("crate_claim"));
    EXPECT_EQ(Game->coins(), coins + 100);
    // No frame runs between the press and this lookup, so the claim itself must have renewed the
    // popup.
    EXPECT_EQ(button("crate_claim")->text(), tr("TOMORROW"));
    EXPECT_TRUE(button("crate_claim")->disabled());

    // Daily 3: a count; daily -1: no count, never out; daily 0: no count, always out.
    auto buy = [&](int i) { return in_popup("shop" + std::to_string(i))->find_as<Button>("buy"); };
    // Gives null for an item that shows no count, which is how the unlimited item and the one that
    // is never for sale are told from a limited one.
    auto left = [&](int i) { return in_popup("shop" + std::to_string(i))->find_as<Label>("left"); };
    EXPECT_EQ(left(0)->text(), trf("LEFT_TODAY", 3));
    EXPECT_EQ(buy(0)->text(), "10");
    EXPECT_EQ(left(1), nullptr);
    EXPECT_FALSE(buy(1)->disabled());
    EXPECT_EQ(left(2), nullptr);
    EXPECT_TRUE(buy(2)->disabled());

    const int64_t gems = Game->gems();
    const int64_t bolts = Game->bolts();
    // The price is 10 gems for 5 bolts, and the daily count falls from 3 to 2.
    ASSERT_TRUE(click(buy(0)));
    EXPECT_EQ(Game->gems(), gems - 10);
    EXPECT_EQ(Game->bolts(), bolts + 5);
    EXPECT_EQ(left(0)->text(), trf("LEFT_TODAY", 2)) << "opened again";

    // Four gems against a price of 10: the press reaches the button but is refused, so gems and
    // bolts both stay as they were and the message says why.
    test_record(*Game).gems = 4;
    ASSERT_TRUE(click(buy(0)));
    EXPECT_EQ(Game->gems(), 4);
    EXPECT_EQ(Game->bolts(), bolts + 5);
    EXPECT_EQ(ui->toasts().back(), tr("NOT_ENOUGH"));
}

TEST_F(ProgressionPopupsTest, FreeBoltsAndBonusForgeAdvertisements) {
    ASSERT_NO_FATAL_FAILURE(start_ui(
        R"({"placements": {"free_bolts": {"cooldown_sec": 300, "amount": 25}, "bonus_forge": {"cooldown_sec": 360}}})"));
    // The record is still below the shop's unlock level; the advertisement buttons work there all
    // the same.
    ui->show_shop();
    EXPECT_EQ(button("ad_free_bolts")->text(), trf("AD_FREE_BOLTS", 25));
    EXPECT_EQ(button("ad_bonus_forge")->text(), tr("AD_BONUS_FORGE"));
    const int64_t bolts = Game->bolts();
    ASSERT_TRUE(click("ad_free_bolts"));
    ASSERT_TRUE(finish_ad(true));
    EXPECT_EQ(Game->bolts(), bolts + 25);
    EXPECT_EQ(ui->toasts().back(), "+25 " + tr("CUR_BOLTS"));
    EXPECT_EQ(ui->modal_name(), "shop");
    // The button that was just used says at once that it waits, and counts down.
    frames(1);
    EXPECT_TRUE(button("ad_free_bolts")->disabled());
    EXPECT_EQ(button("ad_free_bolts")->text(), trf("AD_WAIT", Fmt::clock(300)));
    // Cool-downs of advertisements run on ad_clock, apart from the clock that drives the factory
    // and the keys. After 60 s of the 300 s, 240 s are left; adding those 240 s ends the wait
    // exactly.
    ad_clock += 60.0;
    beat();
    EXPECT_EQ(button("ad_free_bolts")->text(), trf("AD_WAIT", Fmt::clock(240)));
    ad_clock += 240.0;
    beat();
    EXPECT_FALSE(button("ad_free_bolts")->disabled());
    EXPECT_EQ(button("ad_free_bolts")->text(), trf("AD_FREE_BOLTS", 25));

    const int64_t forges = Game->g.forges;
    ASSERT_TRUE(click("ad_bonus_forge"));
    ASSERT_TRUE(finish_ad(false));
    // An advertisement that was not watched to the end leaves the shop open and forges nothing,
    // and the button can be pressed again below without a wait.
    EXPECT_EQ(ui->modal_name(), "shop");
    EXPECT_EQ(Game->g.forges, forges);
    ASSERT_TRUE(click("ad_bonus_forge"));
    ASSERT_TRUE(finish_ad(true));
    // The reward is a forged item, so the popup that compares it takes the shop's place; the forge
    // counter rises by one as for any forge.
    EXPECT_EQ(ui->modal_name(), "compare");
    ASSERT_TRUE(ui->compare_item().has_value());
    EXPECT_EQ(Game->g.forges, forges + 1);
    EXPECT_EQ(Game->bolts(), bolts + 25) << "no bolt spent";

    ui->show_shop();
    EXPECT_FALSE(button("ad_free_bolts")->disabled()) << "its cool-down ran out above";
    EXPECT_TRUE(button("ad_bonus_forge")->disabled());
    EXPECT_EQ(button("ad_bonus_forge")->text(), trf("AD_WAIT", Fmt::clock(360)));
}

// ---- red dots ----------------------------------------------------------------------------------

// In every state below, a red dot shows exactly when the popup it leads to has a live button.
TEST_F(ProgressionPopupsTest, RedDotsPromiseOnlyWhatThePopupsOffer) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_hud();
    struct Case {
        const char* what;
        std::function<void()> set;
    };
    // Each entry changes only what it needs from the common start set in the loop, and many stand
    // on either side of a limit: 100 coins can pay a step, 99 cannot. With a raid requested the
    // entry is blocked, so the dot depends on the sweep, which needs a cleared floor. The
    // functions run later, inside the loop, and read clock and today at that moment.
    const std::vector<Case> cases = {
        {"fresh", [] {}},
        {"factory payable", [&] { test_record(*Game).best = 2; test_record(*Game).coins = 100; }},
        {"factory short", [&] { test_record(*Game).best = 2; test_record(*Game).coins = 99; }},
        {"factory upgrading", [&] { test_record(*Game).best = 2; test_record(*Game).forge_end = clock + 100; test_record(*Game).coins = 9999; }},
        {"factory maxed", [&] { test_record(*Game).best = 5; test_record(*Game).forge_lv = 5; test_record(*Game).coins = 9999; }},
        {"quest done", [&] { test_record(*Game).level = 2; }},
        {"quest claimed", [&] { test_record(*Game).level = 2; test_record(*Game).claimed = {0}; }},
        {"promotion", [&] { test_record(*Game).rank = 1; }},
        {"last rank", [&] { test_record(*Game).rank = 2; }},
        {"raid with keys", [&] { test_record(*Game).level = 4; }},
        {"raid requested, nothing cleared", [&] { test_record(*Game).level = 4; main->raid_request = true; }},
        {"raid requested, one cleared", [&] { test_record(*Game).level = 4; main->raid_request = true; test_record(*Game).raid_best = 1; }},
        {"raid no keys", [&] { test_record(*Game).level = 4; test_record(*Game).keys = 0; test_record(*Game).key_t = clock; }},
        {"raid locked", [&] { test_record(*Game).level = 3; }},
        {"crate claimed", [&] { test_record(*Game).crate_day = today; }},
    };
    // True when the open popup has at least one visible, enabled button with one of these names.
    // It walks the whole panel because several buttons share a name: each quest card has its own
    // "claim", and a lookup by name would give just one of them.
    auto live = [&](std::initializer_list<const char*> names) {
        bool any = false;
        for_each_control(ui->popup_panel(), [&](Control& c) {
            auto* b = dynamic_cast<Button*>(&c);
            if (!b || !b->is_visible_in_tree() || b->disabled()) return;
            for (const char* n : names)
                if (b->name == n) any = true;
        });
        return any;
    };
    for (const Case& k : cases) {
        test_record(*Game) = PlayerState{};
        // Some keys but fewer than the cap, with the wait starting now, so that keys are no
        // obstacle in any case except the one that takes them away.
        test_record(*Game).keys = 3;
        test_record(*Game).key_t = clock;
        // The request is kept on main and not in the player's record, so resetting the record does
        // not clear it; it would otherwise carry over into the following cases.
        main->raid_request = false;
        k.set();
        // Brings the dots in line with the edited record at once, so that no frames have to run.
        ui->refresh();
        const HudWidgets& h = ui->hud();
        // All four dots are read before any popup opens, so that they describe the state just set
        // and nothing that opening a popup might change.
        const bool factory_dot = h.factory_dot->visible();
        const bool rank_dot = h.rank_dot->visible();
        const bool raid_dot = h.nav[0].dot->visible();
        const bool shop_dot = h.nav[1].dot->visible();
        ui->show_factory();
        // Compared for equality, so both mistakes fail: a dot with nothing to do behind it, and a
        // live button that no dot announces.
        EXPECT_EQ(factory_dot, live({"pay"})) << k.what;
        ui->show_rank();
        EXPECT_EQ(rank_dot, live({"claim", "promote"})) << k.what;
        ui->show_raid();
        EXPECT_EQ(raid_dot, live({"enter", "sweep"})) << k.what;
        ui->show_shop();
        // Only the crate counts for the shop's dot; items that can be bought with gems do not
        // light it.
        EXPECT_EQ(shop_dot, live({"crate_claim"})) << k.what;
        ui->close_modal();
    }
}

// ---- fit -----------------------------------------------------------------------------------------

// On the game's own data and texts, in both languages, with the longest texts each popup can
// show (the advertisements waiting, the crate claimed, a timer running), in a portrait window at
// half and full size and in a landscape window: the panel stays on the screen and every control
// of the popup stays inside the panel.
TEST_F(ProgressionPopupsTest, EveryPopupFitsTheScreenInBothLanguages) {
    const char* names[] = {"campaign", "enemies", "forge", "levels", "ranks", "raid", "balance"};
    // Must stay in the same order as the names above, since both lists are walked with one index.
    // The documents are filled before start_ui(), so that the interface starts on the game's own
    // data.
    Json* into[] = {&docs.campaign, &docs.enemies, &docs.forge, &docs.levels, &docs.ranks, &docs.raid, &docs.balance};
    for (size_t i = 0; i < 7; ++i)
        ASSERT_TRUE(json_read_file(std::string(ZUL_SOURCE_DIR) + "/data/" + names[i] + ".json", *into[i])) << names[i];
    // All three placements are configured, so that each advertisement button can take up its room
    // in the panels.
    ASSERT_NO_FATAL_FAILURE(start_ui(R"({"placements": {"forge_skip": {"cooldown_sec": 240},
        "free_bolts": {"cooldown_sec": 300}, "bonus_forge": {"cooldown_sec": 360}}})"));
    ui->show_hud();
    struct State {
        const char* what;
        std::function<void()> set;
        std::function<void(ZulUI&)> open;
    };
    // The last factory level and the number of raid floors are taken from the database, so these
    // states stay at the end when the data grows. The others use values that make long texts, such
    // as 99999 coins or a timer of 40000 s, which is over 11 hours.
    const std::vector<State> states = {
        {"factory locked", [] {}, [](ZulUI& u) { u.show_factory(); }},
        {"factory paying", [&] { test_record(*Game).best = 40; test_record(*Game).forge_lv = 3; test_record(*Game).coins = 99999; }, [](ZulUI& u) { u.show_factory(); }},
        {"factory timer", [&] { test_record(*Game).best = 40; test_record(*Game).forge_lv = 3; test_record(*Game).forge_end = clock + 40000;
                                test_record(*Game).turbo = 99; }, [](ZulUI& u) { u.show_factory(); }},
        {"factory last", [&] { test_record(*Game).best = 40; test_record(*Game).forge_lv = DB->forge_max(); }, [](ZulUI& u) { u.show_factory(); }},
        {"rank", [&] { test_record(*Game).rank = 2; test_record(*Game).level = 18; test_record(*Game).claimed = {0}; }, [](ZulUI& u) { u.show_rank(); }},
        {"raid locked", [] {}, [](ZulUI& u) { u.show_raid(); }},
        {"raid", [&] { test_record(*Game).level = 20; test_record(*Game).raid_best = 1; test_record(*Game).keys = 1; }, [](ZulUI& u) { u.show_raid(); }},
        {"raid done", [&] { test_record(*Game).level = 20; test_record(*Game).raid_best = int64_t(DB->raid_floors().size()); },
         [](ZulUI& u) { u.show_raid(); }},
        {"shop locked", [] {}, [](ZulUI& u) { u.show_shop(); }},
        {"shop", [&] { test_record(*Game).level = 20; test_record(*Game).crate_day = today; }, [](ZulUI& u) { u.show_shop(); }},
    };
    struct Viewport {
        int w, h;
    };
    // Three windows, two languages and ten states make 60 panels to measure.
    for (const Viewport v : {Viewport{540, 960}, Viewport{1080, 1920}, Viewport{960, 540}})
    for (const char* code : {"en", "vi"}) {
        canvas->set_viewport(v.w, v.h);
        lang->set_language(code);
        // The HUD is shown again after the window and the language have changed, and two frames
        // run before anything is measured.
        ui->show_hud();
        frames(2);
        // Canvas units need not equal window pixels, so only the orientation is compared.
        ASSERT_EQ(canvas->canvas_size().x > canvas->canvas_size().y, v.w > v.h);
        for (const State& s : states) {
            test_record(*Game) = PlayerState{};
            s.set();
            // The waiting advertisements have the longest button texts.
            if (std::string(s.what) == "shop" && Ads->seconds_until("free_bolts") == 0) {
                // The reward is ignored; the advertisement is watched only to start its cool-down.
                // That happens once for the whole test, because ad_clock is not moved and the wait
                // is still running in every later window and language.
                ads->show_rewarded("free_bolts", [](bool) {});
                ASSERT_TRUE(finish_ad(true));
                ads->show_rewarded("bonus_forge", [](bool) {});
                ASSERT_TRUE(finish_ad(true));
            }
            s.open(*ui);
            frames(30);
            // Names the exact combination in each message, since the checks carry on after a
            // failure and the same ones run for every panel.
            const std::string where =
                std::to_string(v.w) + "x" + std::to_string(v.h) + " " + code + " " + s.what;
            const Rect2 panel = ui->popup_panel()->visual_rect();
            const Vec2 screen = canvas->canvas_size();
            EXPECT_GE(panel.x, 0.0f) << where;
            EXPECT_GE(panel.y, 0.0f) << where;
            EXPECT_LE(panel.x + panel.w, screen.x) << where;
            EXPECT_LE(panel.y + panel.h, screen.y) << where;
            // What shows of each control (lines taller than the window scroll inside the panel)
            // stays inside the panel, and no text is squeezed to fit: drawn at 80 % of its size
            // or more, and no wider than its own rectangle.
            for (const UiControlInfo& info : visible_controls(*ui->popup_panel())) {
                const Rect2 r = info.hit;
                // One unit of tolerance on each side: with the panel's left edge at 20, a control
                // at 19 passes and one at 18 does not. The panel itself gets no such allowance
                // against the screen.
                const bool inside = r.x >= panel.x - 1 && r.y >= panel.y - 1 && r.x + r.w <= panel.x + panel.w + 1 &&
                                    r.y + r.h <= panel.y + panel.h + 1;
                EXPECT_TRUE(inside) << where << ": '" << info.name << "' sticks out of the panel";
                // Controls without text have no font size, and the checks below concern text only.
                if (info.font <= 0.0f) continue;
                EXPECT_GE(info.scale, 0.8f) << where << ": '" << info.text << "' squeezed";
                if (auto* l = dynamic_cast<Label*>(info.control))
                    EXPECT_LE(l->text_layout().width, l->current_rect().w + 1.0f) << where << ": '" << info.text << "' cut";
            }
            ui->close_modal();
            frames(1);
        }
    }
}
