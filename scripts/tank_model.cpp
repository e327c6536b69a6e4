/*
 * Turns a look into one tank, either as plain values or as a small node tree, and then moves that
 * tree with tweens. Body carries the model and the flag; the muzzle point and the flash light sit
 * beside it, so rocking Body does not move them. build scales and measures the model first, since
 * the recoil, muzzle and flag depend on its final size. fire, hit_shake and wreck start tweens on
 * the nodes build stored, while process fades the flash and sways the flag. A look-only tank has
 * none of these nodes, so the motions test the pointers before using them.
 */
#include "scripts/tank_model.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include <glm/gtc/quaternion.hpp>

#include "addons/vemo_core/game_fx.h"
#include "addons/vemo_core/game_look.h"
#include "engine/core/scene_tree.h"
#include "engine/render/model.h"

namespace zul {

namespace {

constexpr float DEG = 3.14159265358979f / 180.0f;

// A colour from a look value: "#rrggbb" text or an [r, g, b(, a)] array; fallback otherwise.
Color look_color(const Json& v, const Color& fallback) {
    if (v.is_string()) return Color::from_hex(v.get<std::string>(), fallback);
    // An array with fewer than three entries is not taken as a colour and gives the fallback; a
    // missing fourth entry means opaque.
    if (v.is_array() && v.size() >= 3) {
        float a = v.size() >= 4 ? float(json_real(v[3], 1.0)) : 1.0f;
        return Color(float(json_real(v[0])), float(json_real(v[1])), float(json_real(v[2])), a);
    }
    return fallback;
}

// Every mesh instance under a node, the node itself included, depth first.
void collect_meshes(Node* n, std::vector<MeshInstance3D*>& out) {
    if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) out.push_back(mi);
    for (const auto& c : n->children()) collect_meshes(c.get(), out);
}

}  // namespace

Color TankModel::tier_color(int64_t t) {
    if (t < 0) return Color(0.55f, 0.57f, 0.6f, 1.0f);
    return Color::from_hex(TIER_COLORS[size_t(std::clamp<int64_t>(t, 0, 9))]);
}

// Index 5 is the ammo slot. A tier of 3 there gives tier_color(3) lightened by 0.2; an empty list
// gives the orange-red, and a list whose ammo slot is absent, empty or negative gives the amber.
Color TankModel::shell_color_for(const GearTiers& t) {
    if (t.size() > 5 && t[5] && *t[5] >= 0) return tier_color(*t[5]).lightened(0.2f);
    if (t.empty()) return Color(1.0f, 0.45f, 0.25f, 1.0f);
    return Color(1.0f, 0.75f, 0.3f, 1.0f);
}

// Touches values only, no nodes: a tank that already has meshes would keep its old paint and flag.
// Clearing the tiers first makes shell_color the empty-list colour, and clearing _wrecked lets the
// same tank serve again.
void TankModel::hold_look(int64_t variant_index, const Color& hull_color, const Color& flag, bool is_boss) {
    variant = std::clamp<int64_t>(variant_index, 0, 3);
    boss = is_boss;
    hull = hull_color;
    flag_color = flag;
    tiers.clear();
    shell_color = shell_color_for(tiers);
    _wrecked = false;
    _built = true;
}

void TankModel::build(const Json& look) {
    // The clamp also keeps the index into FILES valid: a variant of 7 loads the fourth model.
    variant = std::clamp<int64_t>(json_int_at(look, "variant", 0), 0, 3);
    boss = json_bool_at(look, "boss", false);
    hull = look_color(json_at(look, "hull"), Color(0.45f, 0.55f, 0.32f, 1.0f));
    flag_color = look_color(json_at(look, "flag"), Color(0.9f, 0.2f, 0.15f, 1.0f));
    tiers.clear();
    const Json& t = json_at(look, "tiers");
    // An entry that is not a number is kept as an empty slot, not skipped, so that the later
    // entries keep their index and the ammo tier stays at 5.
    if (t.is_array())
        for (const Json& v : t) tiers.push_back(v.is_number() ? std::optional<int64_t>(json_int(v)) : std::nullopt);
    shell_color = shell_color_for(tiers);
    _wrecked = false;
    _built = true;
    if (look_only) return;

    body = make_child<Node3D>("Body");
    float s = 1.0f;
    // If the model does not load, gfx, gun and anim stay null and height stays 1; the tank still
    // gets its muzzle, light, shadow and flag.
    if (ModelPtr model = load_model(std::string(MODELS) + FILES[size_t(variant)])) {
        gfx = body->add_child(instantiate_model(*model));
        gfx->set_rotation_degrees({0.0f, 180.0f, 0.0f});
        _recolor();
        Aabb box = subtree_aabb(gfx, this);
        // Scales the model to LENGTH along x, after the half turn: a box 5.4 long gives s = 0.5.
        // The lower bound avoids dividing by zero for an empty box.
        s = LENGTH / std::max(box.size.x, 0.001f);
        gfx->scale = glm::vec3(s);
        // Measured again because the scale changed the box. The shift then puts its middle over
        // the tank's origin in x and z and its underside at y = 0, so height counts from the
        // ground.
        box = subtree_aabb(gfx, this);
        glm::vec3 c = box.center();
        gfx->position -= glm::vec3(c.x, box.position.y, c.z);
        height = box.size.y;
        gun = dynamic_cast<Node3D*>(gfx->find("Tank_Gun"));
        std::vector<AnimationPlayer*> players = find_animation_players(gfx);
        if (!players.empty()) {
            anim = players.front();
            // Matches clips whose name ends in "Forward". The size test keeps the subtraction from
            // wrapping round on short names, and if several match, the last one becomes the drive
            // clip.
            for (const std::string& name : anim->get_animation_list())
                if (name.size() >= 7 && name.compare(name.size() - 7, 7, "Forward") == 0) {
                    anim->set_loop(name, true);
                    drive_clip = name;
                }
        }
    }

    muzzle = make_child<Node3D>("Muzzle");
    if (gun) {
        gun_home = gun->position;
        Aabb gb = dynamic_cast<MeshInstance3D*>(gun) ? subtree_aabb(gun, this) : Aabb{};
        muzzle->position = glm::vec3(gb.end().x + 0.05f, gb.center().y, gb.center().z);
        // The gun's position is in the model's scaled space, so dividing by s makes the recoil
        // 0.35 long in the tank's space: with s = 0.5 it is 0.7 here. The model is turned by 180
        // degrees, so its +x is the tank's rear. Under another parent these axes may not hold, and
        // the gun then stays at home.
        _gun_back = gun->parent() == gfx ? gun_home + glm::vec3(0.35f / s, 0.0f, 0.0f) : gun_home;
    } else {
        muzzle->position = glm::vec3(LENGTH * 0.55f, height * 0.75f, 0.0f);
    }

    // The muzzle flash lights the barrel's end and the air round it, never the road under the
    // tank: its reach stays short of the muzzle's height (a wide one whitened half the fight).
    flash_light = make_child<OmniLight3D>("Flash");
    flash_light->color = Color(1.0f, 0.75f, 0.4f, 1.0f);
    flash_light->energy = 0.0f;
    flash_light->range = std::clamp(muzzle->position.y * 0.8f, 0.4f, 1.0f);
    GameLook->blob_shadow(this, LENGTH * 0.62, 0.32);
    _add_flag();
}

// Per-tank copies of the recoloured materials, one per material name, so tanks of different
// hulls share the loaded model file untouched.
void TankModel::_recolor() {
    std::vector<MeshInstance3D*> meshes;
    collect_meshes(gfx, meshes);
    std::map<std::string, MaterialPtr> copies;
    for (MeshInstance3D* mi : meshes) {
        for (size_t i = 0; i < mi->surface_count(); ++i) {
            MaterialPtr own = mi->mesh->surface_material(i);
            // Surfaces without a standard material keep what they have.
            if (!own || !own->is_standard()) continue;
            auto it = copies.find(own->name);
            // The first surface with a given name makes the copy and later ones reuse it. Names
            // not listed below keep their colour but still get the new roughness and metalness.
            if (it == copies.end()) {
                MaterialPtr copy = own->duplicate();
                copy->roughness = 0.75f;
                copy->metalness = 0.1f;
                if (own->name == "Main") copy->albedo = hull;
                else if (own->name == "Main_Light") copy->albedo = hull.lightened(0.22f);
                else if (own->name == "Main_Dark") copy->albedo = hull.darkened(0.22f);
                else if (own->name == "Main_Details")
                    copy->albedo = hull.darkened(0.5f).lerp(Color(0.25f, 0.24f, 0.22f, 1.0f), 0.4f);
                else if (own->name == "Wheels") copy->albedo = Color(0.2f, 0.2f, 0.21f, 1.0f);
                it = copies.emplace(own->name, copy).first;
            }
            // The override belongs to this instance, so the mesh shared with other tanks is not
            // changed.
            mi->set_surface_override_material(i, it->second);
        }
    }
}

void TankModel::_add_flag() {
    float pole_h = boss ? 1.3f : 0.95f;
    float base = boss ? 0.75f : 0.5f;
    float tri_h = boss ? 0.46f : 0.32f;
    auto* pole = body->make_child<MeshInstance3D>("FlagPole", make_cylinder_mesh(0.025f, 0.025f, pole_h, 8));
    pole->material_override = make_standard_material(Color(0.22f, 0.2f, 0.2f, 1.0f));
    pole->position = glm::vec3(-LENGTH * 0.36f, height * 0.72f + pole_h * 0.5f, -0.3f);
    flag_mesh = body->make_child<MeshInstance3D>("Pennant", make_prism_mesh({base, tri_h, 0.04f}));
    flag_mesh->material_override = make_standard_material(flag_color);
    flag_mesh->material_override->cull_back = false;
    // A quarter turn about z stands the base upright with the tip toward +x, on the pole.
    flag_mesh->set_rotation_degrees({0.0f, 0.0f, -90.0f});
    // Sets the pennant's upper edge 0.02 above the pole's top. For a common tank the offset is
    // 0.475 - 0.25 + 0.02 = 0.245, and half the base, 0.25, brings the edge to 0.495 against the
    // pole's 0.475.
    flag_mesh->position = pole->position + glm::vec3(-tri_h * 0.5f, pole_h * 0.5f - base * 0.5f + 0.02f, 0.0f);
}

// Before build this changes only the stored colour, which build then replaces from the look.
void TankModel::set_flag_color(const Color& c) {
    flag_color = c;
    if (flag_mesh && flag_mesh->material_override) flag_mesh->material_override->albedo = c;
}

void TankModel::set_drive(bool on) {
    if (!anim || drive_clip.empty() || _wrecked) return;
    if (on)
        anim->play(drive_clip, 1.6);
    else
        anim->pause();
}

// Changes one angle and writes the others back, so that a pitch from fire or hit_shake and the
// roll from wreck can run together. The tank faces +x, so a positive pitch lifts its nose.
void TankModel::_set_body_pitch(float radians) {
    glm::vec3 r = body->rotation();
    r.z = radians;
    body->set_rotation(r);
}

void TankModel::_set_body_roll(float radians) {
    glm::vec3 r = body->rotation();
    r.x = radians;
    body->set_rotation(r);
}

glm::vec3 TankModel::fire() {
    SceneTree* tr = tree();
    // A wrecked tank skips only the gun's recoil, as wreck moves the gun with its own tween; the
    // body still rocks and the light still flashes.
    if (tr && gun && !_wrecked) {
        Node3D* g = gun;
        Tween* tw = tr->create_tween(this);
        tw->prop<glm::vec3>([g](const glm::vec3& p) { g->position = p; }, g->position, _gun_back, 0.05);
        tw->prop<glm::vec3>([g](const glm::vec3& p) { g->position = p; }, _gun_back, gun_home, 0.24, Ease::BACK_OUT);
    }
    if (tr && body) {
        Tween* tw = tr->create_tween(this);
        auto set = [this](const float& a) { _set_body_pitch(a); };
        tw->prop<float>(set, body->rotation().z, 5.0f * DEG, 0.06);
        tw->prop<float>(set, 5.0f * DEG, 0.0f, 0.28, Ease::BACK_OUT);
    }
    // Without a muzzle node, as on a look-only tank, the shot leaves from the same point build
    // uses for a model without a gun.
    glm::vec3 local = muzzle ? muzzle->position : glm::vec3(LENGTH * 0.55f, height * 0.75f, 0.0f);
    if (flash_light) {
        flash_light->position = local;
        flash_light->energy = 3.0f;
    }
    return glm::vec3(global_transform() * glm::vec4(local, 1.0f));
}

void TankModel::hit_shake(bool strong) {
    float a = (strong ? 7.0f : 3.5f) * DEG;
    if (SceneTree* tr = tree(); tr && body) {
        Tween* tw = tr->create_tween(this);
        auto set = [this](const float& v) { _set_body_pitch(v); };
        // Starts from the present pitch, so a hit during a recoil does not jump. A strong hit dips
        // the nose 7 degrees, swings it up 3.5 and settles level, in 0.25 s.
        tw->prop<float>(set, body->rotation().z, -a, 0.05);
        tw->prop<float>(set, -a, a * 0.5f, 0.08);
        tw->prop<float>(set, a * 0.5f, 0.0f, 0.12);
    }
    if (gfx)
        GameFX->flash(gfx, strong ? Color(1.0f, 0.85f, 0.3f, 0.55f) : Color(1.0f, 1.0f, 1.0f, 0.4f), 0.08);
}

void TankModel::wreck() {
    // Set before the early returns, so that a look-only tank also counts as wrecked.
    _wrecked = true;
    if (anim) anim->pause();
    if (!gfx) return;
    MaterialPtr dark = make_unshaded_material(Color(0.06f, 0.05f, 0.05f, 0.72f), true);
    std::vector<MeshInstance3D*> meshes;
    collect_meshes(gfx, meshes);
    // The overlay lies over the recoloured materials and leaves them in place. The flag hangs on
    // Body, outside gfx, and keeps its colour.
    for (MeshInstance3D* mi : meshes) mi->material_overlay = dark;
    SceneTree* tr = tree();
    if (!tr) return;
    Tween* roll = tr->create_tween(this);
    roll->prop<float>([this](const float& v) { _set_body_roll(v); }, body->rotation().x, 9.0f * DEG, 0.25);

    auto* turret = dynamic_cast<Node3D*>(gfx->find("Tank_Turret"));
    if (!turret) return;
    // Turns heights in the tank's space into the model's own units: with a scale of 0.5, the rise
    // of 2.5 is 5 here. The turret comes to rest 0.3 above its old place, not back on it.
    float s = std::max(gfx->scale.x, 0.001f);
    glm::vec3 p0 = turret->position;
    glm::quat q0 = turret->quaternion();
    auto move = [turret](const glm::vec3& p) { turret->position = p; };
    Tween* tw = tr->create_tween(this);
    tw->prop<glm::vec3>(move, p0, p0 + glm::vec3(0.0f, 2.5f / s, 0.0f), 0.25);
    tw->parallel().method(
        [turret, q0](double f) { turret->set_quaternion(q0 * glm::angleAxis(float(0.8 * f), glm::vec3(0, 1, 0))); },
        0.5);
    tw->prop<glm::vec3>(move, p0 + glm::vec3(0.0f, 2.5f / s, 0.0f), p0 + glm::vec3(0.0f, 0.3f / s, 0.0f), 0.3);
    // A gun that is not a child of the turret does not follow it, so it gets the same rise and
    // drop in a tween of its own.
    if (gun) {
        Node3D* g = gun;
        glm::vec3 g0 = g->position;
        Tween* gt = tr->create_tween(this);
        auto gmove = [g](const glm::vec3& p) { g->position = p; };
        gt->prop<glm::vec3>(gmove, g0, g0 + glm::vec3(0.0f, 2.5f / s, 0.0f), 0.25);
        gt->prop<glm::vec3>(gmove, g0 + glm::vec3(0.0f, 2.5f / s, 0.0f), g0 + glm::vec3(0.0f, 0.3f / s, 0.0f), 0.3);
    }
}

// height is measured before the tank's own scale, so that is applied here: a height of 1.2 at
// scale 1.5 puts the top 1.8 up. The offset goes straight up and ignores any tilt.
glm::vec3 TankModel::top() const { return global_position() + glm::vec3(0.0f, height * scale.y, 0.0f); }

glm::vec3 TankModel::center() const {
    return global_position() + glm::vec3(0.0f, height * scale.y * 0.45f, 0.0f);
}

void TankModel::process(double dt) {
    if (!_built) return;
    _t += dt;
    // All three angles are written each time, so the -90 that holds the pennant upright must be
    // repeated. The variant shifts the phase, which keeps different models from swaying in step.
    if (flag_mesh) flag_mesh->set_rotation_degrees({0.0f, float(std::sin(_t * 6.0 + double(variant)) * 12.0), -90.0f});
    // Falls by 30 a second, so the 3.0 set by fire is gone in 0.1 s; the lower bound stops a long
    // frame from making it negative.
    if (flash_light && flash_light->energy > 0.0f) flash_light->energy = std::max(0.0f, flash_light->energy - float(30.0 * dt));
}

}  // namespace zul
