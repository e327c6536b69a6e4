// The battle rules' developer side: the self-check of the simulator (BattleSim::self_test, the
// "--simtest" mode) and the fight mode that runs a fight described in a JSON file.
#include <string>
#include <vector>

#include "engine/os/os.h"
#include "scripts/battle_sim.h"
#include "scripts/db.h"

namespace zul {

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
    // The cases below are worked out for the rules' own critical factor of 2.
    return sim.simulate(ps, es, BattleRules{rounds, 2}, seed);
}

// Gives "none" past the end of the list, because a failing case may have fewer events than the
// index it reports.
std::string event_text(const BattleResult& r, size_t i) {
    return i < r.events.size() ? r.events[i].to_json().dump() : std::string("none");
}

}  // namespace

// Returns the number of failed checks, 0 when all hold. A failed check prints its line and the
// later cases still run; one case can count twice, as the damage floor case checks both the hit
// and the length.
int BattleSim::self_test() {
    int fails = 0;
    auto fail = [&fails](const std::string& line) {
        ++fails;
        print_line(line);
    };

    {  // damage floor and its length
        // Attack 5 against defence 50 must still take 1 hp, so an enemy with 10 hp falls in round
        // 10, inside the limit of 15.
        BattleResult r = duel(block_of(100, 5, 0, 100), block_of(10, 1, 50, 50), 15, 1);
        // The size test has to come first, since it guards the read of events[1]. The first attack
        // is expected at index 1, not 0.
        bool ok = r.events.size() > 1 && r.events[1].type == BattleEvent::Type::ATK && r.events[1].dmg == 1;
        if (!ok) fail("FAIL def floor " + event_text(r, 1));
        if (!(r.result == Outcome::WIN && r.rounds == 10))
            fail("FAIL def floor rounds " + std::string(outcome_key(r.result)) + std::to_string(r.rounds));
    }
    {  // critical hit
        StatBlock p = block_of(100, 30, 0, 100);
        p.set_sub("crit", 1.0);
        // The expected damage is (30 - 10) * 2 = 40: attack less defence, times the critical
        // factor that duel() passes.
        BattleResult r = duel(p, block_of(1000, 1, 10, 50), 1, 2);
        bool ok = r.events.size() > 1 && r.events[1].type == BattleEvent::Type::ATK && r.events[1].crit &&
                  r.events[1].dmg == 40;
        if (!ok) fail("FAIL crit " + event_text(r, 1));
    }
    {  // draw
        // At 1 damage a hit, 15 rounds cannot use up 1000 hp on either side, so the round limit
        // ends the fight.
        BattleResult r = duel(block_of(1000, 1, 0, 100), block_of(1000, 1, 0, 50), 15, 3);
        if (r.result != Outcome::DRAW) fail("FAIL draw " + std::string(outcome_key(r.result)));
    }
    {  // stun before the victim acts
        StatBlock p = block_of(1000, 2, 0, 200);
        p.set_sub("stun", 1.0);
        // The player's agility of 200 against 50 lets the stun land before the enemy's turn. Over
        // three rounds the enemy must lose three turns and land no hit.
        BattleResult r = duel(p, block_of(1000, 50, 0, 50), 3, 4);
        int hits = 0;
        int stunned = 0;
        for (const BattleEvent& e : r.events) {
            if (e.type == BattleEvent::Type::ATK && e.attacker == 1) ++hits;
            if (e.type == BattleEvent::Type::STUNNED) ++stunned;
        }
        if (hits != 0 || stunned != 3) {
            fail("FAIL stun-before-act hits=" + std::to_string(hits) + " stunned=" + std::to_string(stunned));
        }
    }
    {  // stun after the victim acted
        StatBlock p = block_of(1000, 2, 0, 50);
        p.set_sub("stun", 1.0);
        // Here the enemy is faster. It hits in round 1 before the player's stun lands, and the
        // stun then costs it the turn in round 2: E, P, s, P.
        BattleResult r = duel(p, block_of(1000, 3, 0, 200), 2, 5);
        std::string seq;
        for (const BattleEvent& e : r.events) {
            if (e.type == BattleEvent::Type::ATK) seq += e.attacker == 1 ? "E" : "P";
            if (e.type == BattleEvent::Type::STUNNED) seq += "s";
        }
        if (seq != "EPsP") fail("FAIL stun-after-act " + seq);
    }
    {  // a combo chain runs before the counter
        StatBlock p = block_of(1000, 10, 0, 100);
        p.set_sub("combo", 1.0);
        StatBlock e = block_of(25, 1, 0, 50);
        e.set_sub("counter", 1.0);
        // Three hits of 10 bring the enemy from 25 hp below zero. A counter let in between the
        // hits would show up as a further kind in the list.
        BattleResult r = duel(p, e, 1, 6);
        Json kinds = Json::array();
        for (const BattleEvent& ev : r.events) {
            if (ev.type == BattleEvent::Type::ATK) kinds.push_back(ev.kind);
        }
        if (kinds != Json::array({ATTACK, COMBO, COMBO}) || r.result != Outcome::WIN) {
            fail("FAIL combo order " + kinds.dump() + outcome_key(r.result));
        }
    }
    {  // counter
        StatBlock e = block_of(1000, 3, 0, 50);
        e.set_sub("counter", 1.0);
        BattleResult r = duel(block_of(1000, 10, 0, 100), e, 1, 7);
        Json texts = Json::array();
        for (const BattleEvent& ev : r.events) {
            // Two digits per hit, the attacker's id and then the kind. "00", "12", "10" reads as
            // the player's attack, the enemy's counter, then the enemy's own attack.
            if (ev.type == BattleEvent::Type::ATK) texts.push_back(std::to_string(ev.attacker) + std::to_string(ev.kind));
        }
        if (texts != Json::array({"00", "12", "10"})) fail("FAIL counter " + texts.dump());
    }
    {  // combo decay
        Json rounded = Json::array();
        const int64_t want[4] = {3000, 1000, 500, 125};
        bool ok = true;
        double prev = 0.0;
        for (int i = 0; i < 4; ++i) {
            // The result is fed back in as the previous chance, so the four calls form one chain
            // and a wrong step also shifts those after it.
            prev = combo_chance(0.5, 0.2, prev);
            // Compared as whole ten-thousandths, so tiny floating-point differences do not fail
            // the case: 0.0125 becomes 125.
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
    // Blocks are appended as they pass, so after a false return the output may hold the entries
    // before the refused one and must not be used.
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
        // A key that sub_index() does not know passes unchecked, so a block may carry extra keys
        // such as a note; a known sub-stat must be a number.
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

// Returns 0 once a fight has run, whoever wins, and 2 when the file is refused. The checks all
// come before the first output line, so a refusal leaves no partial document.
int run_fight_file(const std::string& path) {
    Json doc;
    std::string err;
    auto refuse = [&path](const std::string& why) {
        std::string line = "fight file " + path + ": " + why;
        // The parser's message may span several lines; the refusal stays on one.
        std::replace(line.begin(), line.end(), '\n', ' ');
        print_error(line);
        return 2;
    };
    // The wording of the error picks the prefix: open and size errors are shown as they are, the
    // rest as malformed JSON. Changing those texts in json_read_file means changing them here too.
    if (!json_read_file(path, doc, &err)) return refuse(err == "cannot open file" || err.rfind("larger than", 0) == 0 ? err : "malformed JSON: " + err);
    if (!doc.is_object()) return refuse("the document is not a map");
    std::vector<StatBlock> player;
    std::vector<StatBlock> enemy;
    if (!read_blocks(doc, "player", player, err) || !read_blocks(doc, "enemies", enemy, err)) return refuse(err);
    if (player.empty()) return refuse("key 'player' is an empty list");
    const Json& hp = json_at(doc, "hp");
    // The list is optional and may be shorter than the player's side, but not longer.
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
        // Units without an entry get -1, the mark for no given start. With three units and "hp":
        // [40] the starts are 40, -1 and -1.
        int64_t start = i < hp.size() && hp.is_array() ? json_int(hp[i]) : -1;
        ps.push_back(BattleSim::make_unit(int64_t(i), 0, player[i], start));
    }
    // Numbering continues after the player's units, so an id is unique across both sides: with
    // three player units the enemies start at 3.
    for (size_t i = 0; i < enemy.size(); ++i) es.push_back(BattleSim::make_unit(int64_t(player.size() + i), 1, enemy[i]));

    BattleSim sim;
    // The fight follows the game's balance data when it is loaded (the critical factor).
    const BattleRules rules{json_int(doc["rounds"]), DB ? DB->crit_mult() : 2};
    // The seed comes from the file, so a fight can be repeated with the same draws.
    BattleResult r = sim.simulate(ps, es, rules, json_int(doc["seed"]));

    Json head = Json::object();
    head["result"] = outcome_key(r.result);
    head["rounds"] = r.rounds;
    // Read after the fight and in list order, so entry i belongs to the unit with id i.
    Json php = Json::array();
    for (const Unit& u : ps) php.push_back(u.hp);
    Json ehp = Json::array();
    for (const Unit& u : es) ehp.push_back(u.hp);
    head["hp"] = php;
    head["enemy_hp"] = ehp;
    // One JSON document, laid out with one event per line.
    std::string first = head.dump();
    // The head is never empty, so a comma may follow it: {"rounds":3} becomes
    // {"rounds":3,"events":[ with the list left open.
    first.pop_back();  // the closing brace; the event list follows
    print_line(first + ",\"events\":[");
    for (size_t i = 0; i < r.events.size(); ++i) {
        // JSON allows no comma after the last entry. With no events the loop prints nothing and
        // the list closes empty, which is still valid.
        print_line(r.events[i].to_json().dump() + (i + 1 < r.events.size() ? "," : ""));
    }
    print_line("]}");
    return 0;
}

}  // namespace zul
