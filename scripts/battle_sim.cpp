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
            j["k"] = int(k);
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
    _play_rounds(max_rounds, res);
    // The caller's units carry the outcome (their health) from here on.
    std::copy(units.begin(), units.begin() + ptrdiff_t(player_side.size()), player_side.begin());
    std::copy(units.begin() + ptrdiff_t(player_side.size()), units.end(), enemy_side.begin());
    res.events = std::move(events);
    events.clear();
    return res;
}

void BattleSim::_prepare_fight() {
    const size_t n = units.size();
    // Room for the longest queue a round can build (see _queue).
    _queue.resize(2 * n + 2);
    _alive0 = 0;
    _alive1 = 0;
    for (const Unit& u : units) {
        if (!u.alive()) continue;
        if (u.team == 0) ++_alive0;
        if (u.team == 1) ++_alive1;
    }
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
            p.dmg = std::max<int64_t>(1, sat_sub(a.atk, d.def));
            p.crit_dmg = sat_mul(p.dmg, _crit_mult);
            p.leech = std::max(0.0, a.s[LEECH] - d.s[LEECH_RES]);
            p.combo_first = combo_chance(a.s[COMBO_CH], d.s[COMBO_RES], 0.0);
            p.combo_res = d.s[COMBO_RES];
        }
    }
}

int64_t BattleSim::_first_foe(int64_t team) const {
    for (size_t t = 0; t < units.size(); ++t) {
        if (units[t].team != team && units[t].alive()) return int64_t(t);
    }
    return -1;
}

namespace {

// A cleared record at the end of the list, to be filled in place (see FightLoop::resolve).
inline BattleEvent& append(std::vector<BattleEvent>& events) {
    events.push_back(BattleEvent{});
    return events.back();
}

// One fight's working state in plain locals: raw views of the simulator's buffers and a copy of
// the generator, so that the compiler keeps the generator and the views in registers instead of
// reloading them after every store to a unit or an event. RECORD: whether events are appended;
// without, each event goes to a local record that nothing reads, and the compiler drops it.
template <bool RECORD>
struct FightLoop {
    Unit* units;
    size_t n;
    const uint32_t* order;
    const BattleSim::PairChances* pairs;
    BattleSim::Action* queue;
    std::vector<BattleEvent>* events;  // used only when RECORD
    Rng rng;
    int64_t alive0;
    int64_t alive1;
    size_t queued = 0;
    // The first living foe of team 0 and of team 1, kept from round to round until a unit dies;
    // -2: to be looked up.
    int64_t foe_of0 = -2;
    int64_t foe_of1 = -2;


    int64_t first_foe(int64_t team) const {
        for (size_t t = 0; t < n; ++t)
            if (units[t].team != team && units[t].alive()) return int64_t(t);
        return -1;
    }

    void resolve(BattleSim::Action act);
    void round();
};

template <bool RECORD>
inline void FightLoop<RECORD>::resolve(BattleSim::Action act) {
    Unit& a = units[act.attacker];
    if (!a.alive()) return;
    if (a.stunned_this) {
        a.stunned_this = false;
        BattleEvent unrecorded;
        BattleEvent& ev = RECORD ? append(*events) : unrecorded;
        ev.t = BattleEvent::Type::STUNNED;
        ev.a = a.id;
        return;
    }
    uint32_t di = act.defender;
    if (!units[di].alive()) {
        const int64_t t = first_foe(a.team);
        if (t < 0) return;
        di = uint32_t(t);
    }
    Unit& d = units[di];
    const BattleSim::PairChances& pc = pairs[size_t(act.attacker) * n + di];
    a.acted = true;

    // The record is written in place (appended to the list, or a local one when nothing is
    // recorded): an event built aside and copied in would be read back at once, in wide loads
    // from its narrow flag stores, which stalls the processor.
    BattleEvent unrecorded;
    BattleEvent& ev = RECORD ? append(*events) : unrecorded;
    ev.t = BattleEvent::Type::ATK;
    ev.a = a.id;
    ev.d = d.id;
    ev.k = int8_t(act.kind);

    if (rng.randu32() < pc.dodge) {
        ev.miss = true;
        ev.d_hp = d.hp;
        ev.a_hp = a.hp;
        return;
    }
    // The outcomes below are chosen, not branched on: they are random, so a branch would be
    // mispredicted about as often as the chance says.
    const bool crit = rng.randu32() < pc.crit;
    ev.crit = crit;
    const int64_t dmg = std::min(crit ? pc.crit_dmg : pc.dmg, d.hp);
    d.hp -= dmg;
    ev.dmg = dmg;
    // Without leech the product is 0 and so is the heal: no test needed.
    int64_t heal = std::min(floor_to_int(double(dmg) * pc.leech), sat_sub(a.max_hp, a.hp));
    heal = heal > 0 ? heal : 0;
    a.hp = sat_add(a.hp, heal);
    ev.heal = heal;

    const bool d_alive = d.alive();
    if (d_alive) {
        const bool stun = rng.randu32() < pc.stun;
        ev.stun = stun;
        const bool acted = d.acted;
        d.stunned_this = d.stunned_this | (stun & !acted);
        d.stunned_next = d.stunned_next | (stun & acted);
    } else {
        alive0 -= d.team == 0;
        alive1 -= d.team == 1;
        foe_of0 = -2;  // the sides' first living foes may have changed
        foe_of1 = -2;
    }
    ev.d_hp = d.hp;
    ev.a_hp = a.hp;
    ev.kill = !d_alive;

    if (act.kind == COUNTER) return;

    const double prev = a.combo_prev;
    double p;
    if (prev <= 0.0)
        p = pc.combo_first;
    else if (pc.combo_res <= 0.0)
        p = prev;
    else if (prev > pc.combo_res)
        p = prev - pc.combo_res;
    else
        p = prev * prev / pc.combo_res;
    a.combo_prev = p;
    bool combo = false;
    if (p > 0.0) combo = rng.randf() < p;
    // The queue's front is the top: the combo goes in after the counter so that it is taken
    // first. Both slots exist (see BattleSim::_queue), so each is written and kept only when it
    // happens.
    bool counter = false;
    if (act.kind == ATTACK && d_alive) counter = rng.randu32() < pc.counter;
    queue[queued] = BattleSim::Action{di, act.attacker, COUNTER};
    queued += counter;
    queue[queued] = BattleSim::Action{act.attacker, di, COMBO};
    queued += combo & d_alive;
}

template <bool RECORD>
inline void FightLoop<RECORD>::round() {
    for (size_t i = 0; i < n; ++i) {
        units[i].acted = false;
        units[i].combo_prev = 0.0;
    }
    queued = 0;
    // Fill back to front: the first living unit in turn order must end up at the top (the
    // front). Nobody dies while the queue fills, so each side's target is found once.
    for (size_t k = n; k-- > 0;) {
        const uint32_t i = order[k];
        const Unit& u = units[i];
        if (!u.alive()) continue;
        int64_t t;
        if (u.team == 0) {
            if (foe_of0 == -2) foe_of0 = first_foe(0);
            t = foe_of0;
        } else if (u.team == 1) {
            if (foe_of1 == -2) foe_of1 = first_foe(1);
            t = foe_of1;
        } else {
            t = first_foe(u.team);
        }
        if (t >= 0) queue[queued++] = BattleSim::Action{i, uint32_t(t), ATTACK};
    }
    for (int taken = 0; queued > 0 && taken < MAX_ACTIONS_PER_ROUND; ++taken) resolve(queue[--queued]);
    for (size_t i = 0; i < n; ++i) {
        Unit& u = units[i];
        u.stunned_this |= u.stunned_next;
        u.stunned_next = false;
    }
}

template <bool RECORD>
void play_rounds(FightLoop<RECORD>& f, int64_t max_rounds, BattleResult& res) {
    for (int64_t r = 1; r <= max_rounds; ++r) {
        if (RECORD) {
            BattleEvent& ev = append(*f.events);
            ev.t = BattleEvent::Type::ROUND;
            ev.n = r;
        }
        f.round();
        if (f.alive0 == 0) {
            res.result = "lose";
            res.rounds = r;
            break;
        }
        if (f.alive1 == 0) {
            res.result = "win";
            res.rounds = r;
            break;
        }
    }
}

}  // namespace

void BattleSim::_play_rounds(int64_t max_rounds, BattleResult& res) {
    if (record_events) {
        FightLoop<true> f{units.data(), units.size(), _order.data(), _pairs.data(), _queue.data(),
                          &events,      rng,          _alive0,       _alive1};
        play_rounds(f, max_rounds, res);
        rng = f.rng;
    } else {
        FightLoop<false> f{units.data(), units.size(), _order.data(), _pairs.data(), _queue.data(),
                           nullptr,      rng,          _alive0,       _alive1};
        play_rounds(f, max_rounds, res);
        rng = f.rng;
    }
}

}  // namespace zul
