// BattleSim: decides one fight between the player's side and a wave of enemies completely, in
// one call, before anything is shown. The same units, round limit and seed always give the same
// result and the same event list, which the arena replays shot by shot.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/json_read.h"
#include "engine/core/rng.h"
#include "scripts/gear.h"

namespace zul {

enum Kind : int { ATTACK = 0, COMBO = 1, COUNTER = 2 };

struct Unit {
    int64_t id = 0;
    int64_t team = 0;
    int64_t max_hp = 1;
    int64_t hp = 1;
    int64_t atk = 0;
    int64_t def = 0;
    int64_t agl = 0;
    std::array<double, 12> s{};  // the sub-stats in ALL_SUBS order
    bool acted = false;
    double combo_prev = 0.0;
    bool stunned_this = false;
    bool stunned_next = false;

    bool alive() const { return hp > 0; }
    double sub(const std::string& key) const;  // 0.0 for an unknown key
};

struct BattleEvent {
    enum class Type { ROUND, STUNNED, ATK };
    Type t = Type::ROUND;
    int64_t n = 0;  // round number ("round")
    int64_t a = 0;  // attacker ("stunned", "atk")
    int64_t d = 0;  // defender ("atk")
    int k = ATTACK;
    bool miss = false;
    bool crit = false;
    int64_t dmg = 0;
    int64_t heal = 0;
    bool stun = false;
    int64_t d_hp = 0;
    int64_t a_hp = 0;
    bool kill = false;  // written only for a hit (a dodged attack has no "kill" key)

    // The record with the game's keys: {"t":"round","n":1}, {"t":"stunned","a":1},
    // {"t":"atk","a":..,"d":..,"k":..,"miss":..,"crit":..,"dmg":..,"heal":..,"stun":..,
    //  "d_hp":..,"a_hp":..,"kill":..}.
    Json to_json() const;
};

struct BattleResult {
    std::string result = "draw";  // "win", "lose" or "draw"
    int64_t rounds = 0;
    std::vector<BattleEvent> events;
};

class BattleSim {
public:
    std::vector<Unit> units;
    std::vector<BattleEvent> events;
    Rng rng;
    int64_t crit_mult = 2;

    static Unit make_unit(int64_t id, int64_t team, const StatBlock& block, int64_t hp = -1);
    // Fights; the given units are changed in place (their health is the outcome).
    BattleResult simulate(std::vector<Unit>& player_side, std::vector<Unit>& enemy_side, int64_t max_rounds,
                          int64_t seed);
    // Runs the rule self-check; prints one console line per failure; returns the failure count.
    static int self_test();

private:
    struct Action {
        size_t attacker = 0;  // indices into units
        size_t defender = 0;
        int kind = ATTACK;
    };
    void _play_round();
    void _resolve(const Action& act);
    // The pending actions of the round with the front of the queue at the back of the vector, so
    // that putting an action in front (combo, counter) and taking the next one are both cheap
    // and allocation-free once the round's first fill has reserved room.
    std::vector<Action> _queue;
    std::vector<size_t> _order;  // turn-order scratch, kept between rounds to avoid allocations
};

// The combo chance of an attack from the attacker's combo (base), the defender's combo_res (res)
// and the attacker's previous chance in this round (prev); each link of a chain decays it.
double combo_chance(double base, double res, double prev);

// The developer fight mode: reads a fight description file and prints the result as JSON lines.
// {"player":[StatBlock...], "enemies":[StatBlock...], "hp":[...optional], "rounds":N, "seed":S}
// Returns the exit code: 0 on success, 2 (after one error line) for a malformed file.
int run_fight_file(const std::string& path);

}  // namespace zul
