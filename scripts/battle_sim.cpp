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
    return i < 0 ? 0.0 : subs[size_t(i)];
}

Json BattleEvent::to_json() const {
    Json j = Json::object();
    switch (type) {
        case Type::ROUND:
            j["t"] = "round";
            j["n"] = round;
            break;
        case Type::STUNNED:
            j["t"] = "stunned";
            j["a"] = attacker;
            break;
        case Type::ATK:
            j["t"] = "atk";
            j["a"] = attacker;
            j["d"] = defender;
            j["k"] = int(kind);
            j["miss"] = miss;
            j["crit"] = crit;
            j["dmg"] = dmg;
            j["heal"] = heal;
            j["stun"] = stun;
            j["d_hp"] = defender_hp;
            j["a_hp"] = attacker_hp;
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
    u.subs = block.sub;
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
    // A typical fight: a round event plus about two attacks per unit and round. A list handed
    // back by reuse_events usually has the room already.
    const size_t expect_rounds = size_t(std::clamp<int64_t>(max_rounds, 0, 64));
    const size_t expect_events = expect_rounds * (units.size() * 2 + 1) + 1;
    if (record_events && events.capacity() < expect_events) events.reserve(expect_events);
    _prepare_fight();

    BattleResult res;
    res.result = Outcome::DRAW;
    res.rounds = max_rounds;
    const int64_t played = _play_rounds(max_rounds, res);
    // The caller's units carry the outcome from here on: health, and a stun still pending (a
    // stun won in the last round after the victim acted counts from the round that would
    // follow). Without a round played nothing changed.
    if (played > 0) {
        for (size_t i = 0; i < units.size(); ++i) {
            const Fighter& f = _fighters[i];
            Unit& u = i < player_side.size() ? player_side[i] : enemy_side[i - player_side.size()];
            u.hp = f.hp;
            u.acted = f.acted_round == played;
            u.combo_prev = u.acted ? f.combo_prev : 0.0;
            u.stunned_this = f.stun != 0;
            u.stunned_next = false;
            units[i] = u;
        }
    }
    res.events = std::move(events);
    events.clear();
    return res;
}

void BattleSim::reuse_events(std::vector<BattleEvent>&& spent) {
    if (spent.capacity() <= events.capacity()) return;
    events = std::move(spent);
    events.clear();
}

void BattleSim::_prepare_fight() {
    const size_t n = units.size();
    _turns.resize(n);
    _alive0 = 0;
    _alive1 = 0;
    _fighters.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Unit& u = units[i];
        if (u.alive()) {
            if (u.team == 0) ++_alive0;
            if (u.team == 1) ++_alive1;
        }
        Fighter& f = _fighters[i];
        f.hp = u.hp;
        f.max_hp = u.max_hp;
        f.id = u.id;
        f.team = u.team;
        f.acted_round = 0;  // nobody has acted yet
        f.combo_prev = 0.0;
        f.combo_res = u.subs[COMBO_RES];
        // A stun the unit brings along is kept.
        f.stun = (u.stunned_this ? FIGHTER_STUN_NOW : 0) | (u.stunned_next ? FIGHTER_STUN_NEXT : 0);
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
            // A unit only ever strikes a unit of another team (its target, or for a counter its
            // attacker), so the pairs within a team are never read.
            if (d.team == a.team) continue;
            PairChances& p = _pairs[ai * n + di];
            p.dodge = chance_threshold(d.subs[DODGE] - a.subs[DODGE_RES]);
            p.crit = chance_threshold(a.subs[CRIT] - d.subs[CRIT_RES]);
            p.stun = chance_threshold(a.subs[STUN] - d.subs[STUN_RES]);
            p.counter = chance_threshold(d.subs[COUNTER_CH] - a.subs[COUNTER_RES]);
            p.dmg[0] = std::max<int64_t>(1, sat_sub(a.atk, d.def));
            p.dmg[1] = sat_mul(p.dmg[0], _crit_mult);
            p.leech = std::max(0.0, a.subs[LEECH] - d.subs[LEECH_RES]);
            // Without leech the product is 0 and so is the heal.
            for (int c = 0; c < 2; ++c) p.heal[c] = floor_to_int(double(p.dmg[c]) * p.leech);
            p.combo_first = combo_chance(a.subs[COMBO_CH], d.subs[COMBO_RES], 0.0);
        }
    }
}

namespace {

// What an action set off, against the defender it hit: that defender's counter (only after a
// round's opening attack) and the attacker's next combo link.
struct FollowUp {
    bool counter = false;
    bool combo = false;
    uint32_t defender = 0;
};

// One fight's working state in plain locals: raw views of the simulator's buffers and a copy of
// the generator, so that the compiler keeps them in registers instead of reloading them after
// every store to a unit or an event. RECORD: whether events are recorded; without, each event
// goes to a local record that nothing reads, and the compiler drops it.
template <bool RECORD>
struct FightLoop {
    using Fighter = BattleSim::Fighter;
    using Action = BattleSim::Action;

    Fighter* units;
    size_t n;
    const uint32_t* order;
    const BattleSim::PairChances* pairs;
    Action* turns;
    std::vector<BattleEvent>* events;  // used only when RECORD
    Rng rng;
    int64_t alive0;
    int64_t alive1;
    bool stun_waits;          // a unit holds a stun for the next round (FIGHTER_STUN_NEXT)
    int64_t round_no = 0;     // the round being played
    size_t turn_count = 0;
    bool turns_stale = true;  // a unit died since the round's opening attacks were listed

    int64_t first_foe(int64_t team) const {
        for (size_t t = 0; t < n; ++t)
            if (units[t].team != team && units[t].hp > 0) return int64_t(t);
        return -1;
    }

    // A new record at the end of the list, cleared, to be filled in place: an event built aside
    // and copied in would be read back at once, in wide loads from its narrow flag stores, which
    // stalls the processor.
    BattleEvent& next_event() { return events->emplace_back(); }

    void list_turns();
    FollowUp resolve(uint32_t attacker, uint32_t defender, int kind);
    void round();
    void next_round();
};

template <bool RECORD>
void FightLoop<RECORD>::list_turns() {
    // Each side's target is found once.
    int64_t foe_of0 = -2;  // -2: not looked up yet
    int64_t foe_of1 = -2;
    turn_count = 0;
    for (size_t k = 0; k < n; ++k) {
        const uint32_t i = order[k];
        const Fighter& u = units[i];
        if (u.hp <= 0) continue;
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
        if (t >= 0) turns[turn_count++] = Action{i, uint32_t(t)};
    }
    turns_stale = false;
}

template <bool RECORD>
inline FollowUp FightLoop<RECORD>::resolve(uint32_t attacker, uint32_t defender, int kind) {
    Fighter& a = units[attacker];
    if (a.hp <= 0) return {};
    if (a.stun & BattleSim::FIGHTER_STUN_NOW) {
        a.stun &= ~BattleSim::FIGHTER_STUN_NOW;
        BattleEvent unrecorded;
        BattleEvent& ev = RECORD ? next_event() : unrecorded;
        ev.type = BattleEvent::Type::STUNNED;
        ev.attacker = a.id;
        return {};
    }
    uint32_t di = defender;
    if (units[di].hp <= 0) {
        const int64_t t = first_foe(a.team);
        if (t < 0) return {};
        di = uint32_t(t);
    }
    Fighter& d = units[di];
    const BattleSim::PairChances& pc = pairs[size_t(attacker) * n + di];
    // The unit's first action of the round starts its combo chain afresh.
    a.combo_prev = a.acted_round == round_no ? a.combo_prev : 0.0;
    a.acted_round = round_no;

    BattleEvent unrecorded;
    BattleEvent& ev = RECORD ? next_event() : unrecorded;
    ev.type = BattleEvent::Type::ATK;
    ev.kind = int8_t(kind);
    ev.attacker = a.id;
    ev.defender = d.id;

    if (rng.randu32() < pc.dodge) {
        ev.miss = true;
        ev.defender_hp = d.hp;
        ev.attacker_hp = a.hp;
        return {};
    }
    // The outcomes below are chosen, not branched on: they are random, so a branch would be
    // mispredicted about as often as the chance says.
    const bool crit = rng.randu32() < pc.crit;
    int64_t dmg = pc.dmg[crit];
    int64_t heal = pc.heal[crit];
    if (dmg > d.hp) {  // the last hit takes only the health left, and leeches from that
        dmg = d.hp;
        heal = floor_to_int(double(dmg) * pc.leech);
    }
    d.hp -= dmg;
    heal = std::min(heal, sat_sub(a.max_hp, a.hp));
    heal = heal > 0 ? heal : 0;
    a.hp = sat_add(a.hp, heal);
    ev.crit = crit;
    ev.dmg = dmg;
    ev.heal = heal;

    const bool d_alive = d.hp > 0;
    if (d_alive) {
        const bool stun = rng.randu32() < pc.stun;
        ev.stun = stun;
        // A stun costs the victim its next action: still this round if it has not acted yet
        // (STUN_NOW, bit 0), else from the next round on (STUN_NEXT, bit 1).
        const bool acted = d.acted_round == round_no;
        d.stun |= uint32_t(stun) << acted;
        stun_waits |= stun & acted;
    } else {
        alive0 -= d.team == 0;
        alive1 -= d.team == 1;
        turns_stale = true;  // the dead unit's turn and the targets may have changed
    }
    ev.defender_hp = d.hp;
    ev.attacker_hp = a.hp;
    ev.kill = !d_alive;

    if (kind == COUNTER) return {};

    const double prev = a.combo_prev;
    double p;
    if (prev <= 0.0)
        p = pc.combo_first;
    else if (d.combo_res <= 0.0)
        p = prev;
    else if (prev > d.combo_res)
        p = prev - d.combo_res;
    else
        p = prev * prev / d.combo_res;
    a.combo_prev = p;
    bool combo = false;
    if (p > 0.0) combo = rng.randf() < p;
    bool counter = false;
    if (kind == ATTACK && d_alive) counter = rng.randu32() < pc.counter;
    return FollowUp{counter, combo && d_alive, di};
}

template <bool RECORD>
inline void FightLoop<RECORD>::round() {
    // The round's queue holds the opening attacks in turn order, and what an action sets off
    // goes in front of it: first the attacker's combo (each link may set off the next), under it
    // the defender's counter. So each opening attack is followed by its whole combo chain, then
    // by the counter, before the next opening attack. At most MAX_ACTIONS_PER_ROUND are taken.
    if (turns_stale) list_turns();
    int taken = 0;
    for (size_t k = 0; k < turn_count; ++k) {
        const Action open = turns[k];
        if (++taken > MAX_ACTIONS_PER_ROUND) return;
        const FollowUp first = resolve(open.attacker, open.defender, ATTACK);
        FollowUp link = first;
        while (link.combo) {
            if (++taken > MAX_ACTIONS_PER_ROUND) return;
            link = resolve(open.attacker, link.defender, COMBO);
        }
        if (first.counter) {
            if (++taken > MAX_ACTIONS_PER_ROUND) return;
            resolve(first.defender, open.attacker, COUNTER);
        }
    }
}

template <bool RECORD>
inline void FightLoop<RECORD>::next_round() {
    // A stun won after the victim acted now costs its next action (the dead included: a stun
    // stays on a unit whatever happens).
    if (!stun_waits) return;
    for (size_t i = 0; i < n; ++i) {
        Fighter& u = units[i];
        u.stun = (u.stun | u.stun >> 1) & BattleSim::FIGHTER_STUN_NOW;
    }
    stun_waits = false;
}

template <bool RECORD>
int64_t play_rounds(FightLoop<RECORD>& f, int64_t max_rounds, BattleResult& res) {
    int64_t r = 1;
    for (; r <= max_rounds; ++r) {
        if (RECORD) {
            BattleEvent& ev = f.next_event();
            ev.type = BattleEvent::Type::ROUND;
            ev.round = r;
        }
        f.round_no = r;
        f.round();
        if (f.alive0 == 0) {
            res.result = Outcome::LOSE;
            res.rounds = r;
            return r;
        }
        if (f.alive1 == 0) {
            res.result = Outcome::WIN;
            res.rounds = r;
            return r;
        }
        if (r < max_rounds) f.next_round();
    }
    return r - 1;
}

}  // namespace

// Everything the rounds call is inlined into them, by force (flatten), the event list's append
// included: a call that takes the loop state's address makes the compiler keep that state in
// memory instead of registers, and the compiler leaves the append out of line.
__attribute__((flatten)) int64_t BattleSim::_play_rounds(int64_t max_rounds, BattleResult& res) {
    bool stun_waits = false;  // a unit brought a stun for the round after the first
    for (const Fighter& f : _fighters) stun_waits |= (f.stun & FIGHTER_STUN_NEXT) != 0;
    int64_t played = 0;
    if (record_events) {
        FightLoop<true> f{_fighters.data(), _fighters.size(), _order.data(), _pairs.data(), _turns.data(),
                          &events,          rng,              _alive0,       _alive1,       stun_waits};
        played = play_rounds(f, max_rounds, res);
        rng = f.rng;
    } else {
        FightLoop<false> f{_fighters.data(), _fighters.size(), _order.data(), _pairs.data(), _turns.data(),
                           nullptr,          rng,              _alive0,       _alive1,       stun_waits};
        played = play_rounds(f, max_rounds, res);
        rng = f.rng;
    }
    return played;
}

}  // namespace zul
