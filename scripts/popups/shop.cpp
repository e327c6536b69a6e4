// The shop popup: the daily crate, the gem shop with what is left of each item today, and two
// rewarded advertisements: free bolts and a bonus forge that opens the comparison popup. It has
// no refresh: a claim or a purchase opens it again, so that it shows the new state.
#include <fmt/printf.h>

#include "addons/vemo_core/ads.h"
#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/sfx.h"
#include "engine/core/json_read.h"
#include "scripts/db.h"
#include "scripts/popups/popup.h"
#include "scripts/ui.h"
#include "scripts/ui_widgets.h"

namespace zul {

namespace {

using namespace widgets;

// Builds the shop column from the state of Game, DB and Ads at the moment of opening; labels,
// remaining counts and disabled flags are worked out once and then stay fixed. The buttons'
// callbacks run later, so they capture the ZulUI instead of the popup and test the globals again
// before using them. The bonus forge uses this one id to ask for the wait, show the advertisement
// and track its button, so the three must agree.
constexpr const char* BONUS_FORGE = "bonus_forge";

class ShopPopup : public Popup {
public:
    explicit ShopPopup(ZulUI& ui_) : Popup(ui_) {
        name = "shop";
        title = tr("NAV_SHOP");
        min_width = 960.0f;
    }

    void build(VBox* c) override {
        // The section helpers use Game and DB without testing them, so this check has to come
        // first; without either, the popup stays empty.
        if (!Game || !DB) return;
        _crate(c);
        // The lock covers the gem items only: the crate above and the advertisements below are
        // added either way.
        if (!Game->shop_unlocked()) {
            Label* l = c->add_child(lbl(trf("SHOP_LOCKED", DB->unlock_level("shop")), 32.0f, Color(1, 1, 1, 0.8f)));
            l->name = "shop_locked";
            l->set_autowrap(true);
        } else {
            const Json& items = DB->gem_shop();
            if (items.is_array())
                for (size_t i = 0; i < items.size(); ++i) _item(c, items[i], i);
        }
        _free_bolts(c);
        _bonus_forge(c);
    }

private:
    void _crate(VBox* c) {
        ZulUI& u = ui;
        VBox* cc = card(c, Color(0.18f, 0.24f, 0.3f, 1.0f));
        cc->parent_control()->name = "crate";
        HBox* r = row(cc);
        r->add_child(icon(ui.tex, "star", 84.0f));
        auto* mid = r->make_child<VBox>();
        mid->mouse_filter = MouseFilter::IGNORE;
        mid->set_gap(4);
        mid->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
        Label* head = mid->add_child(lbl(tr("DAILY_CRATE"), 36.0f, Color::from_hex(ui_colors::GOLD)));
        head->set_autowrap(true);
        mid->add_child(reward_row(ui.tex, reward_from_json(DB->daily_crate()), 32.0f));
        const bool ready = Game->crate_ready();
        Button* b = r->add_child(btn(tr(ready ? "CLAIM" : "TOMORROW"), [&u] {
            // An empty result means nothing was claimed, so the popup stays as it is, without a
            // sound.
            if (!Game || Game->claim_crate().empty()) return;
            if (Sfx) Sfx->play("coin");
            u.show_shop();
        }, PRIMARY.width(260.0f).font(ready ? 0.0f : 26.0f)));
        b->name = "crate_claim";
        b->set_custom_minimum_size({260, 100});
        b->set_size_flags(SIZE_SHRINK_END, SIZE_SHRINK_CENTER);
        b->set_disabled(!ready);
    }

    void _item(VBox* c, const Json& item, size_t index) {
        ZulUI& u = ui;
        VBox* ic = card(c);
        ic->parent_control()->name = "shop" + std::to_string(index);
        HBox* r = row(ic);
        std::unique_ptr<HBox> reward = reward_row(ui.tex, reward_from_json(json_at(item, "reward")), 34.0f);
        reward->set_alignment(BoxAlign::BEGIN);
        reward->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
        r->add_child(std::move(reward));
        const int64_t left = Game->shop_left(item);
        // An item without a positive "daily" gets no count label, but its button still follows
        // shop_left(). With daily 3 and none left, the label shows 0 and the button is disabled.
        if (json_int_at(item, "daily", 0) > 0) {
            Label* l = r->add_child(lbl(trf("LEFT_TODAY", left), 26.0f, Color(1, 1, 1, 0.7f)));
            l->name = "left";
            l->set_size_flags(SIZE_SHRINK_END, SIZE_SHRINK_CENTER);
        }
        // The item is captured by value, so the callback has its own copy whenever the press
        // comes.
        Button* b = r->add_child(btn(std::to_string(json_int_at(item, "price", 0)), [&u, item] {
            if (Game && Game->shop_buy(item)) {
                if (Sfx) Sfx->play("coin");
                u.show_shop();
                return;
            }
            if (Sfx) Sfx->play("error");
            u.toast(tr("NOT_ENOUGH"), Color::from_hex(ui_colors::BAD));
        }, SECONDARY.width(200.0f)));
        b->name = "buy";
        b->set_lazy_icon(ui.tex.lazy("gem"), 44.0f);
        b->set_custom_minimum_size({200, 92});
        b->set_size_flags(SIZE_SHRINK_END, SIZE_SHRINK_CENTER);
        b->set_disabled(left <= 0);
    }

    void _free_bolts(VBox* c) {
        // No button may come back, in which case there is nothing to size.
        if (Button* b = free_bolts_ad(c, ui, PRIMARY)) b->set_custom_minimum_size({0, 100});
    }

    void _bonus_forge(VBox* c) {
        // Below zero means no offer and no button, which is also the case without Ads; 0 means
        // ready; 45 would show the waiting text on a disabled button.
        const int64_t w = Ads ? Ads->seconds_until(BONUS_FORGE) : -1;
        if (w < 0) return;
        ZulUI& u = ui;
        const std::string text = w == 0 ? tr("AD_BONUS_FORGE") : trf("AD_WAIT", Fmt::clock(double(w)));
        Button* b = c->add_child(btn(text, [&u] {
            if (!Ads) return;
            // The reward callback may come after the interface is gone, so the weak reference is
            // tested before u is touched.
            WeakRef<Node> alive(&u);
            Ads->show_rewarded(BONUS_FORGE, [&u, alive](bool earned) {
                if (!earned || !alive.get() || !Game) return;
                // The shop is closed first; closing after show_compare() could take away the
                // comparison instead.
                u.close_modal();
                u.show_compare(Game->forge_bonus());
            });
        }, SPECIAL));
        b->name = "ad_bonus_forge";
        b->set_custom_minimum_size({0, 100});
        b->set_disabled(w > 0);
        ui.track_ad_button(b, BONUS_FORGE, tr("AD_BONUS_FORGE"));
    }
};

}  // namespace

std::unique_ptr<Popup> make_shop_popup(ZulUI& ui) { return std::make_unique<ShopPopup>(ui); }

}  // namespace zul
