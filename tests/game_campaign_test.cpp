// Campaign movement on wins, losses and draws, quests of every type, claiming and promotion.
#include <gtest/gtest.h>

#include "tests/game_fixture.h"
#include "tests/record_fixture.h"

using namespace zul;
using namespace zul::testdata;

namespace {

// Checks the progression rules by writing the player record directly through test_record, making
// one call on the game and reading the result back. Stage results move the current and the best
// stage, the best stage together with level and factory level decides which quests are done,
// claims are stored as quest indices, and a full set of claims opens promotion. Tests with quests
// of their own edit docs and call start() again, and they fill the record after that call because
// it builds a new game. The signal log is cleared just before a call whose notifications are
// compared.
struct StageCase {
    // Highest stage number won so far, -1 when none is.
    int64_t best_before;
    // Stage handed to stage_won or stage_lost. The result follows from this number and not from
    // the current stage, which is simply left over from the previous row.
    int64_t played;
    bool won;  // a draw is reported exactly like a loss
    int64_t stage_after;
    int64_t best_after;
    const char* what;
};

}  // namespace

// A win leads to the stage after the one played, but not past 6, and a loss to the one before, but
// not below 0. Best rises to the stage won and never falls: winning 2 with best 4 gives stage 3,
// best 4.
TEST_F(GameTest, StageResultsMoveThePlayerAlongTheCampaign) {
    // Seven stages: numbers 0 to 6.
    const StageCase cases[] = {
        {-1, 0, true, 1, 0, "first win"},
        {3, 4, true, 5, 4, "a new best"},
        {5, 6, true, 6, 6, "the last stage stays the next one"},
        {6, 6, true, 6, 6, "replaying the last stage"},
        {4, 2, true, 3, 4, "a win after a fall-back keeps the best"},
        {4, 0, false, 0, 4, "losing stage 0 stays at 0"},
        {4, 3, false, 2, 4, "a loss or draw moves one back"},
    };
    for (const StageCase& c : cases) {
        test_record(*game).best = c.best_before;
        // Zeroed for each row so that the counts below are exactly 0 or 1 and do not add up over
        // the table.
        test_record(*game).stats = Json{{"wins", 0}, {"losses", 0}, {"sold", 0}, {"kills", 0}};
        log.clear();
        if (c.won) game->stage_won(c.played);
        else game->stage_lost(c.played);
        EXPECT_EQ(game->stage(), c.stage_after) << c.what;
        EXPECT_EQ(game->best(), c.best_after) << c.what;
        EXPECT_EQ(game->g.stats["wins"], c.won ? 1 : 0) << c.what;
        EXPECT_EQ(game->g.stats["losses"], c.won ? 0 : 1) << c.what;
        // One notification per result, even when the current stage and the best stage both move.
        EXPECT_EQ(log.events, (std::vector<std::string>{"changed"})) << c.what;
    }
}

TEST_F(GameTest, CampaignIsDoneOnceTheLastStageIsWon) {
    // Stage 5 is the last but one of numbers 0 to 6, so this win must not finish the campaign.
    game->stage_won(5);
    EXPECT_FALSE(game->campaign_done());
    game->stage_won(6);
    EXPECT_TRUE(game->campaign_done());
    game->stage_lost(6);  // best never decreases
    EXPECT_TRUE(game->campaign_done());
    EXPECT_EQ(game->stage(), 5);
}

struct QuestCase {
    const char* t;
    // Json because a target is a number for "level" and "forge" but a label for "stage".
    Json v;
    int64_t level;
    int64_t best;
    int64_t forge_lv;
    bool done;
    const char* what;
};

// World 1 has four stages, so label "1-3" is stage number 2 and "2-1" is number 4. That is why
// best 1 falls short of "1-3" while best 2 reaches it. The rows with an unknown or empty type run
// with everything at its maximum, so the type alone keeps them from being done.
TEST_F(GameTest, QuestDoneFollowsItsType) {
    const QuestCase cases[] = {
        {"level", 3, 2, -1, 1, false, "level below"},
        {"level", 3, 3, -1, 1, true, "level reached"},
        {"level", 2.7, 2, -1, 1, true, "a real target is truncated"},
        {"stage", "1-3", 1, 1, 1, false, "stage not yet won"},
        {"stage", "1-3", 1, 2, 1, true, "stage won"},
        {"stage", "2-1", 1, 4, 1, true, "first stage of world 2"},
        {"stage", "abc", 1, -1, 1, true, "a label without two parts is reached by everyone"},
        {"stage", "1-2-3", 1, -1, 1, true, "three parts are no label either"},
        {"stage", "9-9", 1, 6, 1, false, "a stage that does not exist is never won"},
        {"forge", 2, 1, -1, 1, false, "factory below"},
        {"forge", 2, 1, -1, 2, true, "factory reached"},
        {"raid", 1, 6, 6, 5, false, "an unknown type is never done"},
        {"", 0, 6, 6, 5, false, "an empty type is never done"},
    };
    for (const QuestCase& c : cases) {
        docs.ranks["ranks"][0]["quests"] = Json::array({quest(c.t, c.v, Json{{"coins", 1}})});
        // A failed ASSERT inside start() returns from start() alone; this wrapper stops the test
        // as well.
        ASSERT_NO_FATAL_FAILURE(start());
        test_record(*game).level = c.level;
        test_record(*game).best = c.best;
        test_record(*game).forge_lv = c.forge_lv;
        std::vector<QuestStatus> list = game->quests();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].done, c.done) << c.what;
        EXPECT_EQ(list[0].t, c.t);
        // The target is reported as written: 2.7 stays 2.7 although the comparison uses 2.
        EXPECT_EQ(list[0].v, c.v);
        EXPECT_EQ(list[0].reward, (RewardMap{{"coins", 1}}));
        EXPECT_FALSE(list[0].claimed);
        // Called last because a successful claim changes the claimed flag checked above.
        EXPECT_EQ(game->claim_quest(0), c.done) << c.what;
    }
}

TEST_F(GameTest, ClaimingTakesTheRewardOnceAndOnlyWhenDone) {
    // Rank 0: level 2 (10 coins), stage 1-2 (1 gem and 50 exp), factory level 2 (no reward).
    EXPECT_FALSE(game->claim_quest(0));
    EXPECT_EQ(game->claimable_quests(), 0);
    test_record(*game).level = 2;
    test_record(*game).best = 1;
    // Level 2 completes quest 0 and best 1, which is label "1-2", completes quest 1; the factory
    // is still below level 2.
    EXPECT_EQ(game->claimable_quests(), 2);
    // Valid indices are 0 to 2, so 3 is the first one past the end.
    for (int64_t bad : {int64_t(-1), int64_t(3), int64_t(99)}) EXPECT_FALSE(game->claim_quest(bad)) << bad;

    log.clear();
    ASSERT_TRUE(game->claim_quest(1));
    EXPECT_EQ(game->gems(), 51);
    // 50 exp is below the smallest step of the level table, 100, so no "leveled" signal joins the
    // log.
    EXPECT_EQ(game->xp(), 50);
    EXPECT_EQ(game->g.claimed, (std::vector<int64_t>{1}));
    EXPECT_TRUE(game->quests()[1].claimed);
    EXPECT_EQ(log.events, (std::vector<std::string>{"changed", "changed"}));  // one per reward entry
    EXPECT_EQ(game->claimable_quests(), 1);

    log.clear();
    EXPECT_FALSE(game->claim_quest(1));
    EXPECT_EQ(game->gems(), 51);
    EXPECT_TRUE(log.events.empty());

    test_record(*game).forge_lv = 2;
    log.clear();
    ASSERT_TRUE(game->claim_quest(2));  // an empty reward is recorded without a notification
    EXPECT_EQ(game->g.claimed, (std::vector<int64_t>{1, 2}));
    EXPECT_TRUE(log.events.empty());
}

TEST_F(GameTest, PromotionNeedsEveryQuestClaimedAndStopsAtTheLastRank) {
    test_record(*game).level = 3;
    test_record(*game).best = 1;
    test_record(*game).forge_lv = 2;
    ASSERT_TRUE(game->claim_quest(0));
    ASSERT_TRUE(game->claim_quest(2));
    // All three quests are done by now, but quest 1 is unclaimed, and that alone blocks the
    // promotion.
    EXPECT_FALSE(game->can_promote());
    EXPECT_FALSE(game->promote());
    EXPECT_EQ(game->rank(), 0);
    ASSERT_TRUE(game->claim_quest(1));
    EXPECT_TRUE(game->can_promote());

    log.clear();
    ASSERT_TRUE(game->promote());
    EXPECT_EQ(game->rank(), 1);
    // Claims are indices into the current rank's list; kept over a promotion, they would mark
    // quests of the new rank as claimed.
    EXPECT_TRUE(game->g.claimed.empty());
    EXPECT_EQ(log.events, (std::vector<std::string>{"changed"}));

    // Rank 1 has no quests: it can be left at once.
    EXPECT_TRUE(game->quests().empty());
    EXPECT_EQ(game->claimable_quests(), 0);
    EXPECT_TRUE(game->can_promote());
    ASSERT_TRUE(game->promote());

    // Rank 2 is the last one: no promotion even with nothing left to claim.
    EXPECT_EQ(game->rank(), 2);
    EXPECT_FALSE(game->can_promote());
    log.clear();
    EXPECT_FALSE(game->promote());
    EXPECT_EQ(game->rank(), 2);
    EXPECT_TRUE(log.events.empty());
}

TEST_F(GameTest, AQuestOfUnknownTypeKeepsTheRankForever) {
    docs.ranks["ranks"][0]["quests"] = Json::array({quest("raid", 1, Json{{"coins", 1}})});
    ASSERT_NO_FATAL_FAILURE(start());
    // The highest level, stage and factory level in the fixture's data, so no progress is left
    // that could complete the quest.
    test_record(*game).level = 6;
    test_record(*game).best = 6;
    test_record(*game).forge_lv = 5;
    EXPECT_FALSE(game->claim_quest(0));
    EXPECT_FALSE(game->can_promote());
}

TEST_F(GameTest, ClaimedIndicesMatchByValue) {
    // No quest is done in this fresh record, yet promotion is open: it looks at the claims and
    // does not test the quests again.
    test_record(*game).claimed = {2, 0, 1};  // stored in any order, each read as an integer
    for (const QuestStatus& q : game->quests()) EXPECT_TRUE(q.claimed);
    EXPECT_TRUE(game->can_promote());
}
