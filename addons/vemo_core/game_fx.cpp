/*
 * Produces brief visual effects on scene nodes. A burst takes a recipe from look_for, fills a new
 * child node with randomised particles and syncs it once; from then on the node's process moves
 * the particles and rebuilds the instance lists until none is alive, then frees itself. The pop,
 * shake and flash effects run as tweens of the target's tree and reach their nodes through weak
 * references, so a node freed halfway is skipped. Sprite textures, materials and the quad live in
 * function-local statics shared by all bursts, so changing one changes it for every burst.
 */
#include "addons/vemo_core/game_fx.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <map>

#include "engine/core/scene_tree.h"

namespace zul {

SceneFx& scene_fx_instance() {
    static SceneFx fx;
    return fx;
}

namespace {

constexpr float TAU = 6.2831853f;

enum class Sprite { DOT, STAR, DISC, RECT };

// Sprite pictures, made once: a soft dot, a four-pointed star, a hard disc, a square.
std::shared_ptr<Texture> sprite_texture(Sprite kind) {
    static std::map<Sprite, std::shared_ptr<Texture>> cache;
    auto it = cache.find(kind);
    if (it != cache.end()) return it->second;
    const int n = 32;
    Image img = make_image(n, n);
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            // Pixel centres are mapped to -1..1, so the picture is symmetric: x = 0 gives -0.96875
            // and x = 31 gives 0.96875.
            double dx = (x + 0.5) / n * 2.0 - 1.0, dy = (y + 0.5) / n * 2.0 - 1.0;
            double r = std::sqrt(dx * dx + dy * dy);
            double a = 0.0;
            switch (kind) {
                // The test for r comes first because a corner has r near 1.37, and pow of a
                // negative base with exponent 1.5 is NaN.
                case Sprite::DOT: a = r >= 1.0 ? 0.0 : std::pow(1.0 - r, 1.5); break;
                case Sprite::STAR: {
                    // The distance to the nearer axis is 0 along the four points and grows quickly
                    // off them. At (0.5, 0) the alpha is 1 - 0 - 0.4 = 0.6, while at (0.5, 0.5) it
                    // is clamped to 0.
                    double arm = std::min(std::abs(dx), std::abs(dy));
                    a = std::clamp(1.0 - arm * 6.0 - r * 0.8, 0.0, 1.0) + (r < 0.35 ? (0.35 - r) * 2.0 : 0.0);
                    a = std::clamp(a, 0.0, 1.0);
                    break;
                }
                // The factor 12 makes the rim steep: full alpha up to about r = 0.87, none from
                // 0.95. Outside r = 0.7 the alpha drops to 0.8, which draws a ring like a coin's
                // edge.
                case Sprite::DISC: a = std::clamp((0.95 - r) * 12.0, 0.0, 1.0) * (r < 0.7 ? 1.0 : 0.8); break;
                case Sprite::RECT: a = (std::abs(dx) < 0.9 && std::abs(dy) < 0.55) ? 1.0 : 0.0; break;
            }
            img.set(x, y, {255, 255, 255, static_cast<uint8_t>(std::lround(std::clamp(a, 0.0, 1.0) * 255.0))});
        }
    }
    auto tex = std::make_shared<Texture>(std::move(img));
    tex->repeat = false;
    cache[kind] = tex;
    return tex;
}

// One shared material per sprite (colours are per particle), so bursts share draw state.
MaterialPtr sprite_material(Sprite kind) {
    static std::map<Sprite, MaterialPtr> cache;
    auto it = cache.find(kind);
    if (it != cache.end()) return it->second;
    auto m = std::make_shared<Material>();
    m->name = "particle";
    m->shading = Shading::UNSHADED;
    m->transparent = true;
    m->billboard = true;
    m->cull_back = false;
    m->cast_shadow = false;
    m->albedo_texture = sprite_texture(kind);
    cache[kind] = m;
    return m;
}

MeshPtr quad() {
    static MeshPtr q = make_quad_mesh({1.0f, 1.0f});
    return q;
}

float rnd(float lo, float hi) { return static_cast<float>(global_rng().randf_range(lo, hi)); }

// Picks points in a box and keeps those inside the unit ball, so directions do not crowd toward
// the box corners. Very short vectors are refused because dividing by their length is inexact;
// after 16 misses the answer is straight up. Since l is at most 1, the division cannot bring y
// below a min_y that is zero or positive.
glm::vec3 random_dir(float min_y) {
    for (int i = 0; i < 16; ++i) {
        glm::vec3 d(rnd(-1, 1), rnd(min_y, 1), rnd(-1, 1));
        float l = glm::length(d);
        if (l > 0.05f && l <= 1.0f) return d / l;
    }
    return {0, 1, 0};
}

// The recipe of one kind, for a burst of size 1. look_for fills it by position up to spread, so a
// field inserted or moved above that point shifts the numbers in each recipe.
struct Look {
    Sprite sprite = Sprite::DOT;
    int count = 10;
    float speed_lo = 1.0f, speed_hi = 2.0f;
    float min_y = -1.0f;    // lowest vertical part of a start direction
    float life_lo = 0.4f, life_hi = 0.7f;
    float size0 = 0.3f, size1 = 0.0f;
    float gravity = 0.0f, drag = 0.0f, rise = 0.0f;
    float spin = 0.0f;
    float spread = 0.1f;    // start offset radius
    bool flip = false;
    bool multicolour = false;
};

Look look_for(const std::string& kind) {
    Look l;
    if (kind == "magic") {
        // Negative gravity makes the stars drift upward, because process adds rise - gravity to
        // the vertical speed.
        l = {Sprite::STAR, 14, 0.6f, 1.6f, -0.2f, 0.5f, 0.9f, 0.35f, 0.05f, -0.5f, 1.5f, 0.0f, 3.0f, 0.35f};
    } else if (kind == "smoke") {
        // Smoke grows while it fades, from 0.5 to 1.3, and climbs through rise instead of gravity.
        l = {Sprite::DOT, 9, 0.3f, 0.9f, -0.1f, 0.8f, 1.3f, 0.5f, 1.3f, 0.0f, 1.2f, 0.9f, 0.6f, 0.2f};
    } else if (kind == "explode") {
        l = {Sprite::DOT, 18, 1.8f, 4.2f, -0.3f, 0.3f, 0.55f, 0.75f, 0.15f, 0.0f, 3.0f, 0.0f, 0.0f, 0.15f};
    } else if (kind == "dust") {
        l = {Sprite::DOT, 10, 0.6f, 1.5f, 0.0f, 0.5f, 0.9f, 0.35f, 0.9f, 0.0f, 2.5f, 0.3f, 0.0f, 0.25f};
        l.min_y = 0.0f;
    } else if (kind == "coin") {
        l = {Sprite::DISC, 8, 2.2f, 3.6f, 0.55f, 0.7f, 1.0f, 0.28f, 0.24f, 7.5f, 0.4f, 0.0f, 9.0f, 0.1f};
        l.flip = true;
    } else if (kind == "confetti") {
        l = {Sprite::RECT, 26, 2.5f, 4.5f, 0.35f, 1.0f, 1.6f, 0.16f, 0.14f, 5.0f, 1.8f, 0.0f, 10.0f, 0.1f};
        l.flip = true;
        l.multicolour = true;
    } else {  // "hit" and anything unknown
        l = {Sprite::STAR, 12, 2.5f, 5.5f, -0.6f, 0.15f, 0.3f, 0.3f, 0.02f, 0.0f, 4.0f, 0.0f, 0.0f, 0.05f};
    }
    return l;
}

}  // namespace

// Dead particles stay in the list and are skipped, so the list keeps its length for the life of
// the node. A particle whose time runs out in this step is no longer moved. Velocity is updated
// before position, so gravity already acts on the current step.
void ParticleBurst::process(double dt) {
    float f = static_cast<float>(dt);
    bool alive = false;
    for (Particle& p : particles) {
        if (p.life <= 0.0f) continue;
        p.life -= f;
        if (p.life <= 0.0f) continue;
        alive = true;
        p.vel.y += (rise - gravity) * f;
        // The clamp matters on long frames: drag 4 with a step of 0.5 s gives 1 - 2 = -1, which
        // would throw the particle backwards; instead it stops.
        p.vel *= std::max(0.0f, 1.0f - drag * f);
        p.pos += p.vel * f;
        p.angle += p.spin * f;
    }
    if (!alive) {
        queue_free();
        return;
    }
    sync();
}

// Transforms and colours are appended in pairs, so both lists keep the same length and order.
// Living particles alone are written.
void ParticleBurst::sync() {
    transforms.clear();
    colors.clear();
    for (const Particle& p : particles) {
        if (p.life <= 0.0f) continue;
        float t = 1.0f - p.life / std::max(p.max_life, 1e-4f);  // 0 at birth, 1 at death
        float s = p.size0 + (p.size1 - p.size0) * t;
        // The width follows the cosine of the angle but keeps at least 15 %, so a coin seen
        // edge-on does not vanish.
        float sx = flip ? s * std::max(0.15f, std::abs(std::cos(p.angle))) : s;
        glm::mat4 m = glm::translate(glm::mat4(1.0f), p.pos);
        m = glm::scale(m, glm::vec3(sx, s, s));
        transforms.push_back(m);
        Color c = p.color;
        // With 0.2 s left of 0.8 s, t is 0.75 and the alpha factor is 1 - 0.15 / 0.4 = 0.625.
        c.a *= t < 0.6f ? 1.0f : (1.0f - (t - 0.6f) / 0.4f);  // fade out over the last 40 %
        colors.push_back(c);
    }
}

// The parent owns the burst, and the returned pointer is valid only until the burst frees itself.
// Without a parent nothing is made and the result is null.
ParticleBurst* SceneFx::burst(Node* parent, const glm::vec3& pos, const std::string& kind, const Color& color, double size) {
    if (!parent) return nullptr;
    Look l = look_for(kind);
    // Lengths, speeds and accelerations are multiplied by k, so a larger burst is the same motion
    // magnified over the same time. Drag is a rate per second and stays unscaled.
    float k = static_cast<float>(std::max(size, 0.01));
    auto* b = parent->make_child<ParticleBurst>();
    b->name = "Burst_" + kind;
    b->set_mark("no_toon");
    b->position = pos;
    b->mesh = quad();
    b->material = sprite_material(l.sprite);
    b->gravity = l.gravity * k;
    b->drag = l.drag;
    b->rise = l.rise * k;
    b->flip = l.flip;
    static const Color CONFETTI[] = {Color(1, 0.3f, 0.35f), Color(1, 0.85f, 0.25f), Color(0.3f, 0.8f, 1),
                                     Color(0.45f, 0.95f, 0.45f), Color(0.85f, 0.45f, 1)};
    for (int i = 0; i < l.count; ++i) {
        ParticleBurst::Particle p;
        glm::vec3 dir = random_dir(l.min_y);
        p.pos = random_dir(-1.0f) * (l.spread * k * rnd(0.0f, 1.0f));
        p.vel = dir * rnd(l.speed_lo, l.speed_hi) * k;
        if (kind == "dust") p.vel.y *= 0.35f;  // dust spreads along the ground
        p.max_life = p.life = rnd(l.life_lo, l.life_hi);
        // One factor serves both sizes, so a particle keeps the recipe's ratio of growth or
        // shrinkage.
        float jitter = rnd(0.8f, 1.2f);
        p.size0 = l.size0 * k * jitter;
        p.size1 = l.size1 * k * jitter;
        p.spin = l.spin * rnd(0.6f, 1.4f);
        p.angle = rnd(0.0f, TAU);
        Color c = color;
        if (l.multicolour) c = CONFETTI[i % 5].lerp(color, 0.25f);
        // The pale yellow carries the caller's alpha, so the blend changes the tint and not the
        // opacity.
        if (kind == "explode") c = color.lerp(Color(1.0f, 0.95f, 0.7f, color.a), rnd(0.0f, 0.45f));
        p.color = c;
        b->particles.push_back(p);
    }
    // Fills the instance lists now, so the burst has something to draw before its first process
    // call.
    b->sync();
    return b;
}

void SceneFx::pop(Node3D* node, double scale, double seconds) {
    if (!node || !node->tree()) return;
    glm::vec3 base = node->scale;
    // The time is split evenly: 0.3 s means 0.15 s up and 0.15 s back. The second step ends at f =
    // 1, on the scale found at the call.
    double half = std::max(seconds, 0.0) * 0.5;
    WeakRef<Node3D> ref(node);
    Tween* t = node->tree()->create_tween(node);
    glm::vec3 big = base * static_cast<float>(scale);
    t->method(
        [ref, base, big](double f) {
            if (Node3D* n = ref.get()) n->scale = glm::mix(base, big, static_cast<float>(f));
        },
        half, Ease::QUAD_OUT);
    t->method(
        [ref, base, big](double f) {
            if (Node3D* n = ref.get()) n->scale = glm::mix(big, base, static_cast<float>(f));
        },
        half, Ease::QUAD_OUT);
}

void SceneFx::shake(Camera3D* cam, double amplitude, double seconds) {
    if (!cam || !cam->tree()) return;
    WeakRef<Camera3D> ref(cam);
    float amp = static_cast<float>(amplitude);
    Tween* t = cam->tree()->create_tween(cam);
    t->method(
        [ref, amp](double f) {
            Camera3D* c = ref.get();
            if (!c) return;
            // The range shrinks linearly: with amplitude 0.2 a quarter of the way through, offsets
            // lie within 0.15 either way.
            float a = amp * static_cast<float>(1.0 - f);
            c->h_offset = rnd(-a, a);
            c->v_offset = rnd(-a, a);
        },
        std::max(seconds, 0.0));
    t->callback([ref]() {
        if (Camera3D* c = ref.get()) c->h_offset = c->v_offset = 0.0f;  // settle exactly
    });
}

namespace {

void collect_meshes(Node* n, std::vector<MeshInstance3D*>& out) {
    if (auto* mi = dynamic_cast<MeshInstance3D*>(n)) out.push_back(mi);
    for (const auto& c : n->children()) collect_meshes(c.get(), out);
}

}  // namespace

void SceneFx::flash(Node* node, const Color& color, double seconds) {
    if (!node) return;
    // One new material per call also serves as a token: restore recognises by its address the
    // meshes that still show this flash.
    auto mat = make_unshaded_material(color, true);
    mat->name = "flash";
    mat->cast_shadow = false;
    std::vector<MeshInstance3D*> meshes;
    collect_meshes(node, meshes);
    struct Saved {
        WeakRef<MeshInstance3D> mesh;
        MaterialPtr previous;
    };
    auto saved = std::make_shared<std::vector<Saved>>();
    for (MeshInstance3D* mi : meshes) {
        saved->push_back({WeakRef<MeshInstance3D>(mi), mi->material_overlay});
        mi->material_overlay = mat;
    }
    auto restore = [saved, mat]() {
        // A mesh whose overlay changed meanwhile (a wreck darkening it) keeps the newer one.
        for (const Saved& s : *saved)
            if (MeshInstance3D* mi = s.mesh.get(); mi && mi->material_overlay == mat) mi->material_overlay = s.previous;
    };
    // Without a tree there is no tween to end the flash, so the overlays are put back at once.
    if (!node->tree()) {
        restore();
        return;
    }
    Tween* t = node->tree()->create_tween(node);
    t->delay(std::max(seconds, 0.0));
    t->callback(restore);
}

}  // namespace zul
