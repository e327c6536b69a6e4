// Game: campaign progress, ranks and their quests.
#include "scripts/game.h"

#include <algorithm>
#include <string_view>

#include "engine/core/sat_math.h"
#include "scripts/db.h"
#include "scripts/game_internal.h"

namespace zul {

using game_internal::bump_counter;

// `best` only ever rises, so replaying an earlier stage cannot lower it. The next stage stops at
// the last index: with 10 stages, winning stage 9 leaves `stage` at 9, and the last stage repeats.
void Progression::stage_won(int64_t stage) {
    if (stage > _g.best) _g.best = stage;
    _g.stage = std::min(sat_add(stage, 1), DB->stage_count - 1);
    bump_counter(_g.stats, "wins");
    touch();
}

// A loss moves the player back one stage, never below 0, and leaves `best` alone, so progress
// measured by `best` is kept.
void Progression::stage_lost(int64_t stage) {
    _g.stage = std::max<int64_t>(sat_sub(stage, 1), 0);
    bump_counter(_g.stats, "losses");
    touch();
}

bool Progression::campaign_done() const { return _g.best >= DB->stage_count - 1; }

namespace {

// A quest row of the current rank is fulfilled by the record.
bool quest_done(const PlayerState& g, const Json& row) {
    const Json& t = json_at(row, "t");
    const std::string_view kind = t.is_string() ? std::string_view(t.get_ref<const std::string&>()) : std::string_view();
    const Json& v = json_at(row, "v");
    if (kind == "level") return g.level >= json_int(v);
    // `best` is the highest stage index won and starts at -1, so a quest for stage 0 stays open
    // until that stage is won.
    if (kind == "stage") return g.best >= DB->stage_from_label(json_text(v));
    if (kind == "forge") return g.forge_lv >= json_int(v);
    // A quest of an unknown kind is never fulfilled. It can't be claimed, and so it also blocks
    // can_promote().
    return false;
}

// The reward of the current rank's quest of that index was taken.
bool quest_claimed(const PlayerState& g, int64_t index) {
    return std::find(g.claimed.begin(), g.claimed.end(), index) != g.claimed.end();
}

}  // namespace

std::vector<QuestStatus> Progression::quests() const {
    std::vector<QuestStatus> out;
    const Json& rows = json_at(DB->rank(_g.rank), "quests");
    if (!rows.is_array()) return out;
    out.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Json& row = rows[i];
        QuestStatus q;
        q.t = json_text_at(row, "t");
        q.v = json_at(row, "v");
        q.reward = reward_from_json(json_at(row, "reward"));
        q.done = quest_done(_g, row);
        q.claimed = quest_claimed(_g, int64_t(i));
        out.push_back(std::move(q));
    }
    return out;
}

// The checks below read the rank's quest rows directly: the autoplay asks them after every stage.
bool Progression::claim_quest(int64_t index) {
    const Json& rows = json_at(DB->rank(_g.rank), "quests");
    if (!rows.is_array() || index < 0 || index >= int64_t(rows.size())) return false;
    const Json& row = rows[size_t(index)];
    if (!quest_done(_g, row) || quest_claimed(_g, index)) return false;
    // Recorded before the reward is paid, so a listener reached during the payment already finds
    // the quest taken.
    _g.claimed.push_back(index);
    add_rewards(reward_from_json(json_at(row, "reward")), 1);
    _decided();
    return true;
}

int64_t Progression::claimable_quests() const {
    const Json& rows = json_at(DB->rank(_g.rank), "quests");
    if (!rows.is_array()) return 0;
    int64_t n = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (quest_done(_g, rows[i]) && !quest_claimed(_g, int64_t(i))) ++n;
    return n;
}

// Asks only for claims, since claim_quest() accepts none but fulfilled quests. A rank without
// quests passes at once; the last rank never does.
bool Progression::can_promote() const {
    if (_g.rank >= DB->rank_count() - 1) return false;
    const Json& rows = json_at(DB->rank(_g.rank), "quests");
    if (!rows.is_array()) return true;
    for (size_t i = 0; i < rows.size(); ++i)
        if (!quest_claimed(_g, int64_t(i))) return false;
    return true;
}

bool Progression::promote() {
    if (!can_promote()) return false;
    _g.rank = sat_add(_g.rank, 1);
    // Claims are row indices within the current rank: a leftover 0 would mark the new rank's first
    // quest as taken.
    _g.claimed.clear();
    // Runs before touch(), so that any `leveled` comes ahead of this promotion's `changed`.
    _level_loop();
    touch();
    _decided();
    return true;
}

}  // namespace zul
