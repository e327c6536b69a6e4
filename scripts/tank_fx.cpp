/*
 * Makes the arena's short-lived effects as children of one node. Floating texts and shells are
 * built here and driven by tweens that end by queueing the node for deletion; the other effects
 * are preset calls to GameFX->burst. New texts pass through _stack, which shares a lift value with
 * each older text's running tween so that both can move it. Shell materials are cached by colour
 * for the life of the node.
 */
#include "scripts/tank_fx.h"

#include <algorithm>
#include <cmath>

#include "addons/vemo_core/game_fx.h"
#include "addons/vemo_core/game_ui.h"
#include "engine/core/scene_tree.h"
#include "engine/render/mesh_instance.h"
#include "engine/text/text3d.h"

namespace zul {

namespace {
constexpr double PI = 3.14159265358979;
}

std::string TankFx::shown_text(const std::string& text, const std::string& sub) {
    return sub.empty() ? text : sub + "\n" + text;
}

// 8% of the distance, kept within 0.15 and 0.8: a shot over 5 units rises 0.4, and beyond 10 units
// the arc grows no higher.
float TankFx::arc_height(const glm::vec3& from, const glm::vec3& to) {
    return std::clamp(glm::distance(from, to) * 0.08f, 0.15f, 0.8f);
}

void TankFx::enter_tree() { set_mark("no_toon"); }

Text3D* TankFx::text3d(const glm::vec3& pos, const std::string& text, const Color& color, double size,
                       const std::string& sub) {
    Text3D* t = make_child<Text3D>("FloatText");
    t->set_font(GameUI::FONT_PATH);
    t->set_font_weight(800.0f);
    t->set_font_size(font_px(size));
    t->set_outline_size(outline_px(size));
    t->set_outline_modulate(Color(0.06f, 0.04f, 0.1f, 1.0f));
    t->set_modulate(color);
    t->set_pixel_size(PIXEL_SIZE);
    t->set_render_priority(10, 9);
    t->set_text(shown_text(text, sub));
    t->position = pos;
    t->scale = glm::vec3(0.3f);
    // Its band at full scale: the widest line of the shown text, and its lines.
    const std::string shown = shown_text(text, sub);
    size_t widest = 0, line = 0;
    for (char ch : shown) {
        if (ch == '\n') {
            line = 0;
            continue;
        }
        // Count characters, not bytes: continuation bytes of UTF-8 add nothing.
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) widest = std::max(widest, ++line);
    }
    Floating fresh;
    fresh.text = WeakRef<Text3D>(t);
    fresh.start = pos;
    // 0.62 is the assumed average character width as a share of the font size. "-12" at size 1
    // gives 3 * 96 * 0.0055 * 0.62 / 2, about 0.49.
    fresh.half_w = float(widest) * float(font_px(size)) * PIXEL_SIZE * 0.62f * 0.5f;
    fresh.half_h = text_height(size, sub.empty() ? 1 : 2) * 0.5f;
    fresh.lift = std::make_shared<float>(0.0f);
    // Stacked before it joins _floats, so the new text is not compared with itself.
    _stack(fresh);
    _floats.push_back(fresh);
    SceneTree* tr = tree();
    // Outside a tree there is no tween: the text stays at scale 0.3 and is not removed by itself.
    if (!tr) return t;
    Tween* tw = tr->create_tween(t);
    tw->prop<glm::vec3>([t](const glm::vec3& s) { t->scale = s; }, glm::vec3(0.3f), glm::vec3(1.0f), 0.22,
                        Ease::BACK_OUT);
    float y0 = pos.y;
    std::shared_ptr<float> lift = fresh.lift;
    // The height is set anew on each step, so a push applied to the position alone would be lost.
    // Adding the shared lift keeps it.
    tw->parallel().prop<float>([t, lift](const float& y) { t->position.y = y + *lift; }, y0, y0 + 1.1f, 0.9);
    // Both alphas hold for 0.6 s and then fall to 0 over 0.35 s, within the same 0.95 s step.
    float a0 = color.a;
    auto fade = [](double f, float from) {
        // f runs from 0 to 1 over the step. At f = 0.8, t is 0.76 and the alpha is 1 - 0.16 /
        // 0.35, about 0.54 of its start; max stops rounding from taking it below 0.
        double t = f * 0.95;
        return t < 0.6 ? from : float(from * std::max(0.0, 1.0 - (t - 0.6) / 0.35));
    };
    tw->parallel().method([t, a0, fade](double f) { t->set_text_alpha(fade(f, a0)); }, 0.95);
    tw->parallel().method([t, fade](double f) { t->set_outline_alpha(fade(f, 1.0f)); }, 0.95);
    tw->callback([t] { t->queue_free(); });
    return t;
}

// Texts rise at one speed, so a gap made now stays: lift every older neighbour (newest
// first) just enough to clear the one below it, starting from the fresh text.
void TankFx::_stack(Floating& fresh) {
    // Texts that have ended are dropped here and nowhere else, so floating() can still list dead
    // ones until the next text is made.
    std::erase_if(_floats, [](const Floating& f) { return f.text.get() == nullptr; });
    constexpr float GAP = 0.06f;  // also covers the pop's slight overshoot
    float below_top = fresh.start.y + fresh.half_h;
    for (auto it = _floats.rbegin(); it != _floats.rend(); ++it) {
        Text3D* t = it->text.get();
        if (!t) continue;
        // Two texts share a column when their full-scale widths overlap in x and they started less
        // than 1.5 apart in depth.
        const bool same_column = std::abs(it->start.x - fresh.start.x) < it->half_w + fresh.half_w &&
                                 std::abs(it->start.z - fresh.start.z) < 1.5f;
        if (!same_column) continue;
        const float bottom = t->position.y - it->half_h;
        if (bottom < below_top + GAP) {
            // With a one-line text of size 1 (half height 0.317) new at y 2.0 and an older one now
            // at 2.1, the push is 2.377 - 1.783, about 0.59. The lift carries it through later
            // tween steps; the position is changed too, so the next neighbour is measured against
            // the new place in this same pass.
            const float push = below_top + GAP - bottom;
            *it->lift += push;
            t->position.y += push;
        }
        below_top = t->position.y + it->half_h;
    }
}

// Shells of one colour share a single material, so changing the returned one alters all of them.
MaterialPtr TankFx::shell_material(const Color& color) {
    std::string key = color.to_hex_rgba();
    auto it = _shell_mats.find(key);
    if (it != _shell_mats.end()) return it->second;
    MaterialPtr m = make_unshaded_material(color.lightened(0.35f));
    m->emission_enabled = true;
    m->emission = color;
    m->emission_energy = 3.0f;
    m->cast_shadow = false;
    _shell_mats.emplace(key, m);
    return m;
}

Node3D* TankFx::shell(const glm::vec3& from, const glm::vec3& to, const Color& color, double seconds, bool big) {
    float r = big ? 0.17f : 0.11f;
    auto* s = make_child<MeshInstance3D>("Shell", make_sphere_mesh(r, r * 2.0f, 10, 5));
    s->material_override = shell_material(color);
    s->cast_shadow = false;
    // The slug's long axis is its own x; lay it along the line of flight, up kept near the scene's up.
    glm::vec3 dir = to - from;
    // Equal end points give no direction to normalise, so the shell keeps its default rotation.
    if (glm::length(dir) > 1e-6f) {
        glm::vec3 x = glm::normalize(dir);
        glm::vec3 up(0.0f, 1.0f, 0.0f);
        // For a nearly vertical flight the cross product with y would almost vanish, so z serves
        // as the up hint.
        if (std::abs(glm::dot(x, up)) > 0.999f) up = glm::vec3(0.0f, 0.0f, 1.0f);
        glm::vec3 z = glm::normalize(glm::cross(x, up));
        // Crossing z with x completes a right-handed set of unit axes, which quat_cast needs to
        // get a pure rotation.
        glm::vec3 y = glm::cross(z, x);
        s->set_quaternion(glm::quat_cast(glm::mat3(x, y, z)));
    }
    s->scale = glm::vec3(2.0f, 1.0f, 1.0f);
    s->position = from;
    SceneTree* tr = tree();
    if (!tr) return s;
    float arc = arc_height(from, to);
    Tween* tw = tr->create_tween(s);
    // The sine is 0 at both ends and 1 halfway, so the shell leaves from and reaches to exactly,
    // with the full arc in the middle. The flight lasts at least 0.02 s, even when seconds is 0 or
    // negative.
    tw->method(
        [s, from, to, arc](double t) {
            s->position = from + (to - from) * float(t) + glm::vec3(0.0f, float(std::sin(PI * t)) * arc, 0.0f);
        },
        std::max(seconds, 0.02));
    tw->callback([s] { s->queue_free(); });
    return s;
}

void TankFx::stun_stars(const glm::vec3& pos) {
    GameFX->burst(this, pos + glm::vec3(0.0f, 0.2f, 0.0f), "magic", Color(1.0f, 0.9f, 0.35f, 1.0f), 0.7);
}

void TankFx::muzzle(const glm::vec3& pos, const Color& color) {
    GameFX->burst(this, pos, "hit", color.lightened(0.3f), 0.55);
    GameFX->burst(this, pos, "smoke", Color(0.85f, 0.82f, 0.78f, 0.55f), 0.45);
}

// Size scales each burst, and smoke joins only above 1.2: size 2 gives 1.6, 1.4 and 1.6, while
// size 1 gives 0.8 and 0.7 without smoke.
void TankFx::explosion(const glm::vec3& pos, double size, const Color& color) {
    GameFX->burst(this, pos, "explode", color, size * 0.8);
    GameFX->burst(this, pos, "hit", Color(1.0f, 0.9f, 0.55f, 1.0f), size * 0.7);
    if (size > 1.2) GameFX->burst(this, pos, "smoke", Color(0.35f, 0.33f, 0.32f, 0.7f), size * 0.8);
}

// Fixed in size, unlike explosion; smoke starts above the point and dust below it.
void TankFx::debris(const glm::vec3& pos) {
    GameFX->burst(this, pos, "explode", Color(1.0f, 0.55f, 0.2f, 1.0f), 1.9);
    GameFX->burst(this, pos + glm::vec3(0.0f, 0.4f, 0.0f), "smoke", Color(0.18f, 0.17f, 0.17f, 0.85f), 1.6);
    GameFX->burst(this, pos + glm::vec3(0.0f, -0.3f, 0.0f), "dust", Color(0.8f, 0.72f, 0.58f, 0.8f), 2.0);
    GameFX->burst(this, pos, "hit", Color(1.0f, 0.8f, 0.4f, 1.0f), 1.5);
}

void TankFx::coins(const glm::vec3& pos) { GameFX->burst(this, pos, "coin", Color(1.0f, 0.84f, 0.3f, 1.0f), 1.2); }

void TankFx::dust(const glm::vec3& pos) { GameFX->burst(this, pos, "dust", Color(0.82f, 0.74f, 0.6f, 0.6f), 0.8); }

}  // namespace zul
