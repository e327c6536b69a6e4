// The passive income popup of ZulUI: the time accrued, the reward waiting, the rates, and the
// collect and doubling-advertisement buttons; it refreshes on the shell's 0.5 s beat.
#include <fmt/printf.h>

#include "addons/vemo_core/ads.h"
#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/sfx.h"
#include "engine/core/json_read.h"
#include "scripts/db.h"
#include "scripts/ui.h"

namespace zul {

namespace {

constexpr const char* DOUBLE_COINS = "double_coins";

// A key that is not in the reward counts as 0, so callers can ask for coins or bolts without
// checking what was earned.
int64_t reward_of(const RewardMap& r, const std::string& key) {
    for (const auto& [k, v] : r)
        if (k == key) return v;
    return 0;
}

}  // namespace

// Both collect buttons end here, with a multiplier of 1 or 2. The claim is made before the toast,
// which takes its amounts from the reward the claim returned, and the popup closes last.
void ZulUI::_collect_income(int64_t mult) {
    if (!Game) return;
    const RewardMap got = Game->passive_claim(mult);
    if (Sfx) Sfx->play("coin");
    toast(fmt::sprintf("+%s  +%s", Fmt::big(double(reward_of(got, "coins") * mult)),
                       Fmt::big(double(reward_of(got, "bolts") * mult))),
          Color::from_hex(GOLD));
    close_modal();
}

void ZulUI::show_income() {
    // The popup is opened before the checks, so without a game it stays empty, and with the income
    // still locked it holds just the line naming the unlock level.
    VBox* c = _popup("income", tr("INCOME"), 900.0f);
    if (!Game || !DB) return;
    if (!Game->passive_unlocked()) {
        c->add_child(_lbl(trf("INCOME_LOCKED", json_int_at(json_at(DB->bal, "unlock"), "offline", 0)), 34.0f))
            ->set_autowrap(true);
        return;
    }
    Label* time_line = c->add_child(_lbl("", 32.0f, Color(1, 1, 1, 0.85f)));
    time_line->name = "income_time";
    auto* area = c->make_child<Control>();
    area->name = "income_reward";
    area->mouse_filter = MouseFilter::IGNORE;
    area->set_custom_minimum_size({0, 90});
    const RewardMap rate = Game->passive_rate_per_hour();
    c->add_child(_lbl(trf("INCOME_RATE", Fmt::big(double(reward_of(rate, "coins"))),
                          Fmt::big(double(reward_of(rate, "bolts")))),
                      30.0f, Color(1, 1, 1, 0.75f)))
        ->set_autowrap(true);

    HBox* buttons = _row(c);
    buttons->set_alignment(BoxAlign::CENTER);
    buttons->set_gap(20);
    Button* collect = buttons->add_child(_btn(tr("COLLECT"), [this] { _collect_income(1); }, 340.0f, "green"));
    collect->name = "collect";
    collect->set_custom_minimum_size({340, 110});
    const int64_t w = Ads ? Ads->seconds_until(DOUBLE_COINS) : -1;
    // A negative wait, also used when there is no advertisement service, leaves the doubling
    // button out. Zero makes it ready to press, and a positive wait shows the time left on a
    // disabled button.
    if (w >= 0) {
        Button* twice = buttons->add_child(_btn(w == 0 ? tr("COLLECT_X2") : trf("AD_WAIT", Fmt::clock(double(w))), [this] {
            if (!Ads) return;
            // The answer arrives through a callback that may come after this node is gone, so the
            // weak reference is checked before any member is touched.
            WeakRef<Node> self(this);
            // Collected either way: doubled only when the advertisement was watched to the end.
            Ads->show_rewarded(DOUBLE_COINS, [this, self](bool earned) {
                if (self.get()) _collect_income(earned ? 2 : 1);
            });
        }, 340.0f, "yellow"));
        twice->name = "collect_x2";
        twice->set_custom_minimum_size({340, 110});
        twice->set_disabled(w > 0);
    }

    WeakRef<Label> tref(time_line);
    WeakRef<Control> aref(area);
    WeakRef<Button> cref(collect);
    // Holds weak references because it is kept beyond this call: once the popup's controls are
    // gone it returns without doing anything.
    auto update = [this, tref, aref, cref] {
        Label* t = tref.get();
        Control* a = aref.get();
        Button* b = cref.get();
        if (!t || !a || !b || !Game || !DB) return;
        t->set_text(trf("INCOME_TIME", Fmt::clock(Game->passive_seconds()),
                        Fmt::clock(json_real_at(DB->bal, "offline_max", 0.0))));
        // The reward row is rebuilt on each run. The old row's ownership moves to _graveyard, so
        // it is not destroyed at this point.
        const RewardMap r = Game->passive_reward();
        while (a->child_count() > 0) _graveyard.push_back(a->remove_child(a->child(0)));
        std::unique_ptr<HBox> row = _reward_row(r, 52.0f);
        row->set_anchors_preset(AnchorPreset::FULL_RECT);
        a->add_child(std::move(row));
        // Collecting is possible as soon as either coins or bolts are above 0.
        b->set_disabled(reward_of(r, "coins") <= 0 && reward_of(r, "bolts") <= 0);
    };
    // Run once now so that the popup opens filled in, then stored for the later beats.
    update();
    _modal_refresh = update;
}

}  // namespace zul
