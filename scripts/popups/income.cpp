// The passive income popup: the time accrued, the reward waiting, the rates, and the collect and
// doubling-advertisement buttons. The time line, the reward and the collect button follow the
// 0.5 s refresh beat.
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

constexpr const char* DOUBLE_COINS = "double_coins";

int64_t reward_of(const RewardMap& r, const std::string& key) {
    for (const auto& [k, v] : r)
        if (k == key) return v;
    return 0;
}

// Collects the passive income times mult, with its toast, and closes the popup.
void collect(ZulUI& ui, int64_t mult) {
    if (!Game) return;
    const RewardMap got = Game->passive_claim(mult);
    if (Sfx) Sfx->play("coin");
    ui.toast(fmt::sprintf("+%s  +%s", Fmt::big(double(reward_of(got, "coins") * mult)),
                          Fmt::big(double(reward_of(got, "bolts") * mult))),
             Color::from_hex(ui_colors::GOLD));
    ui.close_modal();
}

class IncomePopup : public Popup {
public:
    explicit IncomePopup(ZulUI& ui_) : Popup(ui_) {
        name = "income";
        title = tr("INCOME");
        min_width = 900.0f;
    }

    void build(VBox* c) override {
        if (!Game || !DB) return;
        if (!Game->passive_unlocked()) {
            c->add_child(lbl(trf("INCOME_LOCKED", DB->unlock_level("offline")), 34.0f))
                ->set_autowrap(true);
            return;
        }
        refreshes = true;
        ZulUI& u = ui;
        _time_line = c->add_child(lbl("", 32.0f, Color(1, 1, 1, 0.85f)));
        _time_line->name = "income_time";
        _area = c->make_child<Control>();
        _area->name = "income_reward";
        _area->mouse_filter = MouseFilter::IGNORE;
        _area->set_custom_minimum_size({0, 90});
        const RewardMap rate = Game->passive_rate_per_hour();
        c->add_child(lbl(trf("INCOME_RATE", Fmt::big(double(reward_of(rate, "coins"))),
                             Fmt::big(double(reward_of(rate, "bolts")))),
                         30.0f, Color(1, 1, 1, 0.75f)))
            ->set_autowrap(true);

        HBox* buttons = row(c);
        buttons->set_alignment(BoxAlign::CENTER);
        buttons->set_gap(20);
        _collect = buttons->add_child(btn(tr("COLLECT"), [&u] { collect(u, 1); }, PRIMARY.width(340.0f)));
        _collect->name = "collect";
        _collect->set_custom_minimum_size({340, 110});
        const int64_t w = Ads ? Ads->seconds_until(DOUBLE_COINS) : -1;
        if (w >= 0) {
            const std::string text = w == 0 ? tr("COLLECT_X2") : trf("AD_WAIT", Fmt::clock(double(w)));
            Button* twice = buttons->add_child(btn(text, [&u] {
                if (!Ads) return;
                WeakRef<Node> alive(&u);
                // Collected either way: doubled only when the advertisement was watched to the end.
                Ads->show_rewarded(DOUBLE_COINS, [&u, alive](bool earned) {
                    if (alive.get()) collect(u, earned ? 2 : 1);
                });
            }, SPECIAL.width(340.0f)));
            twice->name = "collect_x2";
            twice->set_custom_minimum_size({340, 110});
            twice->set_disabled(w > 0);
            _twice = twice;
        }
    }

    void refresh() override {
        if (!_time_line || !_area || !_collect || !Game || !DB) return;
        _time_line->set_text(trf("INCOME_TIME", Fmt::clock(Game->passive_seconds()),
                                 Fmt::clock(DB->offline_max_sec())));
        const RewardMap r = Game->passive_reward();
        for (Control* old : visible_child_controls(*_area)) ui.discard(old);
        std::unique_ptr<HBox> shown = reward_row(ui.tex, r, 52.0f);
        shown->set_anchors_preset(AnchorPreset::FULL_RECT);
        _area->add_child(std::move(shown));
        const bool nothing = reward_of(r, "coins") <= 0 && reward_of(r, "bolts") <= 0;
        _collect->set_disabled(nothing);
        // Doubling nothing is no offer: the advertisement waits for income as well as for its
        // cool-down, whose time it shows.
        if (_twice) {
            const int64_t w = Ads ? Ads->seconds_until(DOUBLE_COINS) : -1;
            _twice->set_disabled(w != 0 || nothing);
            _twice->set_text(w == 0 ? tr("COLLECT_X2") : trf("AD_WAIT", Fmt::clock(double(std::max<int64_t>(w, 0)))));
        }
    }

private:
    // Owned by the popup's frame, which lives exactly as long as this popup is open.
    Label* _time_line = nullptr;
    Button* _twice = nullptr;
    Control* _area = nullptr;
    Button* _collect = nullptr;
};

}  // namespace

std::unique_ptr<Popup> make_income_popup(ZulUI& ui) { return std::make_unique<IncomePopup>(ui); }

}  // namespace zul
