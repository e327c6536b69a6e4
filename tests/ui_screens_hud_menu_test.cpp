// The interface screens, headless with a canvas (layout and hit tests without GL): the HUD's lines
// and controls, the menu's buttons and advertisement, the popup frame and its dim background,
// toasts, hiding the whole layer, rebuilding on a language change, and the save's warning line.
#include <fstream>

#include "addons/vemo_core/fmt.h"
#include "engine/core/json_read.h"
#include "tests/ui_fixture.h"
#include "tests/record_fixture.h"
#include "scripts/ui_colors.h"

using namespace zul;
using namespace zul::testdata;

namespace {

// These tests build the interface with start_ui(), act on it through presses, canvas clicks or the
// calls and signals a run would send, and then read the widgets back. ui->hud() and ui->menu()
// hand out pointers into the screen that stands now; a rebuild replaces those widgets, so a test
// looks them up again or keeps an old pointer just to compare identity. Time moves with frames(),
// 60 to the second, and waits are counted against a refresh beat of half a second. A click at a
// widget's centre needs a frame first, so that the layout has given it a place.
class UiScreensTest : public UiTest {};

}  // namespace

// ---- HUD ---------------------------------------------------------------------------------------

TEST_F(UiScreensTest, HudLocationAndWaveLines) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_hud();
    const HudWidgets& h = ui->hud();
    ASSERT_NE(h.stage, nullptr);
    EXPECT_EQ(h.stage->text(), "");  // empty until the run loop fills it
    EXPECT_EQ(h.wave->text(), "");

    ui->stage_started(1);
    EXPECT_EQ(h.world->text(), trf("WORLD_N", DB->world_of(1) + 1, DB->world_name(DB->world_of(1))));
    EXPECT_EQ(h.stage->text(), tr("STAGE") + " " + DB->stage_label(1));
    const int64_t max_rounds = json_int_at(DB->bal, "max_rounds", 0);
    // Waves are counted from 0 in the call and from 1 on the screen: index 1 of 3 reads as wave 2
    // of 3, and the round stands at 0 until set_round.
    ui->wave_started(1, 3, {});
    EXPECT_EQ(h.wave->text(), trf("WAVE_LINE", 2, 3, 0, max_rounds));
    // The interface learns a new wave from Main's signal; a round keeps that wave.
    main->wave_began.emit(2, 3, {});
    EXPECT_EQ(h.wave->text(), trf("WAVE_LINE", 3, 3, 0, max_rounds));
    ui->set_round(7);
    EXPECT_EQ(h.wave->text(), trf("WAVE_LINE", 3, 3, 7, max_rounds));
    EXPECT_EQ(ui->round(), 7);

    // Raid floors are counted from 0 as well, so floor 4 is shown as 5. The raid title takes the
    // place of the world's name.
    ui->raid_started(4);
    EXPECT_EQ(h.world->text(), tr("RAID_TITLE"));
    EXPECT_EQ(h.stage->text(), trf("FLOOR", 5));

    // A rebuild starts with empty lines again.
    ui->show_hud();
    EXPECT_EQ(ui->hud().stage->text(), "");
    EXPECT_EQ(ui->hud().wave->text(), "");
    // Forty frames are about 0.67 s, longer than one refresh beat, so the periodic refresh has run
    // and has not brought the raid's lines back.
    frames(40);
    EXPECT_EQ(ui->hud().stage->text(), "");
}

TEST_F(UiScreensTest, FastPlayWritesTheLinesOnTheBeat) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_hud();
    // In fast play the two calls below store what they are told but leave the labels alone; the
    // periodic refresh writes them. 31 frames is just over the half second that one beat takes.
    main->fast = true;
    ui->stage_started(2);
    ui->wave_started(0, 2, {});
    EXPECT_EQ(ui->hud().stage->text(), "");  // not yet: written by the periodic refresh
    frames(31);
    EXPECT_EQ(ui->hud().stage->text(), tr("STAGE") + " " + DB->stage_label(2));
    EXPECT_EQ(ui->hud().wave->text(),
              trf("WAVE_LINE", 1, 2, 0, json_int_at(DB->bal, "max_rounds", 0)));
}

TEST_F(UiScreensTest, ForgeButtonFollowsTheBoltsInTheNextFrame) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    test_record(*Game).bolts = 0;
    ui->show_hud();
    EXPECT_TRUE(ui->hud().forge->disabled());
    frames(2);
    // A single frame follows this change, far less than the half-second beat, so the button and
    // the bolt counter have to follow the record by the frame and not by the periodic refresh.
    Game->add("bolts", 5);
    frames(1);
    EXPECT_FALSE(ui->hud().forge->disabled());
    EXPECT_EQ(ui->hud().forge->text(), tr("FORGE") + "  5");
    EXPECT_EQ(ui->hud().bolts->text(), "5");
}

TEST_F(UiScreensTest, SpeedButtonCycles) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    main->start_play();
    struct Case {
        int64_t before;
        int64_t after;
    };
    // The cases cover the whole cycle, including the wrap from 3 back to 1. The speed is written
    // into the record before each press, so a case does not depend on the result of the one before
    // it.
    for (Case c : {Case{1, 2}, Case{2, 3}, Case{3, 1}}) {
        test_record(*Game).speed = c.before;
        ui->hud().speed->press();
        EXPECT_EQ(Game->g.speed, c.after) << c.before;
        EXPECT_EQ(ui->hud().speed->text(), "x" + std::to_string(c.after));
    }
}

TEST_F(UiScreensTest, LockedAutoButtonOnlyToasts) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_hud();
    ASSERT_FALSE(Game->auto_unlocked());
    // Drawn as disabled, with its readable label, yet still taking the press that explains it.
    EXPECT_EQ(ui->hud().auto_btn->current_look(), ButtonLook::DISABLED);
    // Look and state are set apart on purpose here: a button that is really disabled would swallow
    // the press, and the toast naming the unlock level would not appear.
    EXPECT_FALSE(ui->hud().auto_btn->disabled());
    ui->hud().auto_btn->press();
    EXPECT_FALSE(Game->g.auto_forge);
    ASSERT_FALSE(ui->toasts().empty());
    EXPECT_EQ(ui->toasts().back(), trf("AUTO_LOCKED", json_int_at(json_at(DB->bal, "unlock"), "auto_forge", 0)));

    test_record(*Game).forge_lv = 10;  // past every unlock
    ASSERT_TRUE(Game->auto_unlocked());
    // No frame and no refresh runs between the new forge level and this press, so the press itself
    // has to test the lock rather than rely on the look drawn earlier.
    ui->hud().auto_btn->press();
    EXPECT_TRUE(Game->g.auto_forge);
    EXPECT_EQ(ui->hud().auto_btn->text(), tr("AUTO") + "\n" + tr("ON"));
    EXPECT_FLOAT_EQ(ui->hud().auto_btn->opacity(), 1.0f);
}

TEST_F(UiScreensTest, ExperienceBarIsFullAtTheCap) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_hud();
    test_record(*Game).level = Game->level_cap();
    // Zero experience would normally draw an empty bar. At the level cap there is no next level to
    // fill towards, so the bar has to treat the cap as its own case and show full.
    test_record(*Game).exp = 0;
    ui->refresh();
    EXPECT_DOUBLE_EQ(ui->hud().xp->ratio(), 1.0);
    EXPECT_EQ(ui->hud().rank->text(),
              trf("RANK_LINE", DB->rank_name(Game->rank()), Game->level(), Game->level_cap()));
}

TEST_F(UiScreensTest, GearTilesShowTheEquippedItems) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    GearItem item;
    item.slot = 2;
    item.rarity = 1;
    item.lv = 7;
    // The item is equipped before show_hud(), so the tiles are built with it: slot 2 is filled and
    // slot 0 stays empty for the comparison below.
    Game->equip(item);
    ui->show_hud();
    const HudWidgets& h = ui->hud();
    ASSERT_EQ(h.tiles.size(), 8u);
    const HudTile& full = h.tiles[2];
    EXPECT_EQ(full.level->text(), trf("LV_SHORT", 7));
    EXPECT_FLOAT_EQ(full.icon->opacity(), 1.0f);
    EXPECT_EQ(full.icon->image(), ui->tex.at("slot_tracks"));
    EXPECT_EQ(full.button->style(ButtonLook::NORMAL).border_color, DB->rarity_color(1));
    const HudTile& empty = h.tiles[0];
    ASSERT_FALSE(Game->gear(0).has_value());
    EXPECT_EQ(empty.level->text(), "");
    // An empty slot shows its icon's outline, at full strength.
    EXPECT_FLOAT_EQ(empty.icon->opacity(), 1.0f);
    EXPECT_EQ(empty.icon->image(), ui->tex.at("slot_cannon_empty"));
    ASSERT_TRUE(empty.icon->image());
    // A filled tile's border takes the colour of the item's rarity; an empty one keeps a faint
    // border of 12 % opacity, so the two differ by more than the icon.
    EXPECT_FLOAT_EQ(empty.button->style(ButtonLook::NORMAL).border_color.a, 0.12f);
    // Laid out, every tile's icon shows its subject over at least 55 % of the tile's height.
    frames(1);
    for (const HudTile& t : h.tiles) {
        const std::shared_ptr<const Image>& img = t.icon->image();
        ASSERT_TRUE(img);
        // The start values lie outside the image on opposite ends. If no pixel qualified, bottom -
        // top + 1 would be minus the image height, shown would turn negative, and the check would
        // fail instead of passing on a blank icon.
        int top = img->height, bottom = -1;
        // Finds the first and last pixel rows that hold a pixel of at least half opacity (128 of
        // 255), so that transparent margins in the image do not count as icon.
        for (int y = 0; y < img->height; ++y)
            for (int x = 0; x < img->width; ++x)
                if (img->at(x, y).a >= 128) top = std::min(top, y), bottom = std::max(bottom, y);
        // Scales the subject's share of the image to its drawn height. With the subject on rows 10
        // to 89 of a 100-row image drawn 150 high, shown is 150 * 80 / 100 = 120, enough for a
        // tile of 200, which asks for 110.
        const float shown = t.icon->image_rect().h * float(bottom - top + 1) / float(img->height);
        // Without a layout the heights would be 0, and the comparison below could pass as 0 >= 0
        // without having measured anything.
        ASSERT_GT(t.button->rect().h, 100.0f) << t.button->name << " is laid out";
        EXPECT_GE(shown, 0.55f * t.button->rect().h) << t.button->name;
    }
    // A press on the tile, anywhere over its icon, opens the slot's popup.
    click(center_of(full.button));
    EXPECT_EQ(ui->modal_name(), "gear_info");
}

TEST_F(UiScreensTest, NavigationAndPowerPanelOpenTheirPopups) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    main->start_play();
    frames(1);
    const std::vector<std::pair<std::string, std::string>> expect = {
        {"NAV_RAID", "raid"}, {"NAV_SHOP", "shop"}, {"NAV_STATS", "stats"}, {"NAV_MAP", "map"}, {"SETTINGS", "settings"}};
    // The loop uses one index for both lists, so equal sizes have to be certain before it starts;
    // the order of the buttons is part of the check.
    ASSERT_EQ(ui->hud().nav.size(), expect.size());
    for (size_t i = 0; i < expect.size(); ++i) {
        // An open popup's dim covers the navigation and would take the next click, so the previous
        // popup is closed and given a frame to go.
        ui->close_modal();
        frames(1);
        EXPECT_EQ(ui->hud().nav[i].key, expect[i].first);
        click(center_of(ui->hud().nav[i].button));
        EXPECT_EQ(ui->modal_name(), expect[i].second) << expect[i].first;
    }
    ui->close_modal();
    frames(1);
    canvas->pointer_down(center_of(ui->hud().power));  // opens on the press going down
    EXPECT_EQ(ui->modal_name(), "stats");
    // The press is completed after the check, so the canvas is not left with a pointer held down.
    canvas->pointer_up(center_of(ui->hud().power));
}

TEST_F(UiScreensTest, FactoryLineAndDot) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_hud();
    ASSERT_FALSE(Game->forge_unlocked());
    EXPECT_EQ(ui->hud().factory->text(), tr("FACTORY") + "\n" + tr("LOCKED_SHORT"));
    EXPECT_FALSE(ui->hud().factory_dot->visible());
}

// ---- menu --------------------------------------------------------------------------------------

TEST_F(UiScreensTest, MenuPlayMapAndSettings) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ASSERT_EQ(ui->screen(), "menu");
    const MenuWidgets& m = ui->menu();
    ASSERT_NE(m.play, nullptr);
    EXPECT_EQ(m.ad, nullptr);  // the advertisement is not offered
    EXPECT_EQ(m.update, nullptr);
    EXPECT_EQ(m.news, nullptr);
    frames(1);
    click(center_of(m.map));
    EXPECT_EQ(ui->modal_name(), "map");
    ui->close_modal();
    frames(1);
    click(center_of(ui->menu().settings));
    EXPECT_EQ(ui->modal_name(), "settings");
    ui->close_modal();
    frames(1);
    click(center_of(ui->menu().play));
    EXPECT_EQ(main->state, Main::State::PLAY);
    EXPECT_EQ(ui->screen(), "hud");
    // The widget pointers of a screen are cleared when it is replaced. A null play button
    // therefore tells that the menu is gone, and code that holds on to ui->menu() can test for it
    // rather than follow a stale pointer.
    EXPECT_EQ(ui->menu().play, nullptr);
    EXPECT_NE(ui->hud().coins, nullptr);
}

TEST_F(UiScreensTest, MenuShowsUpdateAndNews) {
    ASSERT_NO_FATAL_FAILURE(start_ui(R"({"placements": {}})",
                                     Json{{"latest_version", "2.0.0"}, {"update_url", "https://example.com/z"},
                                          {"news", "Double coins this weekend"}}));
    // Checked first, so that a missing button further down points at the menu and not at the
    // remote values it is built from.
    ASSERT_TRUE(Remote->update_available);
    ui->show_menu();
    ASSERT_NE(ui->menu().update, nullptr);
    ASSERT_NE(ui->menu().news, nullptr);
    EXPECT_EQ(ui->menu().news->text(), "Double coins this weekend");
}

TEST_F(UiScreensTest, FreeBoltsAdvertisement) {
    ASSERT_NO_FATAL_FAILURE(start_ui(R"({"placements": {"free_bolts": {"cooldown_sec": 300, "amount": 25}}})"));
    ui->show_menu();
    ASSERT_NE(ui->menu().ad, nullptr);
    EXPECT_FALSE(ui->menu().ad->disabled());
    EXPECT_EQ(ui->menu().ad->text(), trf("AD_FREE_BOLTS", 25));
    const int64_t bolts = Game->bolts();

    // Not earned: nothing changes, the same menu stays.
    Button* ad_btn = ui->menu().ad;
    ad_btn->press();
    ASSERT_TRUE(pending_ad);
    const size_t toasts = ui->toasts().size();
    // std::exchange empties pending_ad before the answer is delivered. The ASSERT_TRUE after the
    // second press can then hold only if that press asked for an advertisement of its own.
    std::exchange(pending_ad, nullptr)(false);
    EXPECT_EQ(Game->bolts(), bolts);
    EXPECT_EQ(ui->toasts().size(), toasts);
    EXPECT_EQ(ui->menu().ad, ad_btn);

    // Earned: bolts, a toast, and a rebuilt menu that shows the cooldown.
    ui->menu().ad->press();
    ASSERT_TRUE(pending_ad);
    std::exchange(pending_ad, nullptr)(true);
    EXPECT_EQ(Game->bolts(), bolts + 25);
    ASSERT_FALSE(ui->toasts().empty());
    EXPECT_EQ(ui->toasts().back(), "+25 " + tr("CUR_BOLTS"));
    ASSERT_NE(ui->menu().ad, nullptr);
    // The old address is only compared, not read through, since the rebuild may already have
    // destroyed that button.
    EXPECT_NE(ui->menu().ad, ad_btn);
    EXPECT_EQ(ui->menu().bolts->text(), std::to_string(bolts + 25));
    if (Ads->seconds_until("free_bolts") > 0) {
        EXPECT_TRUE(ui->menu().ad->disabled());
        EXPECT_EQ(ui->menu().ad->text(), trf("AD_WAIT", Fmt::clock(double(Ads->seconds_until("free_bolts")))));
    }
}

TEST_F(UiScreensTest, MenuIsNotRefreshed) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    const std::string coins = ui->menu().coins->text();
    Game->add("coins", 1000);
    // This is longer than a refresh beat, which would have rewritten a coin counter on the HUD.
    // The menu keeps the text it was built with until something rebuilds it.
    frames(40);
    EXPECT_EQ(ui->menu().coins->text(), coins);
}

// ---- shell -------------------------------------------------------------------------------------

TEST_F(UiScreensTest, DimBackgroundClosesThePopupButThePanelDoesNot) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_factory();
    frames(1);
    ASSERT_NE(ui->popup_panel(), nullptr);
    const Rect2 panel = ui->popup_panel()->visual_rect();
    // The panel lies over the dim, so a press on it must stop there. If it fell through, a player
    // who just missed a button would lose the popup.
    click(panel.center());
    EXPECT_TRUE(ui->modal_open());
    // The point is derived from the panel so that it follows the layout: a panel at x 100, y 400
    // with a height of 900 is clicked at 104, 1360.
    click({panel.x + 4.0f, panel.y + panel.h + 60.0f});  // below the panel, on the dim background
    EXPECT_FALSE(ui->modal_open());
    frames(1);
    // modal_open() answers at once, while the popup's nodes are counted a frame later, when their
    // removal has had time to happen.
    EXPECT_EQ(popup_frames(), 0u);
}

TEST_F(UiScreensTest, CloseButtonAndNewestPopupWins) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_factory();
    ui->show_shop();
    EXPECT_EQ(ui->modal_name(), "shop");
    frames(1);
    // Opening the shop must take the factory popup away, not just cover it; a second frame left
    // behind would keep its own dim and go on catching presses.
    EXPECT_EQ(popup_frames(), 1u);
    auto* close = dynamic_cast<Button*>(ui->popup_panel()->find("close"));
    ASSERT_NE(close, nullptr);
    click(center_of(close));
    EXPECT_FALSE(ui->modal_open());
}

TEST_F(UiScreensTest, ToastsStackAndFadeAlsoWhilePaused) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    tree->paused = true;
    ui->toast("first");
    // The gap of 30 frames gives the two toasts different ages, so the checks below can tell that
    // each runs on its own time: when the first is 2.0 s old, the second is 1.5 s old.
    frames(30);
    ui->toast("second", Color::from_hex(ui_colors::GOOD));
    Control* col = ui->toast_column();
    ASSERT_EQ(col->child_count(), 2u);
    auto text_of = [](Node* t) { return dynamic_cast<Label*>(t->child(0))->text(); };
    EXPECT_EQ(text_of(col->child(0)), "first");
    EXPECT_EQ(text_of(col->child(1)), "second");
    frames(90);  // 2.0 s: the first is fading
    auto* first = dynamic_cast<Control*>(col->child(0));
    EXPECT_LT(first->opacity(), 1.0f);
    EXPECT_GT(first->opacity(), 0.0f);
    frames(15);  // 2.25 s: the first is gone
    ASSERT_EQ(col->child_count(), 1u);
    EXPECT_EQ(text_of(col->child(0)), "second");
    // This brings the second toast to 145 frames, about 2.4 s. It was still there at 105 frames,
    // so it has lived out its own time and was not removed along with the first.
    frames(40);
    EXPECT_EQ(col->child_count(), 0u);
}

TEST_F(UiScreensTest, HideAllHidesTheWholeLayer) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    EXPECT_EQ(ui->layer()->parent(), canvas);
    EXPECT_EQ(ui->bars->parent(), ui->layer());
    ui->hide_all = true;
    frames(1);
    // The bars and the root are asked separately because they are different branches;
    // is_visible_in_tree() also counts a hidden ancestor, so hiding the layer above both is
    // enough.
    EXPECT_FALSE(ui->bars->is_visible_in_tree());
    EXPECT_FALSE(ui->root->is_visible_in_tree());
    ui->hide_all = false;
    frames(1);
    EXPECT_TRUE(ui->root->is_visible_in_tree());
}

TEST_F(UiScreensTest, LanguageChangeRebuildsAndClosesThePopup) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    // Kept as a mark of identity: a different title label after the toggle proves that the menu
    // was built anew and not merely given new texts.
    Label* title = ui->menu().title;
    ui->show_map();
    Lang->toggle();
    EXPECT_FALSE(ui->modal_open());
    EXPECT_EQ(ui->screen(), "menu");
    EXPECT_NE(ui->menu().title, title);
    EXPECT_EQ(ui->menu().play->text(), tr("PLAY"));

    Lang->toggle();  // back to English
    main->start_play();
    // These three calls stand in for the run loop, so the HUD has a stage, a wave and a round to
    // carry over the language change. Wave 0 and round 3 come back below as 1 and 3.
    ui->stage_started(1);
    ui->wave_started(0, 2, {});
    ui->set_round(3);
    ASSERT_EQ(Lang->current, "en");
    const std::string world_en = ui->hud().world->text();
    // rfind with position 0 can match only at the start of the text, so a result of 0 means the
    // text begins with that word.
    EXPECT_EQ(world_en.rfind("World ", 0), 0u);
    Lang->toggle();
    EXPECT_EQ(ui->screen(), "hud");
    // Every line of the rebuilt HUD shows at once, in the new language, nothing left empty.
    EXPECT_EQ(ui->hud().world->text().rfind("Thế giới ", 0), 0u) << ui->hud().world->text();
    // No frame has run since the toggle, so the rebuild itself must refill the lines from the
    // remembered stage, wave and round. A plain show_hud() differs: it starts with empty lines.
    EXPECT_EQ(ui->hud().stage->text(), tr("STAGE") + " " + DB->stage_label(1));
    EXPECT_EQ(ui->hud().stage->text().rfind("Màn ", 0), 0u);
    EXPECT_EQ(ui->hud().wave->text().rfind("Đợt 1/", 0), 0u) << ui->hud().wave->text();
    EXPECT_NE(ui->hud().wave->text().find("Hiệp 3/"), std::string::npos) << ui->hud().wave->text();
    EXPECT_EQ(ui->hud().forge->text().rfind(tr("FORGE"), 0), 0u);
    Lang->toggle();
    // Getting the exact first text back shows that the line is made from the stored stage in each
    // language, with nothing lost on the way.
    EXPECT_EQ(ui->hud().world->text(), world_en);
}

TEST_F(UiScreensTest, WithoutCanvasTheScreensStayOutOfTheTree) {
    ASSERT_NO_FATAL_FAILURE(start());
    ZulUI* u = main->ui;
    // The health bars stay in the tree for the arena; the screens are built but not walked.
    EXPECT_TRUE(u->bars->is_inside_tree());
    EXPECT_FALSE(u->root->is_inside_tree());
    u->show_hud();
    ASSERT_NE(u->hud().coins, nullptr);
    u->toast("hello");
    EXPECT_EQ(u->toast_column()->child_count(), 1u);
    frames(140);  // past the toast's 2.2 s
    EXPECT_EQ(u->toast_column()->child_count(), 0u);
    // A press that replaces its own screen is safe off the tree too.
    u->show_menu();
    // The pressed button belongs to the menu that its own handler replaces, so it has to outlive
    // the press. The two frames afterwards let any removal that was put off take place.
    u->menu().play->press();
    EXPECT_EQ(u->screen(), "hud");
    frames(2);
    EXPECT_NE(u->hud().forge, nullptr);
}

// ---- settings and pause ------------------------------------------------------------------------

TEST_F(UiScreensTest, SettingsOfferTheMainMenuOnlyDuringPlay) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_settings();
    EXPECT_EQ(ui->popup_panel()->find("main_menu"), nullptr);
    EXPECT_NE(ui->popup_panel()->find("sound"), nullptr);
    main->start_play();
    // The settings are opened a second time because the popup chooses its buttons when it is
    // built; the one opened over the menu has no main_menu button to find.
    ui->show_settings();
    auto* back = dynamic_cast<Button*>(ui->popup_panel()->find("main_menu"));
    ASSERT_NE(back, nullptr);
    back->press();
    EXPECT_EQ(main->state, Main::State::MENU);
    EXPECT_EQ(ui->screen(), "menu");
}

TEST_F(UiScreensTest, LanguageButtonSwitchesAndReopensTheSettings) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_settings();
    auto* lang_btn = dynamic_cast<Button*>(ui->popup_panel()->find("language"));
    ASSERT_NE(lang_btn, nullptr);
    EXPECT_NE(lang_btn->text().find("English"), std::string::npos);
    Label* title = ui->menu().title;
    lang_btn->press();
    EXPECT_EQ(Lang->current, "vi");
    EXPECT_NE(ui->menu().title, title);  // the menu was rebuilt underneath
    EXPECT_EQ(ui->modal_name(), "settings");
    // The press closed the popup that held the first button, so it is looked up again in the
    // reopened one; the old pointer must not be used any more.
    lang_btn = dynamic_cast<Button*>(ui->popup_panel()->find("language"));
    ASSERT_NE(lang_btn, nullptr);
    EXPECT_NE(lang_btn->text().find("Tiếng Việt"), std::string::npos);
    frames(1);
    EXPECT_EQ(popup_frames(), 1u);
}

TEST_F(UiScreensTest, LandscapePutsTheInterfaceInAColumnBesideTheStageAndResizesLive) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    main->start_play();
    struct Case {
        int w, h;
        bool landscape;
    };
    // Turned on its side, back upright, and on its side again: every change applies live.
    for (const Case& c : {Case{960, 540, true}, Case{540, 960, false}, Case{1600, 900, true}}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        canvas->set_viewport(c.w, c.h);
        frames(2);
        const Vec2 size = canvas->canvas_size();
        EXPECT_EQ(ui->landscape(), c.landscape);
        // The camera's framing follows the shape of the window too, so both the interface and the
        // arena have to hear of every resize.
        EXPECT_EQ(main->arena->portrait_cam, !c.landscape);
        const Rect2 r = ui->root->rect();
        if (c.landscape) {
            // A portrait column at the right edge; the stage is framed in the rest.
            EXPECT_NEAR(r.w, ZulUI::LANDSCAPE_COLUMN_W, 0.01);
            EXPECT_NEAR(r.x + r.w, size.x, 0.01);
            EXPECT_NEAR(r.h, size.y, 0.01);
            // The stage's width is a fraction of the canvas, not a length: a column of 1000 on a
            // canvas 2500 wide leaves (2500 - 1000) / 2500 = 0.6.
            EXPECT_NEAR(main->arena->stage_width(), (size.x - r.w) / size.x, 1e-4);
        } else {
            EXPECT_EQ(r, (Rect2{0, 0, size.x, size.y}));
            EXPECT_FLOAT_EQ(main->arena->stage_width(), 1.0f);
        }
        // Every HUD control lies inside the interface's area.
        std::vector<Control*> stack{ui->root};
        // Walks the tree with a stack of its own. Hidden controls are not pushed, which leaves out
        // all that lies below them; containers are walked for their children, but only buttons are
        // measured.
        while (!stack.empty()) {
            Control* k = stack.back();
            stack.pop_back();
            for (const auto& ch : k->children())
                if (auto* cc = dynamic_cast<Control*>(ch.get()); cc && cc->visible()) stack.push_back(cc);
            if (k == ui->root || !dynamic_cast<Button*>(k)) continue;
            const Rect2 b = k->visual_rect();
            // The left and right edges are compared, the direction in which a landscape column is
            // narrow. Half a unit is allowed for rounding in the layout.
            EXPECT_GE(b.x, r.x - 0.5f) << k->name;
            EXPECT_LE(b.x + b.w, r.x + r.w + 0.5f) << k->name;
        }
    }
}

TEST_F(UiScreensTest, BatterySaverLineSwitchesTheCapAndIsRemembered) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    const std::string settings = dir + "/settings.json";
    {
        std::ofstream out(settings);
        // The file starts with two unrelated settings, so the checks below can tell whether
        // writing the battery line keeps what it does not own.
        out << R"({"lang": "en", "sfx": false})";
    }
    SettingsStore store(settings);
    main->battery = BatterySaver(&store);
    // Opens a new store on each call, so the answer comes from what was written to the file and
    // not from a value held in memory by the store in use.
    auto saver_in_file = [&] {
        SettingsStore fresh(settings);
        return BatterySaver(&fresh).on();
    };
    EXPECT_FALSE(main->battery.on());
    ui->show_settings();
    auto* line = dynamic_cast<Button*>(ui->popup_panel()->find("battery_saver"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Battery saver: Off");
    line->press();
    EXPECT_TRUE(main->battery.on());
    EXPECT_EQ(main->battery.frame_rate(), 30);
    EXPECT_EQ(ui->modal_name(), "settings");  // reopened with the new state
    line = dynamic_cast<Button*>(ui->popup_panel()->find("battery_saver"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Battery saver: On");
    // Remembered beside the other settings, which are kept.
    Json doc;
    ASSERT_TRUE(json_read_file(settings, doc));
    // The fallback is the opposite of the expected value here and for sfx, so a key missing from
    // the file fails the check instead of passing by its default.
    EXPECT_EQ(doc.value("battery_saver", false), true);
    EXPECT_EQ(doc.value("lang", std::string()), "en");
    EXPECT_EQ(doc.value("sfx", true), false);
    EXPECT_TRUE(saver_in_file());
    line->press();
    EXPECT_FALSE(saver_in_file());
    EXPECT_EQ(main->battery.frame_rate(), 60);
    main->battery = BatterySaver();  // the store above ends with this test
}

TEST_F(UiScreensTest, EveryWayOutOfThePauseUnpauses) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    main->start_play();
    frames(1);
    struct Case {
        const char* name;
        std::function<void()> leave;
    };
    // These are the ways to leave the pause, as actions to run. They share one rule: the tree must
    // run again however the popup goes, or the game would stay frozen with no popup to resume it.
    const std::vector<Case> cases = {
        {"resume", [&] { dynamic_cast<Button*>(ui->popup_panel()->find("resume"))->press(); }},
        {"close", [&] { dynamic_cast<Button*>(ui->popup_panel()->find("close"))->press(); }},
        {"dim", [&] {
             const Rect2 p = ui->popup_panel()->visual_rect();
             click({p.x + 4.0f, p.y + p.h + 60.0f});
         }},
        {"another popup", [&] { ui->show_factory(); }},
        {"settings", [&] { dynamic_cast<Button*>(ui->popup_panel()->find("settings"))->press(); }},
        {"change of screen", [&] { ui->show_hud(); }},
    };
    for (const Case& c : cases) {
        // Some cases leave a popup open, such as the factory or the settings, so each round begins
        // by clearing it.
        ui->close_modal();
        ui->show_pause();
        ASSERT_TRUE(tree->paused) << c.name;
        // The dim case reads the panel's rectangle, which is known once a frame has laid it out.
        frames(1);
        c.leave();
        EXPECT_FALSE(tree->paused) << c.name;
        // Compares with the name and not with an open popup in general, because two of the cases
        // rightly end with another popup on the screen.
        EXPECT_NE(ui->modal_name(), "pause") << c.name;
    }
}

TEST_F(UiScreensTest, PauseReplacesAPopupAndIgnoresASecondRequest) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    main->start_play();
    ui->show_shop();
    ui->show_pause();
    EXPECT_EQ(ui->modal_name(), "pause");
    EXPECT_TRUE(tree->paused);
    Control* panel = ui->popup_panel();
    ui->show_pause();
    // The same panel address shows that the second request did nothing: a pause closed and opened
    // again would have a new panel and might have lost the paused state between.
    EXPECT_EQ(ui->popup_panel(), panel);
    EXPECT_TRUE(tree->paused);
    // Leaving for the main menu is one more way out of the pause, and it has to unpause as well,
    // or the menu would stand over a stopped tree.
    dynamic_cast<Button*>(panel->find("main_menu"))->press();
    EXPECT_FALSE(tree->paused);
    EXPECT_EQ(main->state, Main::State::MENU);
}

// ---- stats and map -----------------------------------------------------------------------------

TEST_F(UiScreensTest, StatsPopupColoursResistancesApartAndShowsNoPlusSign) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ui->show_stats();
    std::vector<Label*> labels;
    for_each_control(ui->popup_content(), [&](Control& c) {
        if (auto* l = dynamic_cast<Label*>(&c)) labels.push_back(l);
    });
    // The labels are recognised by exact colour, so these two values must match the popup's own. A
    // new shade there makes the counts below drop to 0 even if all the lines are shown.
    const Color attack = Color::from_hex("#c9a6ff");
    const Color resist = Color::from_hex("#8fd0ff");
    int n_attack = 0;
    int n_resist = 0;
    for (Label* l : labels) {
        if (l->color() == attack) ++n_attack;
        if (l->color() == resist) ++n_resist;
        EXPECT_EQ(l->text().find('+'), std::string::npos) << l->text();
    }
    EXPECT_EQ(n_attack, 6);
    EXPECT_EQ(n_resist, 6);
}

TEST_F(UiScreensTest, MapWithNothingWonOpensOnlyTheFirstWorld) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ASSERT_EQ(Game->best(), -1);
    ui->show_map();
    Node* list = ui->popup_content()->find("map_list");
    ASSERT_EQ(int64_t(list->child_count()), DB->world_count());
    // With a single world the loop over the locked ones would run zero times and prove nothing.
    ASSERT_GE(list->child_count(), 2u);
    // Each card: panel > column > row (icon, lines, count).
    auto row_of = [&](size_t w) { return list->child(w)->child(0)->child(0); };
    const int64_t n0 = int64_t(DB->campaign[0]["stages"].size());
    EXPECT_EQ(dynamic_cast<Label*>(row_of(0)->child(2))->text(), "0/" + std::to_string(n0));
    EXPECT_EQ(dynamic_cast<TextureRect*>(row_of(0)->child(0))->image(), ui->tex.at("tank"));
    // Starts at 1 because world 0 is open from the beginning and shows the tank; the cards stand
    // in world order, so the child's index is the world's index.
    for (size_t w = 1; w < list->child_count(); ++w)
        EXPECT_EQ(dynamic_cast<TextureRect*>(row_of(w)->child(0))->image(), ui->tex.at("ic_locked")) << w;
}

// ---- income popup and the popup refresh beat -----------------------------------------------

TEST_F(UiScreensTest, IncomePopupRefreshesOnTheBeatAndCollects) {
    ASSERT_NO_FATAL_FAILURE(start_ui(R"({"placements": {"double_coins": {"cooldown_sec": 60}}})"));
    test_record(*Game).passive_t = clock;  // unlocked, accruing from now
    ASSERT_TRUE(Game->passive_unlocked());
    main->start_play();
    ui->show_income();
    ASSERT_EQ(ui->modal_name(), "income");
    auto* collect = dynamic_cast<Button*>(ui->popup_panel()->find("collect"));
    auto* time_line = dynamic_cast<Label*>(ui->popup_panel()->find("income_time"));
    ASSERT_NE(collect, nullptr);
    ASSERT_NE(time_line, nullptr);
    EXPECT_TRUE(collect->disabled());  // nothing accrued yet
    auto* twice = dynamic_cast<Button*>(ui->popup_panel()->find("collect_x2"));
    ASSERT_NE(twice, nullptr);
    EXPECT_TRUE(twice->disabled()) << "doubling nothing is no offer";
    const std::string before = time_line->text();

    // Find a beat: the line changes within 0.5 s of a change of the clock.
    clock += 600.0;
    int waited = 0;
    // Steps one frame at a time to stop right on a beat. A beat comes at least every 30 frames,
    // and 32 leaves two spare; reaching the limit means that the popup is not being refreshed.
    while (time_line->text() == before && waited < 32) {
        frames(1);
        ++waited;
    }
    ASSERT_LT(waited, 32);
    EXPECT_FALSE(collect->disabled());
    EXPECT_FALSE(twice->disabled());
    EXPECT_EQ(twice->text(), tr("COLLECT_X2"));
    // Right after a beat the next rewrite waits for the following one.
    const std::string at_beat = time_line->text();
    clock += 600.0;
    // The count starts on a beat, so 27 frames stay short of the next one at 30, and the 5 that
    // follow reach 32 and pass it.
    frames(27);
    EXPECT_EQ(time_line->text(), at_beat) << "rewritten between beats";
    frames(5);
    EXPECT_NE(time_line->text(), at_beat);

    // The waiting reward and the coins are read before the press, since collecting changes both.
    const RewardMap waiting = Game->passive_reward();
    const int64_t coins = Game->coins();
    twice->press();
    ASSERT_TRUE(pending_ad);
    // The advertisement is answered as not earned. The player still gets what had accrued, once
    // and not doubled, and the popup closes as after a plain collect.
    std::exchange(pending_ad, nullptr)(false);  // not earned: the single amount
    int64_t single = 0;
    // The reward is a list of names and amounts. Without a coins entry single stays 0, and the
    // check then expects no change.
    for (const auto& [k, v] : waiting)
        if (k == "coins") single = v;
    EXPECT_EQ(Game->coins(), coins + single);
    EXPECT_FALSE(ui->modal_open());
}

TEST_F(UiScreensTest, IncomePopupWhileLockedShowsOnlyTheLockLine) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    ASSERT_FALSE(Game->passive_unlocked());
    ui->show_income();
    EXPECT_EQ(ui->popup_panel()->find("collect"), nullptr);
    ui->close_modal();
    // The refresh of a closed popup never runs.
    frames(40);
    EXPECT_FALSE(ui->modal_open());
}

TEST_F(UiScreensTest, RemoteUpdateRebuildsTheMenuOnly) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    EXPECT_EQ(ui->menu().news, nullptr);
    // The menu is checked right after this call with no frame between, so the rebuild has to
    // happen inside apply().
    Remote->apply(Json{{"news", "Season two is here"}});
    ASSERT_NE(ui->menu().news, nullptr);
    EXPECT_EQ(ui->menu().news->text(), "Season two is here");
    main->start_play();
    Label* stage = ui->hud().stage;
    Remote->apply(Json{{"news", "Something else"}});
    EXPECT_EQ(ui->screen(), "hud");
    // The label's address stands for the whole HUD: remote news arriving during play must not
    // replace the widgets under the player's finger.
    EXPECT_EQ(ui->hud().stage, stage);  // the HUD is not rebuilt
}

// ---- the save ------------------------------------------------------------------------------------

// A write that fails shows one line over the menu and the HUD that says why, in the player's
// language; it stays while writes fail, changes with the reason, and goes with the first write
// that works. The toasts make room below it, and presses pass through it.
TEST_F(UiScreensTest, AFailingSaveShowsAWarningLineUntilAWriteWorks) {
    ASSERT_NO_FATAL_FAILURE(start_ui());
    const std::string control = dir + "/fault";
    // The variable names a control file, and the file's text names the error to produce. Rewriting
    // that text is enough to change or end the fault while the variable stays as it is.
    setenv("ZUL_TEST_WRITE_FAULT", control.c_str(), 1);
    auto fail_with = [&](const char* fault) {
        std::ofstream(control, std::ios::trunc) << fault;
        // The save is marked as changed first, so that flush() has something to write and runs
        // into the fault. The error output is captured to keep an expected failure out of the
        // test's log.
        Save->mark_dirty();
        testing::internal::CaptureStderr();
        Save->flush();
        testing::internal::GetCapturedStderr();
        frames(1);
    };
    // Tells three outcomes apart: an empty string when there is no warning, the line's text when
    // there is one, and "?" when the warning stands without its label.
    auto shown = [&]() -> std::string {
        Control* w = ui->save_warning();
        if (!w) return "";
        EXPECT_TRUE(w->is_visible_in_tree());
        auto* l = w->find_as<Label>("save_warning_text");
        return l ? l->text() : "?";
    };
    frames(1);
    EXPECT_EQ(shown(), "");
    // The toasts' place without a warning, kept to prove at the end that the room made for the
    // line is given back in full.
    const float toasts_alone = ui->toast_column()->visual_rect().y;

    fail_with("ENOSPC");
    EXPECT_EQ(shown(), "Progress is not being saved: disk full");
    EXPECT_GE(ui->toast_column()->visual_rect().y, ui->save_warning()->visual_rect().bottom());
    EXPECT_EQ(ui->save_warning()->mouse_filter, MouseFilter::IGNORE);
    main->start_play();
    frames(1);
    EXPECT_EQ(shown(), "Progress is not being saved: disk full");  // on the HUD too
    // The HUD has its own lines at the top, so the warning has to sit below the wave line there
    // and not cover it.
    EXPECT_GT(ui->save_warning()->visual_rect().y, ui->hud().wave->visual_rect().bottom());
    fail_with("EROFS");
    EXPECT_EQ(shown(), "Progress is not being saved: folder is read-only");
    Lang->set_language("vi");
    frames(1);
    EXPECT_EQ(shown(), "Tiến trình không được lưu: thư mục chỉ cho phép đọc");
    Lang->set_language("en");
    // This error has no wording of its own and falls back to the general line, so an unexpected
    // reason still warns the player.
    fail_with("EIO");
    EXPECT_EQ(shown(), tr("SAVE_FAIL_OTHER"));

    // Emptying the control file ends the fault. The next flush succeeds, and that success alone
    // must take the warning away.
    std::ofstream(control, std::ios::trunc) << "";
    Save->mark_dirty();
    testing::internal::CaptureStderr();
    EXPECT_TRUE(Save->flush());
    testing::internal::GetCapturedStderr();
    frames(1);
    unsetenv("ZUL_TEST_WRITE_FAULT");
    EXPECT_EQ(ui->save_warning(), nullptr);
    EXPECT_EQ(ui->toast_column()->visual_rect().y, toasts_alone);
}

// A damaged save found at start is told in one line: restored from the backup, or a new game.
TEST_F(UiScreensTest, ARecoveredSaveIsToldAtStart) {
    struct Case {
        const char* backup;  // nullptr: none
        const char* key;
    };
    for (const Case c : {Case{R"({"g": {"coins": 777}})", "SAVE_RESTORED"}, Case{nullptr, "SAVE_LOST"},
                         Case{"{also broken", "SAVE_LOST"}}) {
        SCOPED_TRACE(c.key);
        // The test framework has already run SetUp once, so each case ends that run and begins a
        // new one. The files are written before start_ui() because the save is read at the start.
        TearDown();
        SetUp();
        std::ofstream(dir + "/save.json") << "{broken";
        // No backup and a backup that is itself broken are different inputs with the same outcome,
        // a new game; only a readable backup gives SAVE_RESTORED.
        if (c.backup) std::ofstream(dir + "/save.json.bak") << c.backup;
        testing::internal::CaptureStderr();
        ASSERT_NO_FATAL_FAILURE(start_ui());
        testing::internal::GetCapturedStderr();
        ASSERT_FALSE(ui->toasts().empty());
        EXPECT_EQ(ui->toasts().front(), tr(c.key));
    }
    // The last start has no save file planted. A missing save is an ordinary first start and must
    // not be reported as a damaged one.
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(start_ui());
    EXPECT_TRUE(ui->toasts().empty());  // a good start says nothing
}
