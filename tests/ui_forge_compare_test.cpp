// Forging and choosing through the interface as a player does (presses routed through the canvas,
// never direct calls of the game's rules): forge, the comparison popup's Sell and Equip with the
// sell confirmation, discarding by "×", the dim background or Escape, the gear popup of a tile,
// and toasts that size to their text.
#include <algorithm>
#include <cmath>

#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/game_fx.h"
#include "engine/text/text3d.h"
#include "scripts/ui_colors.h"
#include "scripts/ui_guide.h"
#include "tests/ui_fixture.h"
#include "tests/record_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

// An item whose combat power grows with `power`.
// Calls fn for the node and every node below it.
template <class Fn>
void for_each_node(Node* n, Fn&& fn) {
    fn(*n);
    for (const auto& ch : n->children()) for_each_node(ch.get(), fn);
}

GearItem made_item(int64_t slot, int64_t power, int64_t sell) {
    GearItem x;
    x.rarity = 0;
    x.slot = slot;
    x.lv = 3;
    x.hp = power * 10;
    x.atk = power;
    x.def = power;
    x.agl = power;
    x.sell = sell;
    return x;
}

class UiForgeTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(start_ui());
        // These tests are about forging and the comparison themselves: the first-session guide,
        // which delays the first comparison for its reveal, is over (it has its own tests).
        Save->data[UiGuide::SAVE_KEY] = true;
        ui->show_hud();
        frames(2);
    }

    // Every slot holds an item of this power, selling for 100 + slot.
    void equip_all(int64_t power) {
        for (int64_t s = 0; s < 8; ++s) test_record(*game).equip[size_t(s)] = made_item(s, power, 100 + s);
        game->changed.emit();
        frames(1);
    }

    // Gives the player bolts as a reward would (the record's change reaches the HUD).
    void set_bolts(int64_t n) {
        test_record(*game).bolts = n;
        game->changed.emit();
        frames(1);
    }

    // Presses the HUD's forge button and lets the popup's pop-in finish.
    void forge_by_press() {
        ASSERT_TRUE(ui_press(*canvas, "forge"));
        frames(30);
        ASSERT_EQ(ui->modal_name(), "compare");
    }

    // The popup's control of this name.
    template <class T = Control>
    T* in_popup(const std::string& name) {
        return ui->popup_panel() ? dynamic_cast<T*>(ui->popup_panel()->find(name)) : nullptr;
    }
    std::string text_of(Node* under, const std::string& name) {
        auto* l = under ? dynamic_cast<Label*>(under->find(name)) : nullptr;
        return l ? l->text() : std::string("<none>");
    }
};

}  // namespace

TEST_F(UiForgeTest, ForgeThenEquipSellsTheOldItemForItsPrice) {
    equip_all(1);
    set_bolts(3);
    const int64_t coins0 = game->coins();
    ASSERT_NO_FATAL_FAILURE(forge_by_press());
    EXPECT_EQ(game->bolts(), 2);  // the forge has spent its bolt
    const GearItem x = *ui->compare_item();
    const GearItem old = *game->gear(x.slot);
    // The title is the slot's name in the rarity colour lightened by a quarter.
    auto* title = in_popup<Label>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), DB->slot_name(x.slot));
    const Color want = DB->rarity_color(x.rarity).lightened(0.25f);
    EXPECT_NEAR(title->color().r, want.r, 1e-5);
    EXPECT_NEAR(title->color().g, want.g, 1e-5);
    EXPECT_GE(ui->popup_panel()->size().x, 980.0f);

    ASSERT_TRUE(ui_press(*canvas, tr("EQUIP")));
    frames(1);
    EXPECT_FALSE(ui->modal_open());
    ASSERT_TRUE(game->gear(x.slot).has_value());
    EXPECT_EQ(game->gear(x.slot)->to_json(), x.to_json());
    EXPECT_EQ(game->coins(), coins0 + old.sell);
    ASSERT_FALSE(ui->toasts().empty());
    EXPECT_EQ(ui->toasts().back(), trf("SOLD_OLD", Fmt::big(double(old.sell))));
    EXPECT_TRUE(ui_shows(*canvas, trf("SOLD_OLD", Fmt::big(double(old.sell)))));
    // The HUD follows: the slot's tile shows the new item's level.
    frames(1);
    EXPECT_EQ(ui->hud().tiles[size_t(x.slot)].level->text(), trf("LV_SHORT", x.lv));
}

TEST_F(UiForgeTest, SellAsksOnceForABetterItemThenSells) {
    equip_all(0);  // anything forged is better
    set_bolts(5);
    ASSERT_NO_FATAL_FAILURE(forge_by_press());
    const GearItem x = *ui->compare_item();
    ASSERT_GT(game->cp_delta(x), 0);
    const int64_t coins0 = game->coins();
    const auto slot_before = game->gear(x.slot)->to_json();

    ASSERT_TRUE(ui_press(*canvas, "sell"));
    frames(1);
    EXPECT_TRUE(ui->modal_open());
    EXPECT_EQ(game->coins(), coins0);
    EXPECT_TRUE(ui->sell_ok);
    EXPECT_EQ(ui->toasts().back(), tr("SELL_CONFIRM"));

    ASSERT_TRUE(ui_press(*canvas, "sell"));
    frames(1);
    EXPECT_FALSE(ui->modal_open());
    EXPECT_EQ(game->coins(), coins0 + x.sell);
    EXPECT_FALSE(ui->sell_ok);
    EXPECT_EQ(game->gear(x.slot)->to_json(), slot_before);
}

TEST_F(UiForgeTest, ConfirmationOutlivesAClosedPopupButNotAnEquip) {
    equip_all(0);
    set_bolts(5);
    ASSERT_NO_FATAL_FAILURE(forge_by_press());
    ASSERT_TRUE(ui_press(*canvas, "sell"));  // asks
    ASSERT_TRUE(ui_press(*canvas, "close"));
    frames(1);
    EXPECT_TRUE(ui->sell_ok);  // opening another popup does not clear it either
    ASSERT_NO_FATAL_FAILURE(forge_by_press());
    EXPECT_TRUE(ui->sell_ok);
    const int64_t coins0 = game->coins();
    const GearItem x = *ui->compare_item();
    ASSERT_TRUE(ui_press(*canvas, "sell"));  // sells at once
    frames(1);
    EXPECT_FALSE(ui->modal_open());
    EXPECT_EQ(game->coins(), coins0 + x.sell);

    // A first press, then Equip: the confirmation is gone.
    ASSERT_NO_FATAL_FAILURE(forge_by_press());
    ASSERT_TRUE(ui_press(*canvas, "sell"));
    EXPECT_TRUE(ui->sell_ok);
    ASSERT_TRUE(ui_press(*canvas, "equip"));
    EXPECT_FALSE(ui->sell_ok);
}

TEST_F(UiForgeTest, PowerLineButtonsAndPulseFollowTheChange) {
    const GearItem cur = made_item(2, 50, 30);
    test_record(*game).equip[2] = cur;
    const struct {
        const char* what;
        int64_t power;
        bool sells_at_once;
    } cases[] = {{"better", 80, false}, {"equal", 50, true}, {"worse", 20, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ui->sell_ok = false;
        const GearItem x = made_item(2, c.power, 40);
        const int64_t d = game->cp_delta(x);
        ui->show_compare(x);
        frames(30);
        auto* power = in_popup<Label>("power");
        ASSERT_NE(power, nullptr);
        EXPECT_EQ(power->text(), tr("POWER") + "  " + (d >= 0 ? "+" : "") + Fmt::big(double(d)));
        const Color want = d > 0 ? Color::from_hex(ui_colors::GOOD) : d < 0 ? Color::from_hex(ui_colors::BAD) : Color(1, 1, 1, 1);
        EXPECT_NEAR(power->color().g, want.g, 1e-5);
        EXPECT_NEAR(power->color().r, want.r, 1e-5);
        auto* sell = in_popup<Button>("sell");
        ASSERT_NE(sell, nullptr);
        EXPECT_EQ(sell->text(), tr("SELL") + "  +" + Fmt::big(40.0));
        // Equip pulses only for a better item.
        auto* equip = in_popup<Button>("equip");
        float max_scale = 0.0f;
        for (int i = 0; i < 60; ++i) {
            frames(1);
            max_scale = std::max(max_scale, std::abs(equip->scale().x - 1.0f));
        }
        EXPECT_EQ(max_scale > 0.01f, d > 0) << max_scale;
        // The new card is tinted green only for a better item; the deltas are against the
        // equipped item.
        Node* fresh = in_popup("new_card");
        ASSERT_NE(fresh, nullptr);
        const std::string atk_delta = text_of(fresh->find("stat_atk"), "delta");
        if (d > 0)
            EXPECT_EQ(atk_delta, "+" + Fmt::big(double(x.atk - cur.atk)));
        else if (x.atk == cur.atk)
            EXPECT_EQ(atk_delta, "<none>");
        else
            EXPECT_EQ(atk_delta, "-" + Fmt::big(double(cur.atk - x.atk)));

        const int64_t coins0 = game->coins();
        ASSERT_TRUE(ui_press(*canvas, "sell"));
        frames(1);
        EXPECT_EQ(!ui->modal_open(), c.sells_at_once);
        EXPECT_EQ(game->coins(), coins0 + (c.sells_at_once ? 40 : 0));
        ui->close_modal();
        frames(1);
        EXPECT_EQ(game->gear(2)->to_json(), cur.to_json());
    }
}

TEST_F(UiForgeTest, EveryOtherWayOutDiscardsTheItem) {
    equip_all(1);
    const struct {
        const char* way;
        std::function<void()> close;
    } ways[] = {
        {"close button", [this] { ASSERT_TRUE(ui_press(*canvas, "×")); }},
        {"dim background",
         [this] {
             const Rect2 p = ui->popup_panel()->visual_rect();
             ui_click_at(*canvas, {p.x + 4.0f, p.y + p.h + 60.0f});
         }},
        {"escape key", [this] { EXPECT_TRUE(canvas->key_back()); }},
        {"another popup", [this] { ui->show_stats(); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        set_bolts(1);
        ASSERT_NO_FATAL_FAILURE(forge_by_press());
        Json gear_before = Json::array();
        for (int64_t s = 0; s < 8; ++s) gear_before.push_back(game->gear(s) ? game->gear(s)->to_json() : Json());
        const int64_t coins0 = game->coins();
        w.close();
        frames(1);
        EXPECT_NE(ui->modal_name(), "compare");
        EXPECT_FALSE(ui->compare_item().has_value());
        EXPECT_EQ(game->coins(), coins0);
        EXPECT_EQ(game->bolts(), 0);
        Json gear_after = Json::array();
        for (int64_t s = 0; s < 8; ++s) gear_after.push_back(game->gear(s) ? game->gear(s)->to_json() : Json());
        EXPECT_EQ(gear_after, gear_before);
        ui->close_modal();
        frames(1);
    }
}

TEST_F(UiForgeTest, ComparingAgainstAnEmptySlot) {
    test_record(*game).equip.fill(std::nullopt);
    const GearItem x = made_item(5, 7, 12);
    ui->show_compare(x);
    frames(30);
    Node* worn = in_popup("equipped_card");
    Node* fresh = in_popup("new_card");
    ASSERT_NE(worn, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(ui_shows(*canvas, tr("EMPTY")));
    for (const char* st : {"atk", "hp", "def", "agl"}) {
        SCOPED_TRACE(st);
        auto* line = worn->find(std::string("stat_") + st);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(dynamic_cast<Label*>(line->children().back().get())->text(), "0");
    }
    EXPECT_EQ(text_of(fresh->find("stat_hp"), "delta"), "+" + Fmt::big(double(x.hp)));
    EXPECT_EQ(text_of(fresh->find("stat_agl"), "delta"), "+" + Fmt::big(double(x.agl)));
    const size_t toasts_before = ui->toasts().size();
    ASSERT_TRUE(ui_press(*canvas, "equip"));
    EXPECT_EQ(ui->toasts().size(), toasts_before);  // nothing was sold
    EXPECT_EQ(game->gear(5)->to_json(), x.to_json());
}

TEST_F(UiForgeTest, NoBoltsShowsOnlyTheRefusal) {
    set_bolts(0);
    ASSERT_TRUE(ui->hud().forge->disabled());
    // The disabled button takes no press; the forge itself refuses with a toast.
    EXPECT_TRUE(ui_press(*canvas, "forge"));
    EXPECT_FALSE(ui->modal_open());
    ui->forge_tap();
    EXPECT_FALSE(ui->modal_open());
    EXPECT_EQ(ui->toasts().back(), tr("NO_BOLTS"));
    EXPECT_EQ(game->g.forges, 0);
}

TEST_F(UiForgeTest, ATileOpensItsSlotsGearPopup) {
    test_record(*game).equip.fill(std::nullopt);
    test_record(*game).equip[1] = made_item(1, 9, 5);
    game->changed.emit();
    frames(1);
    const struct {
        int64_t slot;
        bool equipped;
    } cases[] = {{1, true}, {6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        ASSERT_TRUE(ui_press_control(*canvas, ui->hud().tiles[size_t(c.slot)].button));
        frames(30);
        ASSERT_EQ(ui->modal_name(), "gear_info");
        EXPECT_EQ(in_popup<Label>("title")->text(), DB->slot_name(c.slot));
        EXPECT_GE(ui->popup_panel()->size().x, 760.0f);
        // The hint fits the slot: an empty one is filled by forging, a filled one replaced.
        EXPECT_TRUE(ui_shows(*canvas, tr(c.equipped ? "SLOT_HINT" : "SLOT_HINT_EMPTY")));
        EXPECT_FALSE(ui_shows(*canvas, tr(c.equipped ? "SLOT_HINT_EMPTY" : "SLOT_HINT")));
        auto* power = in_popup<Label>("power");
        if (c.equipped) {
            ASSERT_NE(power, nullptr);
            EXPECT_EQ(power->text(), tr("POWER") + "  " + Fmt::big(double(DB->gear_cp(&*game->gear(c.slot)))));
            EXPECT_FALSE(ui_shows(*canvas, tr("EMPTY")));
        } else {
            EXPECT_EQ(power, nullptr);
            EXPECT_TRUE(ui_shows(*canvas, tr("EMPTY")));
        }
        // Only "×" is a button in it.
        int buttons = 0;
        for_each_control(ui->popup_panel(), [&](Control& k) { buttons += dynamic_cast<Button*>(&k) != nullptr; });
        EXPECT_EQ(buttons, 1);
        ASSERT_TRUE(ui_press(*canvas, "close"));
        frames(1);
    }
}

TEST_F(UiForgeTest, ToastsSizeToTheirTextAndWrapOnlyAtTheColumnWidth) {
    const std::string short_text = "Auto forge unlocks at factory level 3";
    const std::string long_text = short_text + ", once the factory has been upgraded twice and the first world is won";
    ui->toast(short_text, Color::from_hex(ui_colors::BAD));
    ui->toast(long_text);
    frames(30);  // past the pop-in
    Control* col = ui->toast_column();
    ASSERT_EQ(col->child_count(), 2u);
    auto* a = dynamic_cast<Control*>(col->children()[0].get());
    auto* b = dynamic_cast<Control*>(col->children()[1].get());
    auto* la = dynamic_cast<Label*>(a->find("toast_text"));
    auto* lb = dynamic_cast<Label*>(b->find("toast_text"));
    // The short one stands on one line, as wide as its text plus the padding, not as the column.
    EXPECT_EQ(la->line_count(), 1);
    EXPECT_GT(a->size().x, 400.0f);
    EXPECT_LT(a->size().x, ZulUI::TOAST_COLUMN_W - 20.0f);
    EXPECT_NEAR(a->size().x, la->text_layout().width + 2 * ZulUI::TOAST_PAD_X + 8.0f, 12.0f);
    // The long one fills the column's width and wraps into a few lines, not one word per line.
    EXPECT_NEAR(b->size().x, ZulUI::TOAST_COLUMN_W, 2.0f);
    EXPECT_GE(lb->line_count(), 2);
    EXPECT_LE(lb->line_count(), 3);
    // Centred in the canvas, in the column 300 units below the top, above the popups.
    EXPECT_NEAR(a->visual_rect().center().x, canvas->canvas_size().x / 2, 1.0f);
    EXPECT_GE(a->visual_rect().y, 300.0f);
}

TEST_F(UiForgeTest, KeysEquipOrDiscard) {
    equip_all(1);
    // Space (or Enter) equips; Escape discards.
    set_bolts(2);
    ASSERT_NO_FATAL_FAILURE(forge_by_press());
    const GearItem x = *ui->compare_item();
    EXPECT_TRUE(canvas->key_accept());
    frames(1);
    EXPECT_FALSE(ui->modal_open());
    EXPECT_EQ(game->gear(x.slot)->to_json(), x.to_json());
    ASSERT_NO_FATAL_FAILURE(forge_by_press());
    const GearItem y = *ui->compare_item();
    const GearItem before = *game->gear(y.slot);
    EXPECT_TRUE(canvas->key_back());
    frames(1);
    EXPECT_FALSE(ui->modal_open());
    EXPECT_EQ(game->gear(y.slot)->to_json(), before.to_json());
}

TEST_F(UiForgeTest, ForgingOverATankFloatsTheRarityNameAndBursts) {
    main->arena->spawn_player(GearTiers(8));
    ASSERT_NE(main->arena->player.get(), nullptr);
    frames(1);
    // Effects under the arena's effect node: bursts, and 3D texts showing a given text.
    auto bursts = [&] {
        int n = 0;
        for_each_node(main->arena->fx, [&](Node& k) { n += dynamic_cast<ParticleBurst*>(&k) != nullptr; });
        return n;
    };
    auto texts = [&](const std::string& want) {
        int n = 0;
        for_each_node(main->arena->fx, [&](Node& k) {
            if (auto* t = dynamic_cast<Text3D*>(&k); t && t->text() == want) ++n;
        });
        return n;
    };
    set_bolts(1);
    const int before = bursts();
    ASSERT_TRUE(ui_press(*canvas, "forge"));
    ASSERT_TRUE(ui->compare_item().has_value());
    const GearItem x = *ui->compare_item();
    EXPECT_EQ(texts(DB->rarity_name(x.rarity)), 1);
    EXPECT_EQ(bursts(), before + 1);  // the magic burst
    frames(30);
    // Equip: the tank pops and white confetti bursts at its centre.
    const int before_equip = bursts();
    ASSERT_TRUE(ui_press(*canvas, "equip"));
    EXPECT_EQ(bursts(), before_equip + 1);
}
