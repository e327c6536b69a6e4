// Main: the controller of the main scene. Starts the game (sounds, arena, interface, signals,
// command line), switches between the menu and play, and in play runs the endless loop of
// campaign stages with raid floors slotted in between. Each wave is decided by the battle
// simulator, replayed by the arena and recorded through Game. Every coroutine of the loop carries
// the run id it started with and stops at its next test once that id is stale.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "scripts/battery_saver.h"
#include "scripts/vibration.h"
#include "scripts/graphics_quality.h"
#include "scripts/battle_sim.h"
#include "scripts/game.h"
#include "scripts/gear.h"
#include "scripts/tank_model.h"

namespace zul {

class Arena;
class ZulUI;
class ZulBot;

// What one fight is fought with: the player's stats and health at its start, the enemies in
// spawn order and the round limit; and how the arena shows it: the world whose look the enemies
// take, a boss at the end of the line-up, and the enemies' size factor.
struct FightSpec {
    StatBlock stats;
    int64_t hp = 0;
    std::vector<StatBlock> enemies;
    int64_t max_rounds = 0;
    int64_t world = 0;
    bool boss_last = false;
    double scale = 1.0;
};

// What a won wave of a campaign stage paid: its index in the stage and its coins (waves pay no
// experience).
struct WavePaid {
    int64_t wave = 0;
    int64_t coins = 0;
};

// How a campaign stage ended, told once it is recorded: the stage played, its result, the coins
// its won waves paid, and the stage the player stands at now (the next one after a win, one back
// after a loss, the same at the first stage).
struct StageEnded {
    int64_t stage = 0;
    Outcome result = Outcome::DRAW;
    int64_t coins = 0;
    int64_t now_at = 0;
    bool won() const { return result == Outcome::WIN; }
};

// The outcome of one fight as the loop sees it.
struct FightResult {
    Outcome result = Outcome::DRAW;
    int64_t hp = 0;      // the player's health at the end
    int64_t rounds = 0;
    int64_t kills = 0;
};

class Main : public Node {
public:
    enum class State { MENU, PLAY };

    // The fourteen game sounds, registered at start-up from "assets/sfx/<name>.ogg".
    static const std::vector<std::string>& SOUNDS();

    Main();

    State state = State::MENU;
    Arena* arena = nullptr;
    ZulUI* ui = nullptr;
    ZulBot* bot = nullptr;
    int64_t run_id = 0;
    bool raid_request = false;
    bool fast = false;
    int64_t wave_i = 0;
    int64_t wave_n = 0;
    // A wave's fight is set up: its index, the stage's wave count and its enemies (the
    // interface's wave line listens).
    Signal<int64_t, int64_t, const std::vector<Unit>&> wave_began;
    // A won wave's coins are paid (the arena shows them over the player's tank).
    Signal<const WavePaid&> wave_paid;
    // A campaign stage is over and recorded, in every mode (the interface shows its result
    // banner, and the loop waits until the banner has gone).
    Signal<const StageEnded&> stage_ended;
    // Whether the player's tank is built anew before the next fight (at the start and after a
    // lost fight).
    bool player_dirty() const { return _player_dirty; }

    // The user arguments handled at start-up (tests set them before adding Main to the tree).
    std::vector<std::string> args;
    // Whether the display is the headless one (read for the fast-mode rule).
    bool headless_display = true;
    // Width and height of the window, for the landscape camera rule.
    int window_w = 540;
    int window_h = 960;
    // The battery-saver setting (the program gives it the settings file before Main enters).
    BatterySaver battery;
    // The vibration setting, the same way.
    Vibration vibration;
    // The graphics setting (given the settings file the same way); the battery saver means Low.
    GraphicsQuality graphics;

    // Whether a coroutine of the run with this id goes on (the run is current and playing).
    bool alive(int64_t id) const;
    bool enter_raid();
    RewardMap sweep_raid();
    void set_speed(int64_t speed);
    void auto_forge_once();
    GearTiers gear_tiers() const;
    void gear_changed();

    void to_menu();
    void start_play();

    void enter_tree() override;
    void process(double dt) override;

    // Fast play finishes thousands of stages a second. Unless ZUL_EVENTS_FILE asks for every
    // event (the balance report's runs), it writes the "run" event of a stage only when
    // FAST_RUN_LOG_MS of real time have passed since the last one it wrote (the first stage is
    // always written); each written event then carries "skipped", the number of stages since the
    // previous written event whose own events were left out. Raid events are always written.
    static constexpr int64_t FAST_RUN_LOG_MS = 1000;
    struct RunLogPace {
        int64_t logged_ms = -1;  // when the last one was written (monotonic clock); -1: none yet
        int64_t skipped = 0;     // stages since then whose events were left out
    };
    RunLogPace run_log;

private:
    // The run loop: stages, with a requested raid floor fought between two of them.
    Task<void> _loop(int64_t id);
    Task<void> _stage(int64_t id);
    Task<void> _raid_fight(int64_t id);
    Task<std::optional<FightResult>> _fight(int64_t id, FightSpec fight);
    // Builds the player's tank again when it is dirty, missing or wrecked.
    void _ensure_player();
    // Whether the "run" event of the stage just finished is written (see FAST_RUN_LOG_MS).
    bool _log_run_now();
    // Frame pacing and quality: the ambient rate of menus and popups, Auto's battle frames.
    void _pace_frames(double dt);

    bool _player_dirty = true;
    double _auto_t = 0.0;  // seconds until automatic forging tries again
    bool _graphics_saver = false;
    int64_t _battle_frames = 0;
    BattleSim _sim;  // decides every fight of the run (see _decide)
    // Fast play: each wave is set up, decided and recorded at once, without a coroutine, in
    // these buffers (kept from wave to wave, so that a wave allocates nothing).
    bool _fights_at_once() const;
    std::optional<FightResult> _fight_at_once(const FightSpec& fight);
    FightSpec _wave_fight;
    std::vector<Unit> _foes;
    std::vector<Unit> _side;
    // The steps every fight shares: the arena's enemies and bars, the units, the HUD's wave.
    void _set_up_fight(const FightSpec& fight, std::vector<Unit>& foes);
    BattleResult _decide(std::vector<Unit>& side, std::vector<Unit>& foes, int64_t max_rounds);
    static FightResult _outcome(const BattleResult& res, const std::vector<Unit>& side, const std::vector<Unit>& foes);
    void _startup();
    bool _handle_command_line();
    void _on_background();
};

}  // namespace zul
