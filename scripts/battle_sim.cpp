// BattleSim: one fight resolved round by round into a result and an event list. The rule
// self-check and the developer fight mode live beside it in battle_sim_dev.cpp.
#include "scripts/battle_sim.h"

#include <algorithm>
#include <cmath>

#include "engine/core/sat_math.h"

namespace zul {

namespace {

// Positions of the sub-stats in Unit::s (the order of ALL_SUBS).
enum SubIdx : size_t {
    STUN = 0,
    CRIT = 1,
    COMBO_CH = 2,
    DODGE = 3,
    COUNTER_CH = 4,
    LEECH = 5,
    STUN_RES = 6,
    CRIT_RES = 7,
    COMBO_RES = 8,
    DODGE_RES = 9,
    COUNTER_RES = 10,
    LEECH_RES = 11,
};

constexpr int MAX_ACTIONS_PER_ROUND = 1000;

// std::floor as a whole number, without the library call that the default target makes of
// std::floor (the leech of every hit goes through here).
inline int64_t floor_to_int(double x) {
    const int64_t t = sat_from_real(x);  // toward zero
    return double(t) > x && t > INT64_MIN ? t - 1 : t;
}

}  // namespace

double Unit::sub(const std::string& key) const {
    int i = sub_index(key);
    return i < 0 ? 0.0 : s[size_t(i)];
}

Json BattleEvent::to_json() const {
    Json j = Json::object();
    switch (t) {
        case Type::ROUND:
            j["t"] = "round";
            j["n"] = n;
            break;
        case Type::STUNNED:
            j["t"] = "stunned";
            j["a"] = a;
            break;
        case Type::ATK:
            j["t"] = "atk";
            j["a"] = a;
            j["d"] = d;
            j["k"] = k;
            j["miss"] = miss;
            j["crit"] = crit;
            j["dmg"] = dmg;
            j["heal"] = heal;
            j["stun"] = stun;
            j["d_hp"] = d_hp;
            j["a_hp"] = a_hp;
            if (!miss) j["kill"] = kill;
            break;
    }
    return j;
}

double combo_chance(double base, double res, double prev) {
    if (prev <= 0.0) return std::max(0.0, base - res);
    if (res <= 0.0) return prev;
    if (prev > res) return prev - res;
    return prev * prev / res;
}

uint64_t chance_threshold(double chance) {
    constexpr double TWO32 = 4294967296.0;
    if (!(chance > 0.0)) return 0;  // also catches a chance that is not a number
    if (chance >= 1.0) return uint64_t(1) << 32;
    return uint64_t(std::ceil(chance * TWO32));
}

Unit BattleSim::make_unit(int64_t id, int64_t team, const StatBlock& block, int64_t hp) {
    Unit u;
    u.id = id;
    u.team = team;
    u.max_hp = std::max<int64_t>(1, block.hp);
    u.hp = hp < 0 ? u.max_hp : std::clamp<int64_t>(hp, 0, u.max_hp);
    u.atk = block.atk;
    u.def = block.def;
    u.agl = block.agl;
    u.s = block.sub;
    return u;
}

BattleResult BattleSim::simulate(std::vector<Unit>& player_side, std::vector<Unit>& enemy_side,
                                 const BattleRules& rules, int64_t seed) {
    const int64_t max_rounds = rules.max_rounds;
    rng.seed(uint64_t(seed));
    _crit_mult = rules.crit_mult;
    units.clear();
    units.reserve(player_side.size() + enemy_side.size());
    units.insert(units.end(), player_side.begin(), player_side.end());
    units.insert(units.end(), enemy_side.begin(), enemy_side.end());
    events.clear();
    // A typical fight: a round event plus about two attacks per unit and round.
    const size_t expect_rounds = size_t(std::clamp<int64_t>(max_rounds, 0, 64));
    if (record_events) events.reserve(expect_rounds * (units.size() * 2 + 1) + 1);
    _prepare_fight();

    BattleResult res;
    res.result = "draw";
    res.rounds = max_rounds;
    for (int64_t r = 1; r <= max_rounds; ++r) {
        BattleEvent& ev = _next_event();
        ev.t = BattleEvent::Type::ROUND;
        ev.n = r;
        _play_round();
        bool team0 = false;
        bool team1 = false;
        for (const Unit& u : units) {
            if (!u.alive()) continue;
            if (u.team == 0) team0 = true;
            if (u.team == 1) team1 = true;
        }
        if (!team0) {
            res.result = "lose";
            res.rounds = r;
            break;
        }
        if (!team1) {
            res.result = "win";
            res.rounds = r;
            break;
        }
    }
    // The caller's units carry the outcome (their health) from here on.
    std::copy(units.begin(), units.begin() + ptrdiff_t(player_side.size()), player_side.begin());
    std::copy(units.begin() + ptrdiff_t(player_side.size()), units.end(), enemy_side.begin());
    res.events = std::move(events);
    events.clear();
    return res;
}

void BattleSim::_prepare_fight() {
    const size_t n = units.size();
    _queue.clear();
    _queue.reserve(n * 4 + 8);
    // Highest agility first; at equal agility team 0 first; then the earlier unit.
    _order.resize(n);
    for (size_t i = 0; i < n; ++i) _order[i] = uint32_t(i);
    std::sort(_order.begin(), _order.end(), [this](uint32_t x, uint32_t y) {
        const Unit& a = units[x];
        const Unit& b = units[y];
        if (a.agl != b.agl) return a.agl > b.agl;
        if (a.team != b.team) return a.team == 0;
        return x < y;
    });
    _pairs.resize(n * n);
    for (size_t ai = 0; ai < n; ++ai) {
        const Unit& a = units[ai];
        for (size_t di = 0; di < n; ++di) {
            const Unit& d = units[di];
            PairChances& p = _pairs[ai * n + di];
            p.dodge = chance_threshold(d.s[DODGE] - a.s[DODGE_RES]);
            p.crit = chance_threshold(a.s[CRIT] - d.s[CRIT_RES]);
            p.stun = chance_threshold(a.s[STUN] - d.s[STUN_RES]);
            p.counter = chance_threshold(d.s[COUNTER_CH] - a.s[COUNTER_RES]);
            p.leech = std::max(0.0, a.s[LEECH] - d.s[LEECH_RES]);
        }
    }
}

int64_t BattleSim::_first_foe(int64_t team) const {
    for (size_t t = 0; t < units.size(); ++t) {
        if (units[t].team != team && units[t].alive()) return int64_t(t);
    }
    return -1;
}

void BattleSim::_play_round() {
    for (Unit& u : units) {
        u.acted = false;
        u.combo_prev = 0.0;
    }
    _queue.clear();
    // Fill back to front: the first living unit in turn order must end up at the back (the
    // front). Nobody dies while the queue fills, so each team's target is found once.
    int64_t target_of_team0 = -2;  // not looked up yet
    int64_t target_of_team1 = -2;
    for (auto it = _order.rbegin(); it != _order.rend(); ++it) {
        const Unit& u = units[*it];
        if (!u.alive()) continue;
        int64_t t;
        if (u.team == 0) {
            if (target_of_team0 == -2) target_of_team0 = _first_foe(0);
            t = target_of_team0;
        } else if (u.team == 1) {
            if (target_of_team1 == -2) target_of_team1 = _first_foe(1);
            t = target_of_team1;
        } else {
            t = _first_foe(u.team);
        }
        if (t >= 0) _queue.push_back(Action{*it, uint32_t(t), ATTACK});
    }
    int taken = 0;
    while (!_queue.empty() && taken < MAX_ACTIONS_PER_ROUND) {
        const Action act = _queue.back();
        _queue.pop_back();
        ++taken;
        _resolve(act);
    }
    for (Unit& u : units) {
        if (u.stunned_next) {
            u.stunned_this = true;
            u.stunned_next = false;
        }
    }
}

void BattleSim::_resolve(const Action& act) {
    Unit& a = units[act.attacker];
    if (!a.alive()) return;
    if (a.stunned_this) {
        a.stunned_this = false;
        BattleEvent& ev = _next_event();
        ev.t = BattleEvent::Type::STUNNED;
        ev.a = a.id;
        return;
    }
    uint32_t di = act.defender;
    if (!units[di].alive()) {
        const int64_t t = _first_foe(a.team);
        if (t < 0) return;
        di = uint32_t(t);
    }
    Unit& d = units[di];
    const PairChances& pc = _pairs[size_t(act.attacker) * units.size() + di];
    a.acted = true;

    BattleEvent& ev = _next_event();
    ev.t = BattleEvent::Type::ATK;
    ev.a = a.id;
    ev.d = d.id;
    ev.k = act.kind;

    if (rng.randu32() < pc.dodge) {
        ev.miss = true;
        ev.d_hp = d.hp;
        ev.a_hp = a.hp;
        return;
    }
    ev.crit = rng.randu32() < pc.crit;
    int64_t dmg = std::max<int64_t>(1, sat_sub(a.atk, d.def));
    if (ev.crit) dmg = sat_mul(dmg, _crit_mult);
    dmg = std::min(dmg, d.hp);
    d.hp -= dmg;
    ev.dmg = dmg;

    if (pc.leech > 0.0) {
        int64_t heal = floor_to_int(double(dmg) * pc.leech);
        heal = std::min(heal, sat_sub(a.max_hp, a.hp));
        if (heal > 0) {
            a.hp = sat_add(a.hp, heal);
            ev.heal = heal;
        }
    }
    if (d.alive() && rng.randu32() < pc.stun) {
        ev.stun = true;
        if (!d.acted) {
            d.stunned_this = true;
        } else {
            d.stunned_next = true;
        }
    }
    ev.d_hp = d.hp;
    ev.a_hp = a.hp;
    ev.kill = !d.alive();

    if (act.kind == COUNTER) return;

    const double p = combo_chance(a.s[COMBO_CH], d.s[COMBO_RES], a.combo_prev);
    a.combo_prev = p;
    bool combo = false;
    if (p > 0.0) combo = rng.randf() < p;
    // The queue's front is the vector's back: the combo goes in after the counter so that it is
    // taken first.
    if (act.kind == ATTACK && d.alive() && rng.randu32() < pc.counter) {
        _queue.push_back(Action{di, act.attacker, COUNTER});
    }
    if (combo && d.alive()) _queue.push_back(Action{act.attacker, di, COMBO});
}

}  // namespace zul
