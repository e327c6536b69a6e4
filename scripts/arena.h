// Arena: the 3D battle stage. A side-on diorama (sky, noise ground and road, seeded biome props,
// far scenery, camera presets) that scrolls while the player drives; holds the player's tank and
// the current wave's enemies, drives the enemies in, replays a fight's event list shot by shot,
// and keeps each unit's health for the health bars. Every wait is divided by speed_mult and stands
// still while the game is paused.
// In fast mode (headless autoplay) nothing is built or animated: no props, no noise textures, tanks
// keep their look data only; the replay only applies health values and reports rounds.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/rng.h"
#include "engine/core/task.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/model.h"
#include "engine/render/texture.h"
#include "addons/vemo_core/game_look.h"
#include "scripts/arena_content.h"
#include "scripts/battle_sim.h"
#include "scripts/gear.h"
#include "scripts/tank_mark.h"
#include "scripts/tank_fx.h"
#include "scripts/tank_model.h"

namespace zul {

// The camera placement of one preset: what the field of view keeps, the angle, the position and
// either a point to aim at or a downward pitch.
struct CameraPreset {
    KeepAspect keep = KeepAspect::KEEP_WIDTH;
    float fov = 60.0f;
    glm::vec3 position{0.0f};
    bool aim = true;           // aim at `target`; else pitch down by `pitch_down` degrees
    glm::vec3 target{0.0f};
    float pitch_down = 0.0f;
};

class Control;
class Label;

class Arena : public Node {
public:
    Arena() : Node("Arena") {}

    static constexpr float PLAYER_X = -2.5f;
    // The stage strip that no near prop's footprint enters, in depth (z): from behind the road
    // (far enough back that a prop there shows above a turret, not on it, from the play and
    // menu cameras) to a little in front of the road's front edge (3.8). Tanks stand and
    // drive only inside it.
    static constexpr float STAGE_BACK_Z = -4.6f;
    static constexpr float STAGE_FRONT_Z = 4.1f;
    static constexpr const char* PLAYER_HULL = "#6f9a3c";
    static constexpr const char* PLAYER_FLAG_NO_GEAR = "#3aa0e6";
    static constexpr const char* ENEMY_FLAG = "#e0414f";

    static constexpr const char* MODELS_BASE = "assets/models/";

    // Where the enemies of a wave of n stand, in spawn order: right of the player, spread over the
    // road so that no two of them or their health bars meet on screen in either orientation (the
    // play camera pulls back when a long line-up needs it). A `big` one (a raid floor's single
    // enemy) stands alone in the middle; a boss at the end gets the room its size takes.
    static std::vector<glm::vec3> enemy_slots(size_t n, bool big, bool boss_last);

    // The biome table (clamped to 1..7) and the roadside props of every biome.
    static const BiomeDef& biome_def(int64_t b);
    static const std::vector<PropEntry>& roadside();
    // The resource file of a prop path: glTF for man-made props, FBX for nature.
    static std::string prop_file(const std::string& path);
    // The play preset for an orientation, or the menu close-up on top of it.
    static CameraPreset camera_preset(bool portrait, bool centered, bool menu);

    Camera3D* cam = nullptr;  // the arena's camera, once the scene is built
    TankFx* fx = nullptr;     // every battle effect lives under it
    int64_t biome = 0;
    double speed_mult = 1.0;
    bool fast = false;
    bool portrait_cam = true;
    bool centered = false;

    WeakRef<TankModel> player;
    std::vector<WeakRef<TankModel>> foes;

    Signal<int64_t> round_changed;
    // Every drawn frame (never in fast mode): where each unit with stored health stands on
    // screen and its health, in the order the units were first given health. The interface's
    // health bars follow it.
    Signal<const std::vector<TankMark>&> tanks_marked;
    // How tall a health bar and the air above it are on screen, in window pixels, as the
    // interface last said; floating texts start clear above it (0: about a bar's height).
    float bar_room_px = 0.0f;

    void enter_tree() override;
    void set_biome(int64_t b);
    void set_camera_portrait(bool portrait);
    void set_menu_camera(bool on);
    // The screen's orientation and the share of its width, from the left, in which the stage
    // is framed (1: all of it; less when the interface stands beside it in landscape).
    void set_layout(bool portrait, float stage_width);
    // The pixel size of the view the arena is drawn in: the camera is framed for its shape.
    void set_view_size(glm::vec2 pixels);
    float stage_width() const { return _stage_w; }
    void shake(double strength);

    void spawn_player(const GearTiers& tiers);
    void player_flag(const GearTiers& tiers);
    void spawn_enemies(const std::vector<StatBlock>& defs, int64_t world, bool boss_last, double scale_mult = 1.0,
                       bool from_right = true);
    void clear_enemies();
    TankModel* unit_model(int64_t id) const;

    void set_hp(int64_t id, int64_t hp, int64_t max_hp);
    // Forgets every unit's health (their bars go with the next marks).
    void reset_bars();
    // The stored [current, maximum] health of a unit, or nullptr when the id has none.
    const std::pair<int64_t, int64_t>* hp_of(int64_t id) const;

    Task<void> drive_in();
    Task<void> advance(double sec);
    // The caller keeps the event list alive until the replay returns (it awaits it).
    Task<void> replay(const std::vector<BattleEvent>& events, std::function<bool()> alive_check);
    // What a fast replay of a whole fight leaves behind, without walking its events: each unit's
    // stored health becomes its health after the fight (the last value its events carried) and
    // the fight's last round is reported once. The two sides are the fight's units after the
    // simulation.
    void apply_outcome(const std::vector<Unit>& side, const std::vector<Unit>& foes, int64_t last_round);

    // The player's tank shows a forged item (its rarity's name floats over it in its colour, with
    // a burst of magic) and an equipped one (a pop and confetti); nothing without a tank.
    void show_forged(const GearItem& item);
    void show_equipped(const GearItem& item);
    // A won wave's coins: their sound, a shower of coins and the amount rising over the player's
    // tank (the sound alone without a tank or an effects layer).
    void show_coins_paid(int64_t coins);

    // The hull colour of the enemies in the current biome.
    Color enemy_hull() const;

    // Where a floating text of that size and line count starts over a tank: centred dx to
    // the side, its bottom clear above the tank's health bar.
    glm::vec3 text_spot(TankModel* m, double size, int lines, float dx) const;
    // Every prop now in the scene, near and far, in creation order.
    const std::vector<Node3D*>& props() const { return _props; }
    double scrolled() const { return _scroll; }
    double drive_left() const { return _drive_t; }
    Material* ground_material() const { return _ground_mat.get(); }
    Material* road_material() const { return _road_mat.get(); }
    const LookSetup& look() const { return _look; }

private:
    void _apply_health(const BattleEvent& e);
    Task<void> _shot(const BattleEvent& e);
    double _scaled(double sec) const { return sec / (speed_mult >= 1.0 ? speed_mult : 1.0); }
    void _setup();
    void _queue_rebuild();
    void _rebuild_props();
    void _apply_ground_look();
    Node3D* _place_prop(const PropEntry& e, Rng& rng);
    void _apply_camera();
    void _fit_line_up(CameraPreset& p) const;
    void _scroll_step(double dt);
    // Tells where the units with stored health stand (tanks_marked).
    void _mark_tanks();
    std::vector<TankMark> _marks;  // the last marks told (kept so that each frame reuses its memory)
    std::vector<TankModel*> _reusable;  // spawn_enemies' list of the last wave's tanks (that call only)
    std::vector<WeakRef<TankModel>> _spares;  // fast play: look-only tanks no wave holds now

    bool _menu_cam = false;  // the menu's close-up instead of the play preset
    float _stage_w = 1.0f;   // the share of the screen's width the stage is framed in (set_layout)
    std::vector<std::pair<int64_t, std::pair<int64_t, int64_t>>> _hp;  // id -> [current, max], insertion order
    glm::vec2 _view_size{0.0f, 0.0f};  // see set_view_size
    float _line_right = PLAYER_X;  // where the current line-up's rightmost tank ends (x)
    double _drive_t = 0.0;
    double _scroll = 0.0;
    bool _set_up = false;
    bool _rebuild_queued = false;
    MaterialPtr _ground_mat;
    MaterialPtr _road_mat;
    std::shared_ptr<NoiseTexture> _ground_tex;
    std::shared_ptr<NoiseTexture> _road_tex;
    std::vector<Node3D*> _props;
    LookSetup _look;
    ProceduralSkyMaterial* _sky = nullptr;
    std::map<std::string, ModelPtr> _scene_cache;

public:
    void process(double dt) override;
};

}  // namespace zul
