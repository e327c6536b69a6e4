// The battle rules: the self-check cases one by one, with their full event lists, and the
// further edges (round limits, empty sides, kills and retargeting, leech, several enemies, stun
// against a counter, the per-round action cap, reproducibility, the result written back).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scripts/battle_sim.h"
#include "scripts/db.h"
#include "tests/db_fixture.h"

using namespace zul;

namespace {

// Runs hand-built fights through BattleSim and compares the events, outcome, round count and
// remaining health with figures worked out by hand. block and with prepare the stats, fight
// numbers the units and runs the simulation, and trace flattens the event list so that one string
// comparison covers order, targets and damage. Where a test expects an exact trace, its chances
// are 1.0 or left unset, so the seed has no say in the result. Unit ids run through the player
// side first and go on with the enemies: one against one, the player is 0 and the enemy 1.
StatBlock block(int64_t hp, int64_t atk, int64_t def, int64_t agl) {
    StatBlock b;
    b.hp = hp;
    b.atk = atk;
    b.def = def;
    b.agl = agl;
    return b;
}

// Takes the block by value and returns the changed copy, so calls can be nested to set several
// sub-stats and the caller's block keeps its numbers.
StatBlock with(StatBlock b, const char* key, double v) {
    b.set_sub(key, v);
    return b;
}

// The units stay next to the result because the simulation writes their final health and stun flag
// back into them.
struct Fight {
    std::vector<Unit> ps;
    std::vector<Unit> es;
    BattleResult r;
};

// player_hp goes to each player unit as its starting health, and -1 stands for full health;
// enemies start full. A test that passes crit_mult must therefore spell out player_hp as well.
Fight fight(std::vector<StatBlock> player, std::vector<StatBlock> enemies, int64_t rounds, int64_t seed,
            int64_t player_hp = -1, int64_t crit_mult = 2) {
    Fight f;
    for (size_t i = 0; i < player.size(); ++i) f.ps.push_back(BattleSim::make_unit(int64_t(i), 0, player[i], player_hp));
    for (size_t i = 0; i < enemies.size(); ++i) {
        // Enemy ids continue after the player's: with two player units the enemies are 2 and 3.
        f.es.push_back(BattleSim::make_unit(int64_t(player.size() + i), 1, enemies[i]));
    }
    BattleSim sim;
    f.r = sim.simulate(f.ps, f.es, BattleRules{rounds, crit_mult}, seed);
    return f;
}

// The events as a compact trace: R<n> for a round, s<id> for a lost action,
// <a>><d>k<kind> for an attack (with m for a miss, c for a crit, S for a stun, x for a kill) and
// its damage.
std::string trace(const BattleResult& r) {
    // Healing is not part of the trace, so the leech tests read the events directly. An example:
    // 0>1k0c:40 is unit 0 hitting unit 1 with its own attack, a critical hit for 40. Kind 1 is a
    // combo hit and kind 2 a counter.
    std::string out;
    for (const BattleEvent& e : r.events) {
        if (!out.empty()) out += " ";
        if (e.type == BattleEvent::Type::ROUND) {
            out += "R" + std::to_string(e.round);
        } else if (e.type == BattleEvent::Type::STUNNED) {
            out += "s" + std::to_string(e.attacker);
        } else {
            out += std::to_string(e.attacker) + ">" + std::to_string(e.defender) + "k" + std::to_string(e.kind);
            if (e.miss) out += "m";
            if (e.crit) out += "c";
            if (e.stun) out += "S";
            if (e.kill) out += "x";
            out += ":" + std::to_string(e.dmg);
        }
    }
    return out;
}

}  // namespace

TEST(BattleSelfCheck, AllCasesPass) { EXPECT_EQ(BattleSim::self_test(), 0); }

TEST(BattleSelfCheck, DamageFloor) {
    // 5 attack against 50 defence would be negative, so each hit is raised to 1, and 10 health
    // lasts ten rounds. The slower enemy answers in the first nine, which leaves the player 100 -
    // 9 = 91.
    Fight f = fight({block(100, 5, 0, 100)}, {block(10, 1, 50, 50)}, 15, 1);
    // Event 0 is the round marker, so the first attack is event 1. The assert stops the test
    // before an index past the end.
    ASSERT_GT(f.r.events.size(), 1u);
    EXPECT_EQ(f.r.events[1].dmg, 1);
    EXPECT_EQ(f.r.result, Outcome::WIN);
    EXPECT_EQ(f.r.rounds, 10);
    EXPECT_EQ(f.ps[0].hp, 91);  // the enemy's tenth attack never comes
    EXPECT_EQ(f.es[0].hp, 0);
}

TEST(BattleSelfCheck, CriticalHitDoublesTheDamage) {
    // 30 - 10 = 20, doubled to 40. The enemy has no crit and deals 1 - 0 = 1.
    Fight f = fight({with(block(100, 30, 0, 100), "crit", 1.0)}, {block(1000, 1, 10, 50)}, 1, 2);
    EXPECT_EQ(trace(f.r), "R1 0>1k0c:40 1>0k0:1");
}

TEST(BattleSelfCheck, DrawAtTheRoundLimit) {
    // Both sides lose 1 health a round, so after 15 rounds each has 1000 - 15 = 985 and neither
    // has won.
    Fight f = fight({block(1000, 1, 0, 100)}, {block(1000, 1, 0, 50)}, 15, 3);
    EXPECT_EQ(f.r.result, Outcome::DRAW);
    EXPECT_EQ(f.r.rounds, 15);
    EXPECT_EQ(f.ps[0].hp, 985);
    EXPECT_EQ(f.es[0].hp, 985);
}

TEST(BattleSelfCheck, StunBeforeActingCostsTheAttack) {
    // The player's agility of 200 puts it ahead of the enemy, so the stun takes the enemy's action
    // of the same round and its attack of 50 never shows up.
    Fight f = fight({with(block(1000, 2, 0, 200), "stun", 1.0)}, {block(1000, 50, 0, 50)}, 3, 4);
    EXPECT_EQ(trace(f.r), "R1 0>1k0S:2 s1 R2 0>1k0S:2 s1 R3 0>1k0S:2 s1");
}

TEST(BattleSelfCheck, StunAfterActingCarriesIntoTheNextRound) {
    // Here the enemy is faster and has already hit when the stun lands, so the stun costs its
    // action in round 2. Losing that action uses the stun up, and the player's second hit sets a
    // new one.
    Fight f = fight({with(block(1000, 2, 0, 50), "stun", 1.0)}, {block(1000, 3, 0, 200)}, 2, 5);
    EXPECT_EQ(trace(f.r), "R1 1>0k0:3 0>1k0S:2 R2 s1 0>1k0S:2");
    EXPECT_TRUE(f.es[0].stunned_this);  // the second stun waits for its next action
}

TEST(BattleSelfCheck, ComboChainRunsBeforeTheCounterAndCancelsIt) {
    // A combo chance of 1.0 without resistance does not decay, so the chain runs on: 10, 10, then
    // the last 5 of 25 health. The counter would have to wait for the end of the chain, and by
    // then the defender is dead.
    Fight f = fight({with(block(1000, 10, 0, 100), "combo", 1.0)}, {with(block(25, 1, 0, 50), "counter", 1.0)}, 1, 6);
    EXPECT_EQ(trace(f.r), "R1 0>1k0:10 0>1k1:10 0>1k1x:5");
    EXPECT_EQ(f.r.result, Outcome::WIN);
}

TEST(BattleSelfCheck, CounterThenTheDefendersOwnAttack) {
    // The counter (k2) does not use up the defender's turn: its own attack (k0) still follows in
    // the same round.
    Fight f = fight({block(1000, 10, 0, 100)}, {with(block(1000, 3, 0, 50), "counter", 1.0)}, 1, 7);
    EXPECT_EQ(trace(f.r), "R1 0>1k0:10 1>0k2:3 1>0k0:3");
}

// With prev 0 the chance starts from the base less the resistance, not below 0. Later links
// subtract the resistance again, 0.3 - 0.2 = 0.1; once prev is below the resistance the results
// match prev * prev / res, as in 0.1 * 0.1 / 0.2 = 0.05. A zero or negative resistance leaves the
// chance at 0.6.
TEST(BattleSelfCheck, ComboChanceDecays) {
    struct Case {
        double base, res, prev, want;
    };
    const Case cases[] = {{0.5, 0.2, 0.0, 0.3},  {0.5, 0.2, 0.3, 0.1},   {0.5, 0.2, 0.1, 0.05},
                          {0.5, 0.2, 0.05, 0.0125}, {0.1, 0.3, 0.0, 0.0}, {0.6, 0.0, 0.6, 0.6},
                          {0.6, -0.1, 0.6, 0.6}};
    // Differences such as 0.5 - 0.2 are not exact in binary, hence the small tolerance.
    for (const Case& c : cases) EXPECT_NEAR(combo_chance(c.base, c.res, c.prev), c.want, 1e-12);
}

TEST(BattleEdges, NoRoundsIsADrawWithoutEvents) {
    // The limit comes back unchanged as the round count, even -3, and not so much as a round
    // marker is recorded.
    for (int64_t limit : {0, -3}) {
        Fight f = fight({block(100, 5, 0, 10)}, {block(100, 5, 0, 10)}, limit, 1);
        EXPECT_EQ(f.r.result, Outcome::DRAW);
        EXPECT_EQ(f.r.rounds, limit);
        EXPECT_TRUE(f.r.events.empty());
    }
}

TEST(BattleEdges, EmptyOrDeadSides) {
    // Round 1 is opened before the sides are looked at, so a fight that is already decided still
    // reports one round and its marker.
    Fight none = fight({block(100, 5, 0, 10)}, {}, 10, 1);
    EXPECT_EQ(none.r.result, Outcome::WIN);
    EXPECT_EQ(none.r.rounds, 1);
    EXPECT_EQ(trace(none.r), "R1");

    // The last argument is the starting health: 0 is kept as a dead unit and does not mean full
    // health as -1 does.
    Fight dead = fight({block(100, 5, 0, 10)}, {block(100, 5, 0, 10)}, 10, 1, 0);
    EXPECT_EQ(dead.r.result, Outcome::LOSE);
    EXPECT_EQ(dead.r.rounds, 1);
    EXPECT_EQ(trace(dead.r), "R1");
}

TEST(BattleEdges, OverkillIsCappedAndTheNextAttackRetargets) {
    // Two player units (ids 0, 1) attack; the first destroys enemy 2 outright, the second's
    // queued attack on it goes to enemy 3 instead.
    Fight f = fight({block(100, 500, 0, 100), block(100, 7, 0, 90)}, {block(30, 1, 0, 10), block(50, 1, 0, 5)}, 1, 1);
    ASSERT_GE(f.r.events.size(), 3u);
    const BattleEvent& kill = f.r.events[1];
    // The hit of 500 is recorded as the 30 health the enemy had left.
    EXPECT_EQ(kill.dmg, 30);
    EXPECT_EQ(kill.defender_hp, 0);
    EXPECT_TRUE(kill.kill);
    EXPECT_EQ(f.r.events[2].defender, 3);
    EXPECT_EQ(f.r.events[2].dmg, 7);
    // Enemy 2 died before its turn, so its queued attack is missing, while enemy 3 still hits the
    // first player unit.
    EXPECT_EQ(trace(f.r), "R1 0>2k0x:30 1>3k0:7 3>0k0:1");
}

TEST(BattleEdges, CriticalHitMultipliesTheFlooredDamage) {
    // 5 - 50 is first raised to 1 and then doubled to 2. Doubling before the floor would give 1.
    Fight f = fight({with(block(100, 5, 0, 100), "crit", 1.0)}, {block(100, 1, 50, 50)}, 1, 1);
    EXPECT_EQ(f.r.events[1].dmg, 2);
}

TEST(BattleEdges, CritMultComesFromTheBalanceData) {
    testdata::Docs docs = testdata::small_docs();
    docs.balance["crit_mult"] = 3.9;  // truncated to 3
    GameData data;
    ASSERT_TRUE(docs.load_into(data)) << data.error();
    // (30 - 10) * 3 = 60; a multiplier rounded up to 4 would give 80. The -1 keeps full health and
    // is there to reach the argument after it.
    Fight f = fight({with(block(100, 30, 0, 100), "crit", 1.0)}, {block(1000, 1, 10, 50)}, 1, 2, -1, data.crit_mult());
    EXPECT_EQ(f.r.events[1].dmg, 60);
}

TEST(BattleEdges, FightUsesTheCritMultItIsGivenNotTheLoadedData) {
    testdata::Docs docs = testdata::small_docs();
    docs.balance["crit_mult"] = 3;
    GameData data;
    ASSERT_TRUE(docs.load_into(data)) << data.error();
    // DB is a global pointer and data lives on this test's stack, so the old pointer has to be put
    // back before the test ends. Nothing between the swap and the restore may leave the test
    // early.
    GameData* saved = DB;
    DB = &data;
    Fight f = fight({with(block(100, 30, 0, 100), "crit", 1.0)}, {block(1000, 1, 10, 50)}, 1, 2, -1, 2);
    DB = saved;
    // The given 2 makes 20 * 2 = 40; the loaded 3 would have made 60.
    EXPECT_EQ(f.r.events[1].dmg, 40);
}

TEST(BattleEdges, LeechHealsTheDamageFractionRoundedDownUpToTheMissingHealth) {
    StatBlock p = with(block(100, 10, 0, 100), "leech", 0.25);
    // 10 damage * 0.25 = 2.5, rounded down to 2, takes 50 health to 52. The event holds the health
    // right after this attack, before the enemy hits back.
    Fight hurt = fight({p}, {block(1000, 1, 0, 50)}, 1, 1, 50);
    EXPECT_EQ(hurt.r.events[1].heal, 2);
    EXPECT_EQ(hurt.r.events[1].attacker_hp, 52);

    // Only 1 health is missing at 99 of 100, so the heal of 2 is cut to 1.
    Fight nearly = fight({p}, {block(1000, 1, 0, 50)}, 1, 1, 99);
    EXPECT_EQ(nearly.r.events[1].heal, 1);

    Fight full = fight({p}, {block(1000, 1, 0, 50)}, 1, 1);
    EXPECT_EQ(full.r.events[1].heal, 0);
    EXPECT_EQ(full.r.events[1].attacker_hp, 100);

    // The defender's resistance takes its share off.
    Fight resisted = fight({p}, {with(block(1000, 1, 0, 50), "leech_res", 0.25)}, 1, 1, 50);
    // 0.25 leech less 0.25 resistance leaves a fraction of 0.
    EXPECT_EQ(resisted.r.events[1].heal, 0);
}

TEST(BattleEdges, PlayerHitsTheFirstLivingEnemyAndAllEnemiesHitThePlayer) {
    // The order follows agility, 100, 60, 30, 10, but the target follows the list: enemy 1 is hit
    // although it is the slowest. The different attack values show which enemy dealt which damage.
    Fight f = fight({block(1000, 10, 0, 100)}, {block(100, 1, 0, 10), block(100, 2, 0, 60), block(100, 3, 0, 30)}, 1, 1);
    EXPECT_EQ(trace(f.r), "R1 0>1k0:10 2>0k0:2 3>0k0:3 1>0k0:1");
}

TEST(BattleEdges, EqualAgilityPutsTheTeamThenTheListOrderFirst) {
    Fight f = fight({block(1000, 10, 0, 50)}, {block(100, 1, 0, 50), block(100, 2, 0, 50)}, 1, 1);
    EXPECT_EQ(trace(f.r), "R1 0>1k0:10 1>0k0:1 2>0k0:2");
}

TEST(BattleEdges, AStunnedDefenderLosesItsCounter) {
    // The stun takes the next thing the defender would do, which here is the counter: s1 stands
    // where 1>0k2 would be. That uses the stun up, so its own attack still goes ahead in the same
    // round.
    Fight f = fight({with(block(1000, 5, 0, 100), "stun", 1.0)}, {with(block(1000, 3, 0, 50), "counter", 1.0)}, 2, 1);
    EXPECT_EQ(trace(f.r), "R1 0>1k0S:5 s1 1>0k0:3 R2 0>1k0S:5 s1 1>0k0:3");
}

TEST(BattleEdges, DodgedAttackEarnsNothingAndHasNoKillField) {
    // Every chance is certain here, so the trace shows that a dodge comes before all of them: no
    // crit, no combo hit and no counter follow the miss, just the enemy's own attack.
    Fight f = fight({with(with(block(1000, 10, 0, 100), "combo", 1.0), "crit", 1.0)},
                    {with(with(block(100, 3, 0, 50), "dodge", 1.0), "counter", 1.0)}, 1, 1);
    EXPECT_EQ(trace(f.r), "R1 0>1k0m:0 1>0k0:3");
    Json miss = f.r.events[1].to_json();
    EXPECT_FALSE(miss.contains("kill"));
    EXPECT_EQ(miss["miss"], true);
    EXPECT_EQ(miss["d_hp"], 100);
    EXPECT_EQ(miss["a_hp"], 1000);
    Json hit = f.r.events[2].to_json();
    // Comparing the whole text fixes the names, the order and the types of the keys, not just
    // their values.
    EXPECT_EQ(hit.dump(),
              R"({"t":"atk","a":1,"d":0,"k":0,"miss":false,"crit":false,"dmg":3,"heal":0,"stun":false,"d_hp":997,"a_hp":100,"kill":false})");
    // Dodge resistance cancels the dodge.
    Fight sure = fight({with(block(1000, 10, 0, 100), "dodge_res", 1.0)}, {with(block(100, 3, 0, 50), "dodge", 1.0)}, 1, 1);
    EXPECT_FALSE(sure.r.events[1].miss);
}

TEST(BattleEdges, EndlessComboStopsAtTheActionCapOfTheRound) {
    // A combo chance of 1.0 never ends by itself, and the enemy's 1000000 health outlasts it, so
    // the cap alone can stop the chain.
    Fight f = fight({with(block(1000, 1, 0, 100), "combo", 1.0)}, {block(1000000, 5, 0, 50)}, 2, 1);
    int round1 = 0;
    int enemy_attacks = 0;
    for (const BattleEvent& e : f.r.events) {
        // The count covers round 1 only, since the cap starts anew with each round.
        if (e.type == BattleEvent::Type::ROUND && e.round == 2) break;
        if (e.type == BattleEvent::Type::ATK && e.attacker == 0) ++round1;
        if (e.type == BattleEvent::Type::ATK && e.attacker == 1) ++enemy_attacks;
    }
    EXPECT_EQ(round1, 1000);
    EXPECT_EQ(enemy_attacks, 0);  // dropped with the rest of the queue
    EXPECT_EQ(f.r.result, Outcome::DRAW);
}

TEST(BattleEdges, SameSeedSameFightAndTheOutcomeIsWrittenBack) {
    // Chances between 0 and 1 make the fight depend on the random numbers; with certain ones all
    // seeds would give the same trace.
    StatBlock p = block(500, 20, 3, 60);
    for (const char* k : {"crit", "dodge", "combo", "counter", "stun"}) p.set_sub(k, 0.3);
    StatBlock e = block(150, 15, 2, 55);
    for (const char* k : {"crit", "dodge", "combo", "counter", "stun", "leech"}) e.set_sub(k, 0.25);
    Fight a = fight({p}, {e, e, e}, 20, 777);
    Fight b = fight({p}, {e, e, e}, 20, 777);
    EXPECT_EQ(trace(a.r), trace(b.r));
    EXPECT_EQ(a.r.result, b.r.result);
    bool differs = false;
    // One other seed could give the same fight by chance, so up to 19 are tried until a trace
    // differs.
    for (int64_t seed = 1; seed < 20 && !differs; ++seed) differs = trace(fight({p}, {e, e, e}, 20, seed).r) != trace(a.r);
    EXPECT_TRUE(differs);

    // The caller's units hold the health of the last event that touched them.
    int64_t player_hp = p.hp;
    std::vector<int64_t> enemy_hp(3, e.hp);
    for (const BattleEvent& ev : a.r.events) {
        if (ev.type != BattleEvent::Type::ATK) continue;
        // Id 0 is the player and ids 1 to 3 are enemies 0 to 2 of the vector. Both units of an
        // attack are updated because leech can raise the attacker's health.
        auto set = [&](int64_t id, int64_t hp) { (id == 0 ? player_hp : enemy_hp[size_t(id - 1)]) = hp; };
        set(ev.defender, ev.defender_hp);
        set(ev.attacker, ev.attacker_hp);
    }
    EXPECT_EQ(a.ps[0].hp, player_hp);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(a.es[i].hp, enemy_hp[i]);
}

TEST(BattleUnits, MakeUnitClampsHealth) {
    // A block with 0 health still becomes a unit with a maximum of 1, and the default starting
    // health fills it up.
    StatBlock b = with(block(0, 7, 3, 9), "leech", 0.1);
    Unit u = BattleSim::make_unit(2, 1, b);
    EXPECT_EQ(u.max_hp, 1);
    EXPECT_EQ(u.hp, 1);
    EXPECT_EQ(u.id, 2);
    EXPECT_EQ(u.team, 1);
    EXPECT_DOUBLE_EQ(u.sub("leech"), 0.1);
    // An unknown sub-stat name reads as 0.
    EXPECT_DOUBLE_EQ(u.sub("nonsense"), 0.0);
    // The starting health is cut to the maximum, 250 to 100. 0 stays 0, a unit that enters dead,
    // while -1 means full.
    EXPECT_EQ(BattleSim::make_unit(0, 0, block(100, 1, 1, 1), 250).hp, 100);
    EXPECT_EQ(BattleSim::make_unit(0, 0, block(100, 1, 1, 1), 40).hp, 40);
    EXPECT_EQ(BattleSim::make_unit(0, 0, block(100, 1, 1, 1), 0).hp, 0);
    EXPECT_EQ(BattleSim::make_unit(0, 0, block(100, 1, 1, 1), -1).hp, 100);
}
