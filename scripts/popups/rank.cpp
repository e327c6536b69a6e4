// The rank popup: the level cap, the rank's quests with their rewards and claim buttons, the next
// rank and the promotion, and the passive income rate of the rank. It has no refresh: a claim or
// a promotion opens it again, so that it shows the new state.
#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/game_ui.h"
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

// Draws the player's rank from the game state once, when the popup opens. Each button first asks
// Game to make the change and goes on only if that succeeds, then plays a sound and has ZulUI show
// the rank popup anew. Because nothing is updated in place, anything added here that changes the
// rank or its quests has to end the same way. The handlers hold the ZulUI and plain values, not
// the popup, since they run long after build has returned.
int64_t reward_of(const RewardMap& r, const std::string& key) {
    for (const auto& [k, v] : r)
        if (k == key) return v;
    return 0;
}

// The description of a quest by its type; an unknown type has none.
std::string quest_text(const QuestStatus& q) {
    // The quest's value is JSON whose form depends on the type: a stage is read as text, the other
    // two as integers.
    if (q.t == "level") return trf("Q_LEVEL", json_int(q.v));
    if (q.t == "stage") return trf("Q_STAGE", json_text(q.v));
    if (q.t == "forge") return trf("Q_FORGE", json_int(q.v));
    return "";
}

class RankPopup : public Popup {
public:
    explicit RankPopup(ZulUI& ui_) : Popup(ui_) {
        name = "rank";
        // Fixed at construction, so the title row takes a new rank's name only through a new
        // popup.
        title = DB && Game ? DB->rank_name(Game->rank()) : std::string();
        min_width = 960.0f;
    }

    void build(VBox* c) override {
        if (!Game || !DB) return;
        ZulUI& u = ui;
        Label* cap = c->add_child(lbl(trf("RANK_CAP", Game->level(), Game->level_cap()), 34.0f));
        cap->name = "rank_cap";

        const std::vector<QuestStatus> quests = Game->quests();
        for (size_t i = 0; i < quests.size(); ++i) {
            const QuestStatus& q = quests[i];
            // A quest moves through three states: not done (plain card, disabled button), done
            // (green card, enabled button) and claimed (star, no button).
            VBox* qc = q.done ? card(c, Color(0.18f, 0.26f, 0.2f, 1.0f)) : card(c);
            qc->parent_control()->name = "quest" + std::to_string(i);
            HBox* r = row(qc);
            Label* d = r->add_child(lbl(quest_text(q), 32.0f, Color(1, 1, 1, 1), HAlign::LEFT));
            d->name = "quest_text";
            d->set_autowrap(true);
            d->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
            r->add_child(reward_row(ui.tex, q.reward, 32.0f))->set_size_flags(SIZE_FILL, SIZE_SHRINK_CENTER);
            if (q.claimed) {
                TextureRect* star = r->add_child(icon(ui.tex, "ic_star", 72.0f));
                star->name = "claimed";
                // Skips the button, so a claimed quest offers nothing to press.
                continue;
            }
            // Copied into the handler by value, as the loop counter and the local quest list are
            // gone when the button is pressed. It is the position in Game->quests(), the order
            // claim_quest() is given.
            const int64_t index = int64_t(i);
            Button* b = r->add_child(btn(tr("CLAIM"), [&u, index] {
                if (!Game || !Game->claim_quest(index)) return;
                if (Sfx) Sfx->play("coin");
                u.show_rank();
            }, PRIMARY.width(200.0f)));
            b->name = "claim";
            b->set_custom_minimum_size({200, 96});
            b->set_size_flags(SIZE_SHRINK_END, SIZE_SHRINK_CENTER);
            b->set_disabled(!q.done);
        }

        // Ranks count from 0, so the last one has no next: with 5 ranks, rank 3 offers rank 4,
        // while rank 4 leaves out this whole section.
        if (Game->rank() < DB->rank_count() - 1) {
            const int64_t next = Game->rank() + 1;
            Label* n = c->add_child(lbl(trf("NEXT_RANK", DB->rank_name(next), json_int_at(DB->rank(next), "cap", 0)),
                                        32.0f, Color(1.0f, 0.95f, 0.6f, 1.0f)));
            n->name = "next_rank";
            n->set_autowrap(true);
            HBox* pr = row(c);
            pr->set_alignment(BoxAlign::CENTER);
            Button* promote = pr->add_child(btn(tr("PROMOTE"), [&u] {
                if (!Game || !Game->promote() || !DB) return;
                if (Sfx) Sfx->play("levelup");
                // The rank is read after promote() has succeeded, so the toast names the new one.
                u.toast(trf("PROMOTED", DB->rank_name(Game->rank())), Color::from_hex(ui_colors::GOLD));
                u.show_rank();
            }, SPECIAL.width(480.0f)));
            promote->name = "promote";
            promote->set_custom_minimum_size({480, 110});
            // Evaluated once per opening; only a promotion that can be taken pulses. The press
            // itself still relies on the result of promote().
            const bool can = Game->can_promote();
            promote->set_disabled(!can);
            if (can) GameUI::pulse(promote);
        }

        // A currency missing from the rates shows as 0, because reward_of() falls back to that.
        const RewardMap rate = Game->passive_rate_per_hour();
        Label* inc = c->add_child(lbl(trf("RANK_INCOME", Fmt::big(double(reward_of(rate, "coins"))),
                                          Fmt::big(double(reward_of(rate, "bolts")))),
                                      30.0f, Color(1, 1, 1, 0.7f)));
        inc->name = "rank_income";
        inc->set_autowrap(true);
    }
};

}  // namespace

std::unique_ptr<Popup> make_rank_popup(ZulUI& ui) { return std::make_unique<RankPopup>(ui); }

}  // namespace zul
