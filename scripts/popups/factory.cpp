// The factory popup: the forge's rarity odds at the factory level now and at the next one, and
// the factory upgrade: paying its coin steps, then its timer, which turbo items and a rewarded
// advertisement shorten. The title and the odds are built once when the popup opens; the
// information line and the three buttons follow the 0.5 s refresh beat.
#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/format.h>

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

constexpr const char* FORGE_SKIP = "forge_skip";
constexpr const char* ARROW = "  →  ";

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

class FactoryPopup : public Popup {
public:
    explicit FactoryPopup(ZulUI& ui_) : Popup(ui_) {
        name = "factory";
        const int64_t lv = Game ? Game->forge_lv() : 1;
        title = tr("FACTORY") + "  " + trf("LV_SHORT", lv);
        min_width = 960.0f;
    }

    void build(VBox* c) override {
        if (!Game || !DB) return;
        if (!Game->forge_unlocked()) {
            const std::string stage = DB->forge_unlock_label();
            Label* l = c->add_child(lbl(trf("FACTORY_LOCKED", stage), 34.0f));
            l->name = "factory_locked";
            l->set_autowrap(true);
            return;
        }
        refreshes = true;
        _built_lv = Game->forge_lv();
        // The odds card sits in a holder of its own, so that a new level rebuilds it in place.
        _odds_slot = c->make_child<VBox>();
        _odds_slot->name = "odds_slot";
        _odds_slot->mouse_filter = MouseFilter::IGNORE;
        _odds = _odds_card(_odds_slot);

        _info = c->add_child(lbl("", 32.0f, Color(1, 1, 1, 0.85f)));
        _info->name = "factory_info";
        _info->set_autowrap(true);

        ZulUI& u = ui;
        HBox* buttons = row(c);
        buttons->set_alignment(BoxAlign::CENTER);
        buttons->set_gap(20);
        _pay = buttons->add_child(btn("", [&u] { pay(u); }, SPECIAL.width(420.0f)));
        _pay->name = "pay";
        _pay->set_custom_minimum_size({420, 110});
        _turbo = buttons->add_child(btn("", [] {
            if (Game && Game->forge_use_turbo(Game->turbo()) && Sfx) Sfx->play("confirm");
        }, SECONDARY.width(360.0f)));
        _turbo->name = "turbo";
        _turbo->set_custom_minimum_size({360, 110});
        HBox* ad_row = row(c);
        ad_row->set_alignment(BoxAlign::CENTER);
        _ad = ad_row->add_child(btn("", [&u] { skip_ad(u); }, PRIMARY.width(560.0f)));
        _ad->name = "ad_skip";
        _ad->set_custom_minimum_size({560, 100});
    }

    void refresh() override {
        if (!Game || !DB || !_info || !_pay || !_turbo || !_ad) return;
        // A level reached while the popup is open: its title and odds move on with it.
        if (Game->forge_lv() != _built_lv) {
            _built_lv = Game->forge_lv();
            if (Control* panel = ui.popup_panel())
                if (auto* t = panel->find_as<Label>("title")) t->set_text(tr("FACTORY") + "  " + trf("LV_SHORT", _built_lv));
            if (_odds_slot) {
                ui.discard(_odds);
                _odds = _odds_card(_odds_slot);
            }
        }
        if (Game->forge_maxed()) {
            _info->set_text(tr("FACTORY_MAX"));
            for (Button* b : {_pay, _turbo, _ad}) b->set_visible(false);
            return;
        }
        const Json& nx = Game->forge_next();
        const int64_t steps = json_int_at(nx, "steps", 0);
        if (Game->forge_upgrading()) {
            _info->set_text(trf("UPGRADING", Fmt::clock(Game->forge_time_left())));
            _pay->set_visible(false);
            const int64_t turbo = Game->turbo();
            _turbo->set_visible(turbo > 0);
            _turbo->set_text(trf("USE_TURBO", std::min(turbo, Game->turbo_needed())));
            const int64_t w = Ads ? Ads->seconds_until(FORGE_SKIP) : -1;
            _ad->set_visible(w >= 0);
            _ad->set_disabled(w > 0);
            _ad->set_text(w == 0 ? trf("AD_SKIP", Fmt::clock(skip_sec())) : trf("AD_WAIT", Fmt::clock(double(w))));
            return;
        }
        // A level without a timer is ready once paid: say so rather than "0:00 of building".
        const double sec = json_real_at(nx, "sec", 0.0);
        _info->set_text(sec > 0.0 ? trf("UPGRADE_INFO", steps, Fmt::clock(sec)) : trf("UPGRADE_INFO_NOW", steps));
        _pay->set_visible(true);
        _pay->set_text(trf("PAY", Fmt::big(double(Game->factory_cost())), Game->g.forge_paid + 1, steps));
        _pay->set_disabled(!Game->can_pay_factory());
        _turbo->set_visible(false);
        _ad->set_visible(false);
    }

private:
    static double skip_sec() { return DB ? DB->ad_skip_sec() : 0.0; }

    static void pay(ZulUI& u) {
        if (Game && Game->forge_pay()) {
            if (Sfx) Sfx->play("coin");
            return;
        }
        if (Sfx) Sfx->play("error");
        u.toast(tr("NOT_ENOUGH"), Color::from_hex(ui_colors::BAD));
    }

    static void skip_ad(ZulUI& u) {
        if (!Ads) return;
        WeakRef<Node> alive(&u);
        Ads->show_rewarded(FORGE_SKIP, [&u, alive](bool earned) {
            if (!earned || !alive.get() || !Game) return;
            const double sec = skip_sec();
            Game->forge_skip(sec);
            u.toast(trf("SKIPPED", Fmt::clock(sec)), Color::from_hex(ui_colors::GOOD));
        });
    }

    // The odds of every tier at the current level and, unless the factory is at its last level,
    // at the next one, with better odds in the colour of gains and worse in that of losses.
    Control* _odds_card(VBox* c) {
        const bool maxed = Game->forge_maxed();
        const int64_t lv = Game->forge_lv();
        VBox* cardc = card(c);
        cardc->parent_control()->name = "odds";
        HBox* head = row(cardc);
        Label* h = head->add_child(lbl(tr("ODDS"), 34.0f, Color::from_hex(ui_colors::GOLD), HAlign::LEFT));
        h->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
        std::string levels = trf("LV_SHORT", lv);
        if (!maxed) levels += ARROW + trf("LV_SHORT", lv + 1);
        Label* hl = head->add_child(lbl(levels, 32.0f, Color::from_hex(ui_colors::GOOD), HAlign::RIGHT));
        hl->name = "odds_levels";

        const std::map<int64_t, double> cur = DB->tier_odds(lv);
        const std::map<int64_t, double> nxt = DB->tier_odds(std::min(lv + 1, DB->forge_max()));
        auto weight = [](const std::map<int64_t, double>& m, int64_t t) {
            auto it = m.find(t);
            return it == m.end() ? 0.0 : it->second;
        };
        for (int64_t t = 0; t < int64_t(TIER_KEYS.size()); ++t) {
            const double a = weight(cur, t);
            const double b = weight(nxt, t);
            if (a <= 0.0 && b <= 0.0) continue;
            HBox* r = row(cardc);
            r->name = std::string("odds_") + TIER_KEYS[size_t(t)];
            const Color tier_color = Color::from_hex(TIER_COLORS[size_t(t)]).lightened(0.15f);
            Label* n = r->add_child(lbl(tr("R_" + upper(TIER_KEYS[size_t(t)])), 32.0f, tier_color, HAlign::LEFT));
            n->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
            Label* now = r->add_child(lbl(widgets::chance_text(a), 32.0f, Color(1, 1, 1, 1), HAlign::RIGHT));
            now->name = "now";
            if (maxed) continue;
            r->add_child(lbl(ARROW, 32.0f, Color(1, 1, 1, 0.6f)));
            const Color next_color = b > a   ? Color::from_hex(ui_colors::GOOD)
                                     : b < a ? Color::from_hex(ui_colors::BAD)
                                             : Color(1, 1, 1, 1);
            Label* next = r->add_child(lbl(widgets::chance_text(b), 32.0f, next_color, HAlign::RIGHT));
            next->name = "next";
            next->set_custom_minimum_size({120, 0});
        }
        return cardc->parent_control();
    }

    // Owned by the popup's frame, which lives exactly as long as this popup is open.
    Label* _info = nullptr;
    Button* _pay = nullptr;
    Button* _turbo = nullptr;
    Button* _ad = nullptr;
    VBox* _odds_slot = nullptr;
    Control* _odds = nullptr;
    int64_t _built_lv = 0;
};

}  // namespace

std::unique_ptr<Popup> make_factory_popup(ZulUI& ui) { return std::make_unique<FactoryPopup>(ui); }

}  // namespace zul
