// The simulator against a plain, slow reading of the battle rules written out here: many seeded
// random fights (odd chances, chances of 1 and more, negative resistances, starting damage, one
// to six enemies, stray team numbers) must give the very same events, result and health. The
// simulator's shortcuts (turn order sorted once, whole-number chance thresholds, one chance
// table per fight, not recording the events) may change its speed, never a fight. Also the
// threshold rule itself at the draws around its boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/rng.h"
#include "scripts/battle_sim.h"
#include "scripts/db.h"

using namespace zul;

namespace {

// The rules step by step: the turn order sorted every round, every chance a real comparison of
// u / 2^32 with the sub-stat difference, every lookup done on the spot.
struct PlainFight {
    std::vector<Unit> units;
    std::vector<BattleEvent> events;
    Rng rng;
    int64_t crit_mult = 2;

    struct Act {
        size_t a, d;
        int k;
    };
    std::vector<Act> queue;  // front at index 0

    int64_t first_foe(int64_t team) const {
        for (size_t t = 0; t < units.size(); ++t)
            if (units[t].team != team && units[t].alive()) return int64_t(t);
        return -1;
    }

    void resolve(Act act) {
        Unit& a = units[act.a];
        if (!a.alive()) return;
        if (a.stunned_this) {
            a.stunned_this = false;
            BattleEvent ev;
            ev.type = BattleEvent::Type::STUNNED;
            ev.attacker = a.id;
            events.push_back(ev);
            return;
        }
        size_t di = act.d;
        if (!units[di].alive()) {
            int64_t t = first_foe(a.team);
            if (t < 0) return;
            di = size_t(t);
        }
        Unit& d = units[di];
        a.acted = true;
        BattleEvent ev;
        ev.type = BattleEvent::Type::ATK;
        ev.attacker = a.id;
        ev.defender = d.id;
        ev.kind = act.k;
        if (rng.randf() < std::max(0.0, d.sub("dodge") - a.sub("dodge_res"))) {
            ev.miss = true;
            ev.defender_hp = d.hp;
            ev.attacker_hp = a.hp;
            events.push_back(ev);
            return;
        }
        ev.crit = rng.randf() < std::max(0.0, a.sub("crit") - d.sub("crit_res"));
        int64_t dmg = std::max<int64_t>(1, a.atk - d.def);
        if (ev.crit) dmg *= crit_mult;
        dmg = std::min(dmg, d.hp);
        d.hp -= dmg;
        ev.dmg = dmg;
        const double leech = std::max(0.0, a.sub("leech") - d.sub("leech_res"));
        if (leech > 0.0) {
            int64_t heal = std::min(int64_t(std::floor(double(dmg) * leech)), a.max_hp - a.hp);
            if (heal > 0) {
                a.hp += heal;
                ev.heal = heal;
            }
        }
        if (d.alive() && rng.randf() < std::max(0.0, a.sub("stun") - d.sub("stun_res"))) {
            ev.stun = true;
            (d.acted ? d.stunned_next : d.stunned_this) = true;
        }
        ev.defender_hp = d.hp;
        ev.attacker_hp = a.hp;
        ev.kill = !d.alive();
        events.push_back(ev);
        if (act.k == COUNTER) return;
        const double p = combo_chance(a.sub("combo"), d.sub("combo_res"), a.combo_prev);
        a.combo_prev = p;
        const bool combo = p > 0.0 && rng.randf() < p;
        if (act.k == ATTACK && d.alive() && rng.randf() < std::max(0.0, d.sub("counter") - a.sub("counter_res")))
            queue.insert(queue.begin(), Act{di, act.a, COUNTER});
        if (combo && d.alive()) queue.insert(queue.begin(), Act{act.a, di, COMBO});
    }

    void round() {
        for (Unit& u : units) {
            u.acted = false;
            u.combo_prev = 0.0;
        }
        std::vector<size_t> order;
        for (size_t i = 0; i < units.size(); ++i)
            if (units[i].alive()) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [this](size_t x, size_t y) {
            if (units[x].agl != units[y].agl) return units[x].agl > units[y].agl;
            return units[x].team == 0 && units[y].team != 0;
        });
        queue.clear();
        for (size_t i : order) {
            int64_t t = first_foe(units[i].team);
            if (t >= 0) queue.push_back(Act{i, size_t(t), ATTACK});
        }
        for (int taken = 0; !queue.empty() && taken < 1000; ++taken) {
            Act act = queue.front();
            queue.erase(queue.begin());
            resolve(act);
        }
        for (Unit& u : units)
            if (u.stunned_next) {
                u.stunned_this = true;
                u.stunned_next = false;
            }
    }

    BattleResult run(int64_t max_rounds, int64_t seed) {
        rng.seed(uint64_t(seed));
        BattleResult res;
        res.result = Outcome::DRAW;
        res.rounds = max_rounds;
        for (int64_t r = 1; r <= max_rounds; ++r) {
            BattleEvent ev;
            ev.round = r;
            events.push_back(ev);
            round();
            bool t0 = false, t1 = false;
            for (const Unit& u : units) {
                t0 = t0 || (u.alive() && u.team == 0);
                t1 = t1 || (u.alive() && u.team == 1);
            }
            if (!t0 || !t1) {
                res.result = t0 ? Outcome::WIN : Outcome::LOSE;
                res.rounds = r;
                break;
            }
        }
        res.events = events;
        return res;
    }
};

std::string text(const BattleEvent& e) { return e.to_json().dump(); }

// A random sub-stat: mostly 0, otherwise small, sometimes 1 or more, sometimes negative.
double random_sub(Rng& g) {
    switch (g.randi_range(0, 9)) {
        case 0: return 1.0;
        case 1: return 1.0 + g.randf();
        case 2: return -0.2 * g.randf();
        case 3:
        case 4:
        case 5: return 0.0;
        default: return 0.6 * g.randf();
    }
}

StatBlock random_block(Rng& g) {
    StatBlock b;
    b.hp = g.randi_range(1, 400);
    b.atk = g.randi_range(0, 60);
    b.def = g.randi_range(0, 40);
    b.agl = g.randi_range(0, 6) * 10;  // few values, so ties in the turn order are common
    for (double& s : b.sub) s = random_sub(g);
    return b;
}

// Runs `fights` seeded random fights through both the simulator and the plain rules and stops
// at the first difference; counts the events seen. With `vary_crit` each fight also
// draws its critical factor, from values that a damaged data file could hold (0, negative).
void match_random_fights(uint64_t seed, int fights, bool vary_crit, int64_t& events) {
    Rng g(seed);
    events = 0;
    for (int fight = 0; fight < fights; ++fight) {
        std::vector<Unit> ps, es;
        const int64_t players = g.randi_range(1, 2);
        for (int64_t i = 0; i < players; ++i) {
            const int64_t start_hp = g.randi_range(0, 3) == 0 ? g.randi_range(0, 200) : -1;
            ps.push_back(BattleSim::make_unit(i, 0, random_block(g), start_hp));
        }
        const int64_t foes = g.randi_range(0, 6);
        for (int64_t i = 0; i < foes; ++i) {
            // Now and then a unit of a third team, which fights both sides.
            const int64_t team = g.randi_range(0, 19) == 0 ? 2 : 1;
            es.push_back(BattleSim::make_unit(players + i, team, random_block(g)));
        }
        const int64_t rounds = g.randi_range(-1, 25);
        const int64_t seed = int64_t(g.randu32());

        PlainFight plain;
        if (vary_crit) {
            static const int64_t CRIT_FACTORS[] = {-1, 0, 1, 2, 3, 7};
            plain.crit_mult = CRIT_FACTORS[g.randi_range(0, 5)];
        }
        plain.units = ps;
        plain.units.insert(plain.units.end(), es.begin(), es.end());
        const BattleResult want = plain.run(rounds, seed);

        // The same fight without its event list: the same outcome and health.
        std::vector<Unit> quiet_ps = ps, quiet_es = es;
        BattleSim quiet;
        quiet.record_events = false;
        const BattleResult unrecorded = quiet.simulate(quiet_ps, quiet_es, BattleRules{rounds, plain.crit_mult}, seed);

        BattleSim sim;
        const BattleResult got = sim.simulate(ps, es, BattleRules{rounds, plain.crit_mult}, seed);
        ASSERT_TRUE(unrecorded.events.empty());
        ASSERT_EQ(unrecorded.result, got.result) << "fight " << fight;
        ASSERT_EQ(unrecorded.rounds, got.rounds) << "fight " << fight;
        for (size_t i = 0; i < ps.size(); ++i) ASSERT_EQ(quiet_ps[i].hp, ps[i].hp) << "fight " << fight;
        for (size_t i = 0; i < es.size(); ++i) ASSERT_EQ(quiet_es[i].hp, es[i].hp) << "fight " << fight;
        ASSERT_EQ(got.result, want.result) << "fight " << fight;
        ASSERT_EQ(got.rounds, want.rounds) << "fight " << fight;
        ASSERT_EQ(got.events.size(), want.events.size()) << "fight " << fight;
        for (size_t i = 0; i < got.events.size(); ++i)
            ASSERT_EQ(text(got.events[i]), text(want.events[i])) << "fight " << fight << " event " << i;
        for (size_t i = 0; i < ps.size(); ++i) ASSERT_EQ(ps[i].hp, plain.units[i].hp) << "fight " << fight;
        for (size_t i = 0; i < es.size(); ++i) ASSERT_EQ(es[i].hp, plain.units[ps.size() + i].hp) << "fight " << fight;
        // A stun still pending at the end stays on the unit.
        for (size_t i = 0; i < plain.units.size(); ++i) {
            const Unit& u = i < ps.size() ? ps[i] : es[i - ps.size()];
            ASSERT_EQ(u.stunned_this, plain.units[i].stunned_this) << "fight " << fight << " unit " << i;
            ASSERT_EQ(u.stunned_next, plain.units[i].stunned_next) << "fight " << fight << " unit " << i;
        }
        events += int64_t(got.events.size());
    }
}

}  // namespace

TEST(BattleReference, RandomFightsMatchThePlainRulesEventForEvent) {
    int64_t events = 0;
    match_random_fights(20240611, 3000, false, events);
    if (HasFatalFailure()) return;
    EXPECT_GT(events, 30000);  // the fights were real fights, not empty ones
}

// The simulator works out each pair's plain and critical damage once per fight; any critical
// factor, even one that makes a hit heal, must give the plain rules' events.
TEST(BattleReference, RandomFightsWithOtherCriticalFactorsMatchThePlainRules) {
    int64_t events = 0;
    match_random_fights(77031, 1500, true, events);
    if (HasFatalFailure()) return;
    EXPECT_GT(events, 15000);
}

TEST(BattleReference, ChanceThresholdDecidesLikeTheRealDraw) {
    const double TWO32 = 4294967296.0;
    // Chances on and next to the draw grid, tiny and huge ones, and the limits.
    std::vector<double> chances = {0.0, -0.0, -1e-300, 1e-300, 0.5, 1.0, 1.5, 1e300, 0.3, 0.1, 0.05, 0.0125,
                                   0.999999999, std::nextafter(1.0, 0.0), std::nan("")};
    for (uint64_t k : {uint64_t(1), uint64_t(2), uint64_t(12345), uint64_t(1) << 31, (uint64_t(1) << 32) - 1}) {
        const double c = double(k) / TWO32;
        chances.push_back(c);
        chances.push_back(std::nextafter(c, 0.0));
        chances.push_back(std::nextafter(c, 2.0));
    }
    for (double c : chances) {
        const uint64_t thr = chance_threshold(c);
        EXPECT_LE(thr, uint64_t(1) << 32) << c;
        // The draws around the threshold and at both ends of the range.
        std::vector<uint64_t> draws = {0, 1, 0xFFFFFFFFu};
        for (int64_t off = -2; off <= 2; ++off) {
            const int64_t u = int64_t(thr) + off;
            if (u >= 0 && u <= 0xFFFFFFFFll) draws.push_back(uint64_t(u));
        }
        for (uint64_t u : draws) {
            const bool real = double(uint32_t(u)) * (1.0 / TWO32) < c;
            EXPECT_EQ(u < thr, real) << "chance " << c << " draw " << u;
        }
    }
}
