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
#include "scripts/outcome.h"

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
    std::array<double, 12> subs{};  // the sub-stats in ALL_SUBS order
    bool acted = false;
    double combo_prev = 0.0;
    bool stunned_this = false;
    bool stunned_next = false;

    bool alive() const { return hp > 0; }
    double sub(const std::string& key) const;  // 0.0 for an unknown key
};

// The small fields sit together so that a record fills one 64-byte cache line (a fight writes
// a few hundred of them and the fast autoplay tens of millions a minute).
struct BattleEvent {
    enum class Type : uint8_t { ROUND, STUNNED, ATK };
    Type type = Type::ROUND;
    bool miss = false;
    bool crit = false;
    bool stun = false;
    bool kill = false;  // written only for a hit (a dodged attack has no "kill" key)
    int8_t kind = ATTACK;      // a Kind (key "k")
    int64_t round = 0;         // the round's number (key "n" of "round")
    int64_t attacker = 0;      // unit id (key "a" of "stunned" and "atk")
    int64_t defender = 0;      // unit id (key "d" of "atk")
    int64_t dmg = 0;
    int64_t heal = 0;
    int64_t defender_hp = 0;   // the defender's health after the attack (key "d_hp")
    int64_t attacker_hp = 0;   // the attacker's health after the attack (key "a_hp")

    // The record with the game's short keys: {"t":"round","n":1}, {"t":"stunned","a":1},
    // {"t":"atk","a":..,"d":..,"k":..,"miss":..,"crit":..,"dmg":..,"heal":..,"stun":..,
    //  "d_hp":..,"a_hp":..,"kill":..}.
    Json to_json() const;
};
static_assert(sizeof(BattleEvent) == 64, "a fight record is meant to fill one cache line");

// Bounds of one fight, far above anything the game's data holds (a wave has a handful of
// enemies and a few hundred rounds at most): a data or fight file asking for more is refused,
// so one fight's events stay a few megabytes.
constexpr int64_t MAX_FIGHT_ROUNDS = 1000;
constexpr int64_t MAX_SIDE_UNITS = 32;

// The values of the balance and stage data that decide a fight besides the units and the seed:
// the round limit (a fight still undecided after it is a draw) and the factor of a critical
// hit. The caller reads them from its data; the simulator reads no global.
struct BattleRules {
    int64_t max_rounds = 0;
    int64_t crit_mult = 2;
};

struct BattleResult {
    Outcome result = Outcome::DRAW;
    int64_t rounds = 0;
    std::vector<BattleEvent> events;
};

class BattleSim {
public:
    std::vector<Unit> units;
    std::vector<BattleEvent> events;
    Rng rng;
    // False: the fight is decided exactly as usual (same draws, same outcome and health) but no
    // event is recorded and the result's list stays empty. For callers that show nothing.
    bool record_events = true;

    static Unit make_unit(int64_t id, int64_t team, const StatBlock& block, int64_t hp = -1);
    // Fights; the given units are changed in place (their health is the outcome). The event list
    // is moved into the result, so `events` is empty afterwards.
    BattleResult simulate(std::vector<Unit>& player_side, std::vector<Unit>& enemy_side, const BattleRules& rules,
                          int64_t seed);
    // Hands back the event list of a result that is no longer needed: the next fights record into
    // its memory instead of a newly allocated list (for a caller that runs many fights).
    void reuse_events(std::vector<BattleEvent>&& spent);
    // Runs the rule self-check; prints one console line per failure; returns the failure count.
    static int self_test();

    // The records of one fight's working state (public for the fight loop in the source file).
    // A round's opening attack.
    struct Action {
        uint32_t attacker = 0;  // indices into units
        uint32_t defender = 0;
    };
    // The part of a unit that the rounds read and write, in one cache line: a Unit carries the
    // whole stat sheet (176 bytes), of which the fight loop touches only these. What a Unit
    // holds per round (acted, combo_prev) is tied to the round it was written in, so that
    // nothing needs clearing between rounds.
    struct alignas(64) Fighter {
        int64_t hp = 1;
        int64_t max_hp = 1;
        int64_t id = 0;
        int64_t team = 0;
        int64_t acted_round = 0;  // the last round in which it acted (0: none)
        double combo_prev = 0.0;  // its last combo chance in that round
        double combo_res = 0.0;   // its combo_res, which decays an attacker's chain against it
        // FIGHTER_STUN_NOW | FIGHTER_STUN_NEXT. Not a byte: the compiler must assume that a byte
        // store may change any other value, and would reload them all.
        uint32_t stun = 0;
    };
    static constexpr uint32_t FIGHTER_STUN_NOW = 1;   // skips its next action (Unit::stunned_this)
    static constexpr uint32_t FIGHTER_STUN_NEXT = 2;  // stunned after it acted: from the next round
    // What one attacker does to one defender, read once per fight: every stat in it is fixed
    // while the fight lasts. The four tested chances are whole-number thresholds on the raw
    // 32-bit draw (see chance_threshold).
    struct PairChances {
        uint64_t dodge = 0;         // the defender dodges
        uint64_t crit = 0;          // the hit is critical
        uint64_t stun = 0;          // the hit stuns the defender
        uint64_t counter = 0;       // the defender strikes back
        int64_t dmg[2] = {1, 1};    // a plain [0] and a critical [1] hit, before the defender's health caps it
        int64_t heal[2] = {0, 0};   // the leech heal of each, before the attacker's missing health caps it
        double leech = 0.0;         // the attacker's leech fraction against this defender, at least 0
        double combo_first = 0;     // the combo chance of the round's first link (combo_chance)
    };

private:
    int64_t _crit_mult = 2;  // of the fight in progress
    void _prepare_fight();
    // Plays rounds until one side is gone or the limit is reached, and writes the end into res;
    // returns the number of rounds played.
    int64_t _play_rounds(int64_t max_rounds, BattleResult& res);
    // The turn order of every unit, sorted once per fight (agility never changes during a
    // fight).
    std::vector<uint32_t> _order;
    // The round's opening attacks: each living unit in turn order against its first living foe.
    // They change only when a unit dies.
    std::vector<Action> _turns;
    std::vector<Fighter> _fighters;   // the working copy of units during a fight
    // Attacker index * units.size() + defender index; only the pairs of different teams are
    // filled.
    std::vector<PairChances> _pairs;
    // Living units of team 0 and team 1 (the two sides whose end decides the fight).
    int64_t _alive0 = 0;
    int64_t _alive1 = 0;
};

// The whole-number form of a chance for the generator's raw 32-bit draw u: the real draw
// u / 2^32 is below the chance c exactly when u is below the returned threshold. u / 2^32 < c
// is u < c * 2^32 (scaling by a power of two is exact), and for a whole number u that is
// u < ceil(c * 2^32); so the threshold is 0 for c <= 0 (or not a number), 2^32 for c >= 1, and
// ceil(c * 2^32) between.
uint64_t chance_threshold(double chance);

// The combo chance of an attack from the attacker's combo (base), the defender's combo_res (res)
// and the attacker's previous chance in this round (prev); each link of a chain decays it.
double combo_chance(double base, double res, double prev);

// The developer fight mode: reads a fight description file and prints the result as JSON lines.
// {"player":[StatBlock...], "enemies":[StatBlock...], "hp":[...optional], "rounds":N, "seed":S}
// Returns the exit code: 0 on success, 2 (after one error line) for a malformed file.
int run_fight_file(const std::string& path);

}  // namespace zul
