// TankModel: one tank on the road, the player's or an enemy's. Built from a look (variant, hull
// colour, flag colour, boss flag, gear tiers): loads the variant's model, recolours and scales it,
// adds a flag, a muzzle point, a flash light and a blob shadow, and offers the replay's motions
// (drive, fire, hit shake, wreck). A look-only tank (headless fast play) keeps the data, no meshes.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/json_read.h"
#include "engine/render/animation.h"
#include "engine/render/light.h"
#include "engine/render/mesh_instance.h"
#include "engine/render/node3d.h"
#include "scripts/gear.h"

namespace zul {

// The tier of each of the eight gear slots, or none for an empty slot.
using GearTiers = std::vector<std::optional<int64_t>>;

class TankModel : public Node3D {
public:
    TankModel() : Node3D("TankModel") {}

    static constexpr const char* MODELS = "assets/models/";
    static constexpr std::array<const char*, 4> FILES = {"q_tanks/Tank.fbx", "q_tanks/Tank2.fbx", "q_tanks/Tank3.fbx",
                                                         "q_tanks/Tank4.fbx"};
    static constexpr float LENGTH = 2.7f;

    // Tier to colour: grey for a negative tier, else the tier colour (clamped to 0..9).
    static Color tier_color(int64_t t);
    // The shell colour a look's "tiers" array gives (the ammo slot's tier, lightened).
    static Color shell_color_for(const GearTiers& tiers);

    // Builds the tank from a look: {"variant": 0..3, "hull": "#rrggbb", "flag": "#rrggbb",
    // "boss": bool, "tiers": [tier or null] * 8}. Call once, after placing the tank in its parent.
    void build(const Json& look);
    // What build gives a look-only tank for a look without "tiers", from the values themselves
    // (fast play re-dresses every wave's enemies and would otherwise make and read a map each).
    void hold_look(int64_t variant, const Color& hull, const Color& flag, bool boss);
    void set_flag_color(const Color& c);
    void set_flag(const Color& c) { set_flag_color(c); }
    // Starts (looping, 1.6x) or pauses the drive clip; silent without one or once wrecked.
    void set_drive(bool on);
    // The firing recoil and flash; returns the muzzle point in the scene.
    glm::vec3 fire();
    void hit_shake(bool strong);
    // Darkens the tank, stops its motion and throws its turret.
    void wreck();

    // The point just above the tank, and its middle, in the scene.
    glm::vec3 top() const;
    glm::vec3 center() const;

    void process(double dt) override;

    // Set before build: keep the look data only and create no meshes (headless fast play).
    bool look_only = false;

    int64_t variant = 0;
    bool boss = false;
    Color hull{0.45f, 0.55f, 0.32f, 1.0f};
    Color flag_color{0.9f, 0.2f, 0.15f, 1.0f};
    GearTiers tiers;
    Color shell_color{1.0f, 0.75f, 0.3f, 1.0f};
    float height = 1.0f;
    glm::vec3 slot{0.0f};  // where an enemy's drive-in ends

    Node3D* gfx = nullptr;
    Node3D* body = nullptr;
    Node3D* gun = nullptr;
    AnimationPlayer* anim = nullptr;
    Node3D* muzzle = nullptr;

    // What build found and made: the drive clip's name ("" without one), the gun's rest
    // position, the muzzle flash's light and the flag's cloth.
    std::string drive_clip;
    glm::vec3 gun_home{0.0f};
    OmniLight3D* flash_light = nullptr;
    MeshInstance3D* flag_mesh = nullptr;

    // Whether wreck() was called since the tank was last built or dressed.
    bool wrecked() const { return _wrecked; }

private:
    bool _wrecked = false;
    glm::vec3 _gun_back{0.0f};  // the gun's position at the end of the recoil
    double _t = 0.0;            // seconds since the tank entered (the flag's sway)
    void _recolor();
    void _add_flag();
    void _set_body_pitch(float radians);
    void _set_body_roll(float radians);
    bool _built = false;
};

}  // namespace zul
