// BattleSim: one fight resolved round by round into a result and an event list, the rule
// self-check, and the developer fight mode that runs a fight described in a JSON file.
#include "scripts/battle_sim.h"

#include <algorithm>
#include <cmath>

#include "engine/core/sat_math.h"
#include "engine/os/os.h"
#include "scripts/db.h"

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

BattleResult BattleSim::simulate(std::vector<Unit>& player_side, std::vector<Unit>& enemy_side, int64_t max_rounds,
                                 int64_t seed) {
    rng.seed(uint64_t(seed));
    crit_mult = DB ? DB->crit_mult() : 2;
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
    if (ev.crit) dmg = sat_mul(dmg, crit_mult);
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

// ---- self-check ----

namespace {

StatBlock block_of(int64_t hp, int64_t atk, int64_t def, int64_t agl) {
    StatBlock b;
    b.hp = hp;
    b.atk = atk;
    b.def = def;
    b.agl = agl;
    return b;
}

// One duel between a player unit (id 0) and an enemy unit (id 1).
BattleResult duel(const StatBlock& player, const StatBlock& enemy, int64_t rounds, int64_t seed) {
    std::vector<Unit> ps{BattleSim::make_unit(0, 0, player)};
    std::vector<Unit> es{BattleSim::make_unit(1, 1, enemy)};
    BattleSim sim;
    return sim.simulate(ps, es, rounds, seed);
}

std::string event_text(const BattleResult& r, size_t i) {
    return i < r.events.size() ? r.events[i].to_json().dump() : std::string("none");
}

}  // namespace

int BattleSim::self_test() {
    int fails = 0;
    auto fail = [&fails](const std::string& line) {
        ++fails;
        print_line(line);
    };

    {  // damage floor and its length
        BattleResult r = duel(block_of(100, 5, 0, 100), block_of(10, 1, 50, 50), 15, 1);
        bool ok = r.events.size() > 1 && r.events[1].t == BattleEvent::Type::ATK && r.events[1].dmg == 1;
        if (!ok) fail("FAIL def floor " + event_text(r, 1));
        if (!(r.result == "win" && r.rounds == 10)) fail("FAIL def floor rounds " + r.result + std::to_string(r.rounds));
    }
    {  // critical hit
        StatBlock p = block_of(100, 30, 0, 100);
        p.set_sub("crit", 1.0);
        BattleResult r = duel(p, block_of(1000, 1, 10, 50), 1, 2);
        bool ok = r.events.size() > 1 && r.events[1].t == BattleEvent::Type::ATK && r.events[1].crit &&
                  r.events[1].dmg == 40;
        if (!ok) fail("FAIL crit " + event_text(r, 1));
    }
    {  // draw
        BattleResult r = duel(block_of(1000, 1, 0, 100), block_of(1000, 1, 0, 50), 15, 3);
        if (r.result != "draw") fail("FAIL draw " + r.result);
    }
    {  // stun before the victim acts
        StatBlock p = block_of(1000, 2, 0, 200);
        p.set_sub("stun", 1.0);
        BattleResult r = duel(p, block_of(1000, 50, 0, 50), 3, 4);
        int hits = 0;
        int stunned = 0;
        for (const BattleEvent& e : r.events) {
            if (e.t == BattleEvent::Type::ATK && e.a == 1) ++hits;
            if (e.t == BattleEvent::Type::STUNNED) ++stunned;
        }
        if (hits != 0 || stunned != 3) {
            fail("FAIL stun-before-act hits=" + std::to_string(hits) + " stunned=" + std::to_string(stunned));
        }
    }
    {  // stun after the victim acted
        StatBlock p = block_of(1000, 2, 0, 50);
        p.set_sub("stun", 1.0);
        BattleResult r = duel(p, block_of(1000, 3, 0, 200), 2, 5);
        std::string seq;
        for (const BattleEvent& e : r.events) {
            if (e.t == BattleEvent::Type::ATK) seq += e.a == 1 ? "E" : "P";
            if (e.t == BattleEvent::Type::STUNNED) seq += "s";
        }
        if (seq != "EPsP") fail("FAIL stun-after-act " + seq);
    }
    {  // a combo chain runs before the counter
        StatBlock p = block_of(1000, 10, 0, 100);
        p.set_sub("combo", 1.0);
        StatBlock e = block_of(25, 1, 0, 50);
        e.set_sub("counter", 1.0);
        BattleResult r = duel(p, e, 1, 6);
        Json kinds = Json::array();
        for (const BattleEvent& ev : r.events) {
            if (ev.t == BattleEvent::Type::ATK) kinds.push_back(ev.k);
        }
        if (kinds != Json::array({ATTACK, COMBO, COMBO}) || r.result != "win") {
            fail("FAIL combo order " + kinds.dump() + r.result);
        }
    }
    {  // counter
        StatBlock e = block_of(1000, 3, 0, 50);
        e.set_sub("counter", 1.0);
        BattleResult r = duel(block_of(1000, 10, 0, 100), e, 1, 7);
        Json texts = Json::array();
        for (const BattleEvent& ev : r.events) {
            if (ev.t == BattleEvent::Type::ATK) texts.push_back(std::to_string(ev.a) + std::to_string(ev.k));
        }
        if (texts != Json::array({"00", "12", "10"})) fail("FAIL counter " + texts.dump());
    }
    {  // combo decay
        Json rounded = Json::array();
        const int64_t want[4] = {3000, 1000, 500, 125};
        bool ok = true;
        double prev = 0.0;
        for (int i = 0; i < 4; ++i) {
            prev = combo_chance(0.5, 0.2, prev);
            int64_t q = int64_t(std::llround(prev * 10000.0));
            rounded.push_back(double(q) / 10000.0);
            if (q != want[i]) ok = false;
        }
        if (!ok) fail("FAIL combo decay " + rounded.dump());
    }
    // rounding
    if (GameData::rhe(2.5) != 2 || GameData::rhe(3.5) != 4 || GameData::rhe(20.333) != 20) fail("FAIL rhe");
    return fails;
}

// ---- the developer fight mode ----

namespace {

// Reads a list of stat blocks; each must hold the four integer stats.
bool read_blocks(const Json& doc, const char* key, std::vector<StatBlock>& out, std::string& err) {
    const Json& list = json_at(doc, key);
    if (!list.is_array()) {
        err = std::string("key '") + key + "' is missing or not a list";
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const Json& b = list[i];
        if (!b.is_object()) {
            err = std::string(key) + "[" + std::to_string(i) + "] is not a map";
            return false;
        }
        for (const char* stat : {"hp", "atk", "def", "agl"}) {
            if (!json_at(b, stat).is_number()) {
                err = std::string(key) + "[" + std::to_string(i) + "] has no number '" + stat + "'";
                return false;
            }
        }
        for (auto it = b.begin(); it != b.end(); ++it) {
            if (sub_index(it.key()) >= 0 && !it.value().is_number()) {
                err = std::string(key) + "[" + std::to_string(i) + "]." + it.key() + " is not a number";
                return false;
            }
        }
        out.push_back(StatBlock::from_json(b));
    }
    return true;
}

}  // namespace

int run_fight_file(const std::string& path) {
    Json doc;
    std::string err;
    auto refuse = [&path](const std::string& why) {
        std::string line = "fight file " + path + ": " + why;
        std::replace(line.begin(), line.end(), '\n', ' ');
        print_error(line);
        return 2;
    };
    if (!json_read_file(path, doc, &err)) return refuse(err == "cannot open file" || err.rfind("larger than", 0) == 0 ? err : "malformed JSON: " + err);
    if (!doc.is_object()) return refuse("the document is not a map");
    std::vector<StatBlock> player;
    std::vector<StatBlock> enemy;
    if (!read_blocks(doc, "player", player, err) || !read_blocks(doc, "enemies", enemy, err)) return refuse(err);
    if (player.empty()) return refuse("key 'player' is an empty list");
    const Json& hp = json_at(doc, "hp");
    if (!hp.is_null()) {
        if (!hp.is_array()) return refuse("key 'hp' is not a list");
        if (hp.size() > player.size()) return refuse("key 'hp' has more entries than 'player'");
        for (const Json& h : hp) {
            if (!h.is_number()) return refuse("key 'hp' holds a value that is not a number");
        }
    }
    if (!json_at(doc, "rounds").is_number()) return refuse("key 'rounds' is missing or not a number");
    if (!json_at(doc, "seed").is_number()) return refuse("key 'seed' is missing or not a number");
    if (json_int(doc["rounds"]) > MAX_FIGHT_ROUNDS)
        return refuse("key 'rounds' is above " + std::to_string(MAX_FIGHT_ROUNDS));
    if (int64_t(player.size()) > MAX_SIDE_UNITS || int64_t(enemy.size()) > MAX_SIDE_UNITS)
        return refuse("a side has more than " + std::to_string(MAX_SIDE_UNITS) + " units");

    // Identifiers as in the game: the player's side from 0, then the enemies in order.
    std::vector<Unit> ps;
    std::vector<Unit> es;
    for (size_t i = 0; i < player.size(); ++i) {
        int64_t start = i < hp.size() && hp.is_array() ? json_int(hp[i]) : -1;
        ps.push_back(BattleSim::make_unit(int64_t(i), 0, player[i], start));
    }
    for (size_t i = 0; i < enemy.size(); ++i) es.push_back(BattleSim::make_unit(int64_t(player.size() + i), 1, enemy[i]));

    BattleSim sim;
    BattleResult r = sim.simulate(ps, es, json_int(doc["rounds"]), json_int(doc["seed"]));

    Json head = Json::object();
    head["result"] = r.result;
    head["rounds"] = r.rounds;
    Json php = Json::array();
    for (const Unit& u : ps) php.push_back(u.hp);
    Json ehp = Json::array();
    for (const Unit& u : es) ehp.push_back(u.hp);
    head["hp"] = php;
    head["enemy_hp"] = ehp;
    // One JSON document, laid out with one event per line.
    std::string first = head.dump();
    first.pop_back();  // the closing brace; the event list follows
    print_line(first + ",\"events\":[");
    for (size_t i = 0; i < r.events.size(); ++i) {
        print_line(r.events[i].to_json().dump() + (i + 1 < r.events.size() ? "," : ""));
    }
    print_line("]}");
    return 0;
}

}  // namespace zul
