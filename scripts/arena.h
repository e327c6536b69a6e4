// Arena: the 3D battle stage. Holds the player's tank and the current wave's enemies, drives the
// enemies in, replays a fight's event list shot by shot, and keeps each unit's health for the
// health bars. Every wait is divided by speed_mult and stands still while the game is paused.
// In fast mode (headless autoplay) nothing is built or animated: the replay only applies health
// values and reports rounds, and the drive-in returns at once.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "scripts/battle_sim.h"
#include "scripts/gear.h"
#include "scripts/tank_model.h"

namespace zul {

class Camera3D;

class Arena : public Node {
public:
    Arena() : Node("Arena") {}

    static constexpr float PLAYER_X = -2.5f;
    static constexpr const char* PLAYER_HULL = "#6f9a3c";
    static constexpr const char* PLAYER_FLAG_NO_GEAR = "#3aa0e6";
    static constexpr const char* ENEMY_FLAG = "#e0414f";

    Camera3D* cam = nullptr;  // the arena's camera, once the scene is built
    int64_t biome = 0;
    double speed_mult = 1.0;
    bool fast = false;
    bool portrait_cam = true;
    bool centered = false;
    bool _menu_cam = false;

    WeakRef<TankModel> player;
    std::vector<WeakRef<TankModel>> foes;
    WeakRef<Node> bars;

    Signal<int64_t> round_changed;

    void set_biome(int64_t b);
    void set_camera_portrait(bool portrait);
    void set_menu_camera(bool on);
    void shake(double strength);

    void spawn_player(const GearTiers& tiers);
    void player_flag(const GearTiers& tiers);
    void spawn_enemies(const std::vector<StatBlock>& defs, int64_t world, bool boss_last, double scale_mult = 1.0,
                       bool from_right = true);
    void clear_enemies();
    TankModel* unit_model(int64_t id) const;

    void set_hp(int64_t id, int64_t hp, int64_t max_hp);
    void reset_bars();
    // The stored [current, maximum] health of a unit, or nullptr when the id has none.
    const std::pair<int64_t, int64_t>* hp_of(int64_t id) const;

    Task<void> drive_in();
    Task<void> advance(double sec);
    // The caller keeps the event list alive until the replay returns (it awaits it).
    Task<void> replay(const std::vector<BattleEvent>& events, std::function<bool()> alive_check);

    // The hull colour of the enemies in the current biome.
    Color enemy_hull() const;

private:
    void _apply_health(const BattleEvent& e);
    Task<void> _shot(const BattleEvent& e);
    double _scaled(double sec) const { return sec / (speed_mult >= 1.0 ? speed_mult : 1.0); }

    std::vector<std::pair<int64_t, std::pair<int64_t, int64_t>>> _hp;  // id -> [current, max], insertion order
    double _drive_t = 0.0;
    double _scroll = 0.0;

public:
    void process(double dt) override;
};

}  // namespace zul
