#include "scripts/arena.h"

#include <algorithm>
#include <cmath>

#include "addons/vemo_core/game_fx.h"
#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/game_look.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/sfx.h"
#include "engine/core/hash.h"
#include "engine/core/sat_math.h"
#include "engine/core/scene_tree.h"
#include "engine/render/mesh_instance.h"
#include "scripts/arena_content.h"
#include "scripts/db.h"

namespace zul {

namespace {
// The enemies stand in one row across the road, this far apart (a tank's length and a gap that
// keeps their health bars apart), the first this far right of the player; a lone enemy waits
// in the middle of the road.
constexpr float LINE_X0 = 1.3f;
constexpr float LINE_STEP = 3.6f;
constexpr float LINE_Z = 0.3f;
constexpr float LONE_X = 2.6f;
constexpr float BOSS_ROOM = 0.5f;
// Room kept beside the line-up's outer tanks when the camera frames it: half a health bar.
constexpr float LINE_MARGIN = 0.8f;
constexpr float TAU = 6.28318530717958f;
constexpr double SCROLL_SPEED = 7.0;  // units per second at speed 1


// A base-colour material for the ground or road; its noise texture comes with the first scatter.
MaterialPtr noise_material(glm::vec2 repeats) {
    MaterialPtr m = make_standard_material(Color(1, 1, 1, 1), 0.95f);
    m->uv_scale = repeats;
    m->toon = true;
    m->toon_strength = 3.0f;
    return m;
}

// The best tier among the slots, or -1 when every slot is empty.
int64_t best_tier(const GearTiers& tiers) {
    int64_t best = -1;
    for (const auto& t : tiers)
        if (t && *t > best) best = *t;
    return best;
}

Color flag_for(const GearTiers& tiers) {
    int64_t best = best_tier(tiers);
    if (best < 0) return Color::from_hex(Arena::PLAYER_FLAG_NO_GEAR);
    return TankModel::tier_color(best);
}

// Enemy model variant by hash and world theme: themed worlds prefer matching tanks.
int64_t enemy_variant(uint64_t h, const std::string& theme) {
    int64_t m = int64_t(h % 3);
    if (m == 0) return 0;
    if (theme == "combo" || theme == "counter") return 3;
    if (theme == "crit") return 2;
    if (theme == "dodge" || theme == "stun") return 0;
    return m == 1 ? 2 : 3;
}
}  // namespace

const BiomeDef& Arena::biome_def(int64_t b) { return BIOMES[size_t(std::clamp<int64_t>(b, 1, 7) - 1)]; }

const std::vector<PropEntry>& Arena::roadside() { return ROADSIDE; }

std::string Arena::prop_file(const std::string& path) {
    bool man_made = path.rfind("q_props/", 0) == 0;
    return std::string(MODELS_BASE) + path + (man_made ? ".gltf" : ".fbx");
}

CameraPreset Arena::camera_preset(bool portrait, bool centered, bool menu) {
    CameraPreset p;
    if (portrait && centered) {
        p = {KeepAspect::KEEP_WIDTH, 58.0f, {0.7f, 5.6f, 9.0f}, true, {0.7f, 0.4f, -1.6f}, 0.0f};
    } else if (portrait) {
        p = {KeepAspect::KEEP_WIDTH, 60.0f, {1.0f, 5.6f, 9.2f}, false, {0.0f, 0.0f, 0.0f}, 42.0f};
    } else {
        // Far enough back that the widest line-up (a boss at the back slot) with its bars and
        // numbers stays in view beside the interface column.
        p = {KeepAspect::KEEP_HEIGHT, 40.0f, {0.9f, 5.3f, 16.6f}, true, {0.9f, 0.8f, 0.3f}, 0.0f};
    }
    if (menu) {
        // The close-up keeps the angle and kept axis of the play preset beneath it.
        p.aim = true;
        p.position = portrait ? glm::vec3(-0.6f, 3.4f, 6.2f) : glm::vec3(0.0f, 2.6f, 6.0f);
        p.target = portrait ? glm::vec3(-2.4f, 0.2f, 0.3f) : glm::vec3(-2.6f, 0.7f, 0.3f);
    }
    return p;
}

void Arena::enter_tree() {
    if (!_set_up) _setup();
}

void Arena::_setup() {
    _set_up = true;
    _look = GameLook->setup(this, "day");
    _sky = _look.sky;
    if (_look.sun) {
        // Pitched down, then turned clockwise: light falls to the right and away from the camera.
        _look.sun->set_rotation_degrees({-46.0f, -32.0f, 0.0f});
        _look.sun->shadow_max_distance = 40.0f;
    }
    cam = make_child<Camera3D>("Camera");
    cam->far = 160.0f;
    cam->set_viewport_size(_view_size);
    cam->make_current();
    _apply_camera();
    fx = make_child<TankFx>();
    _ground_mat = noise_material({14.0f, 8.0f});
    _road_mat = noise_material({20.0f, 2.0f});
    auto* ground = make_child<MeshInstance3D>("Ground", make_plane_mesh({140.0f, 80.0f}));
    ground->position = {0.0f, 0.0f, -12.0f};
    ground->set_mark("no_toon");
    ground->set_surface_override_material(0, _ground_mat);
    auto* road = make_child<MeshInstance3D>("Road", make_plane_mesh({140.0f, 6.4f}));
    road->position = {0.0f, 0.02f, 0.6f};
    road->set_mark("no_toon");
    road->set_surface_override_material(0, _road_mat);
    set_biome(1);
}

void Arena::set_biome(int64_t b) {
    b = std::clamp<int64_t>(b, 1, 7);
    if (b == biome) return;
    biome = b;
    const BiomeDef& d = biome_def(b);
    if (_sky) {
        _sky->sky_top_color = Color::from_hex(d.top);
        _sky->sky_horizon_color = Color::from_hex(d.hor);
        _sky->ground_horizon_color = Color::from_hex(d.hor);
        _sky->ground_bottom_color = Color::from_hex(d.g[0]).darkened(0.3f);
    }
    _queue_rebuild();
}

void Arena::_queue_rebuild() {
    if (_rebuild_queued) return;
    _rebuild_queued = true;
    if (SceneTree* tr = tree()) {
        WeakRef<Arena> self(this);
        tr->call_deferred([self] {
            if (Arena* a = self.get()) a->_rebuild_props();
        });
    } else {
        _rebuild_props();
    }
}

// The noise textures are made on the first scatter outside fast mode, so headless fast play
// never pays for them; later biomes only remap their gradients.
void Arena::_apply_ground_look() {
    if (!_ground_mat || !_road_mat) return;
    if (!_ground_tex) {
        _ground_tex = std::make_shared<NoiseTexture>(256, 3, 0.035, 11);
        _road_tex = std::make_shared<NoiseTexture>(256, 3, 0.06, 23);
        _ground_mat->albedo_texture = _ground_tex;
        _road_mat->albedo_texture = _road_tex;
    }
    const BiomeDef& d = biome_def(biome);
    _ground_tex->set_gradient(Color::from_hex(d.g[0]), Color::from_hex(d.g[1]));
    Color road = Color::from_hex(d.road);
    _road_tex->set_gradient(road.darkened(0.08f), road.lightened(0.06f));
}

void Arena::_rebuild_props() {
    _rebuild_queued = false;
    for (Node3D* p : _props) remove_child(p);
    _props.clear();
    if (fast) return;
    _apply_ground_look();
    const BiomeDef& d = biome_def(biome);
    Rng rng(uint64_t(biome) * 7919u);
    auto index = [&rng](size_t n) { return size_t(rng.randu32() % uint32_t(n)); };
    auto put = [](Node3D* p, float x, float y, float z) {
        if (p) p->position = {x, y, z};
    };
    // Near props keep off the stage strip (the road where the tanks stand and drive, and the
    // verge behind it where a prop would seem to sit on a turret) and never stand in front of
    // it: a prop whose footprint reaches into it is moved straight back until it clears. Only the depth
    // changes, so scrolling, which moves props along x, can never bring one onto the stage.
    auto keep_off_stage = [](Node3D* p) {
        if (!p) return;
        const Aabb box = subtree_aabb(p, nullptr);
        if (box.end().z > STAGE_BACK_Z) p->position.z -= box.end().z - STAGE_BACK_Z;
    };
    for (int i = 0; i < 30; ++i) {
        Node3D* p = _place_prop(d.props[index(d.props.size())], rng);
        float x = float(rng.randf_range(-24.0, 24.0));
        float z = float(rng.randf_range(-15.0, -4.2));
        put(p, x, 0.0f, z);
        keep_off_stage(p);
    }
    for (int i = 0; i < 12; ++i) {
        Node3D* p = _place_prop(ROADSIDE[index(ROADSIDE.size())], rng);
        float x = float(rng.randf_range(-24.0, 24.0));
        // Every near prop stands behind the road: one in front of it would come between the
        // camera and the fight. (The draw for the old front row is kept so the scatter stays.)
        float z = i % 2 == 0 ? float(rng.randf_range(-3.4, -2.8)) : float(rng.randf_range(4.1, 4.8)) - 9.0f;
        put(p, x, 0.0f, z);
        keep_off_stage(p);
    }
    std::vector<PropEntry> low;
    for (const PropEntry& e : d.props)
        if (e.height <= 1.3f) low.push_back(e);
    if (low.empty()) low = d.props;
    for (int i = 0; i < 16; ++i) {
        PropEntry e = low[index(low.size())];
        e.height = std::min(e.height, 1.1f);
        Node3D* p = _place_prop(e, rng);
        float x = float(rng.randf_range(-24.0, 24.0));
        float z = float(rng.randf_range(4.6, 7.0)) - 12.0f;
        put(p, x, 0.0f, z);
        keep_off_stage(p);
    }
    for (int i = 0; i < 9; ++i) {
        Node3D* p = _place_prop(d.far[size_t(i) % d.far.size()], rng);
        float jitter = float(rng.randf_range(-2.0, 2.0));
        float z = float(rng.randf_range(-42.0, -28.0));
        put(p, -30.0f + 7.5f * float(i) + jitter, -0.3f, z);
        if (p) p->set_mark("far");
    }
}

// Loads (once per path) and places one prop, drawing its size factor and turn; a missing model
// still takes its draws so the rest of the scatter stays where it is.
Node3D* Arena::_place_prop(const PropEntry& e, Rng& rng) {
    std::string path = e.path;
    auto it = _scene_cache.find(path);
    if (it == _scene_cache.end()) it = _scene_cache.emplace(path, load_model(prop_file(path))).first;
    double factor = rng.randf_range(0.85, 1.15);
    double r = rng.randf_range(0.0, 1.0);
    if (!it->second) return nullptr;
    Node3D* p = add_child(instantiate_model(*it->second));
    Aabb box = subtree_aabb(p, p);
    p->scale = glm::vec3(float(e.height * factor / std::max(double(box.size.y), 0.001)));
    p->set_rotation({0.0f, float(r) * TAU, 0.0f});
    if (e.tint && *e.tint) {
        Color tint = Color::from_hex(e.tint);
        std::vector<Node*> stack{p};
        while (!stack.empty()) {
            Node* n = stack.back();
            stack.pop_back();
            for (const auto& c : n->children()) stack.push_back(c.get());
            auto* mi = dynamic_cast<MeshInstance3D*>(n);
            if (!mi) continue;
            for (size_t i = 0; i < mi->surface_count(); ++i) {
                MaterialPtr own = mi->mesh->surface_material(i);
                if (!own || !own->is_standard()) continue;
                MaterialPtr copy = own->duplicate();
                copy->albedo = own->albedo * tint;
                mi->set_surface_override_material(i, copy);
            }
        }
    }
    _props.push_back(p);
    return p;
}

void Arena::set_camera_portrait(bool portrait) {
    portrait_cam = portrait;
    _apply_camera();
}

void Arena::set_layout(bool portrait, float stage_width) {
    stage_width = std::clamp(stage_width, 0.1f, 1.0f);
    if (portrait == portrait_cam && std::abs(stage_width - _stage_w) < 1e-4f) return;
    _stage_w = stage_width;
    set_camera_portrait(portrait);
}

void Arena::set_view_size(glm::vec2 pixels) {
    if (pixels == _view_size) return;
    _view_size = pixels;
    if (cam) {
        cam->set_viewport_size(pixels);
        _apply_camera();
    }
}

void Arena::set_menu_camera(bool on) {
    _menu_cam = on;
    _apply_camera();
}

void Arena::_apply_camera() {
    if (cam) {
        CameraPreset p = camera_preset(portrait_cam, centered, _menu_cam);
        if (!_menu_cam) _fit_line_up(p);
        if (p.aim && p.keep == KeepAspect::KEEP_HEIGHT && _stage_w < 0.999f) {
            // Slide the camera sideways so that the aimed point lands in the middle of the
            // stage's share of the screen instead of the middle of the screen.
            const glm::vec2 vp = cam->viewport_size();
            const float aspect = vp.y > 0.0f ? vp.x / vp.y : 1.0f;
            const float half_w = std::tan(glm::radians(p.fov) * 0.5f) * glm::distance(p.position, p.target) * aspect;
            const float shift = (1.0f - _stage_w) * half_w;
            p.position.x += shift;
            p.target.x += shift;
        }
        cam->keep_aspect = p.keep;
        cam->fov = p.fov;
        cam->position = p.position;
        if (p.aim)
            cam->look_at_from_position(p.position, p.target, glm::vec3(0.0f, 1.0f, 0.0f));
        else
            cam->set_rotation_degrees({-p.pitch_down, 0.0f, 0.0f});
    }
}

// Pulls the play camera back along its line of sight, and over to the middle of the fight, when
// the player and the line-up with their health bars would not fit the stage's share of the view.
void Arena::_fit_line_up(CameraPreset& p) const {
    const float left = PLAYER_X - TankModel::LENGTH * 0.5f - LINE_MARGIN;
    const float right = _line_right + LINE_MARGIN;
    if (!p.aim) {
        // Pitched down: aim at the point of the road straight ahead instead (the same view).
        const float pitch = glm::radians(p.pitch_down);
        const float along = (p.position.y - 0.0f) / std::max(std::sin(pitch), 1e-3f);
        p.target = p.position + glm::vec3(0.0f, -std::sin(pitch), -std::cos(pitch)) * along;
        p.target.z = std::max(p.target.z, LINE_Z);
        p.aim = true;
    }
    const glm::vec2 vp = cam->viewport_size();
    const float aspect = vp.y > 0.0f ? vp.x / vp.y : 1.0f;
    const float dist = glm::distance(p.position, p.target);
    float half_seen = std::tan(glm::radians(p.fov) * 0.5f) * dist;
    if (p.keep == KeepAspect::KEEP_HEIGHT) half_seen *= aspect * _stage_w;
    const float half_needed = (right - left) * 0.5f;
    if (half_needed <= half_seen * 0.98f) return;
    const float k = half_needed / (half_seen * 0.98f);
    const float shift = (left + right) * 0.5f - p.target.x;
    p.target.x += shift;
    p.position.x += shift;
    p.position = p.target + (p.position - p.target) * k;
}

void Arena::shake(double strength) {
    if (cam && !fast) GameFX->shake(cam, 0.12 * strength, 0.22);
}

Color Arena::enemy_hull() const {
    // Parsed once: fast play asks for it every wave.
    static const std::array<Color, 7> hulls = [] {
        std::array<Color, 7> out{};
        for (size_t i = 0; i < out.size(); ++i) out[i] = Color::from_hex(ENEMY_HULLS[i]);
        return out;
    }();
    int64_t b = std::clamp<int64_t>(biome, 1, 7);
    return hulls[size_t(b - 1)];
}

void Arena::spawn_player(const GearTiers& tiers) {
    if (TankModel* old = player.get()) old->queue_free();
    TankModel* tank = make_child<TankModel>();
    tank->look_only = fast;
    Json look = Json::object();
    look["variant"] = 1;
    look["hull"] = PLAYER_HULL;
    int64_t best = best_tier(tiers);
    look["flag"] = best >= 0 ? TankModel::tier_color(best).to_hex_rgba() : std::string(PLAYER_FLAG_NO_GEAR);
    Json t = Json::array();
    for (const auto& v : tiers) t.push_back(v ? Json(*v) : Json());
    look["tiers"] = t;
    tank->build(look);
    tank->position = glm::vec3(PLAYER_X, 0.0f, 0.3f);
    player = WeakRef<TankModel>(tank);
}

void Arena::player_flag(const GearTiers& tiers) {
    if (TankModel* p = player.get()) p->set_flag_color(flag_for(tiers));
}

void Arena::spawn_enemies(const std::vector<StatBlock>& defs, int64_t world, bool boss_last, double scale_mult,
                          bool from_right) {
    // In fast mode nothing is drawn and the tanks hold their looks only, so a wave reuses the
    // previous wave's tank nodes (their looks are rebuilt below) instead of freeing and creating
    // nodes thousands of times a second.
    // The list is kept from wave to wave (it only lives during this call), so a wave allocates none.
    std::vector<TankModel*>& reusable = _reusable;
    reusable.clear();
    if (fast) {
        // The last wave's tanks first, then the ones set aside by a smaller wave before.
        for (const std::vector<WeakRef<TankModel>>* list : {&foes, &_spares})
            for (auto& f : *list)
                if (TankModel* t = f.get(); t && t->look_only && !t->is_queued_for_deletion()) reusable.push_back(t);
        foes.clear();
        _spares.clear();
    } else {
        clear_enemies();
    }
    static const std::string no_theme;
    const std::string& theme = DB ? DB->world_theme(world) : no_theme;
    // Every enemy faces the player. Fast play reuses its look-only tanks, which keep their
    // rotation from the last wave, so it is not worked out again then.
    const glm::vec3 facing = glm::radians(glm::vec3(0.0f, 180.0f, 0.0f));
    static const glm::quat facing_quat = quat_from_euler_yxz(glm::radians(glm::vec3(0.0f, 180.0f, 0.0f)));
    Color hull = enemy_hull();
    const std::vector<glm::vec3> slots = enemy_slots(defs.size(), scale_mult > 1.2, boss_last);
    for (size_t i = 0; i < defs.size(); ++i) {
        TankModel* tank = i < reusable.size() ? reusable[i] : make_child<TankModel>();
        tank->look_only = fast;
        int64_t idx = defs[i].idx >= 0 ? defs[i].idx : int64_t(i);
        uint64_t h = uint64_t(std::llabs(int64_t(hash_int(uint64_t(idx * 31 + int64_t(i))) >> 1)));
        bool boss = boss_last && i + 1 == defs.size();
        // Every second enemy is a tenth greyer.
        Color c = hull.lerp(Color(0.5f, 0.5f, 0.5f, 1.0f), 0.1f * float(i % 2));
        if (fast) {
            static const Color flag = Color::from_hex(ENEMY_FLAG);
            tank->hold_look(enemy_variant(h, theme), Color(c.r, c.g, c.b, 1.0f), flag, boss);
        } else {
            Json look = Json::object();
            look["variant"] = enemy_variant(h, theme);
            look["hull"] = Json::array({c.r, c.g, c.b});
            look["flag"] = ENEMY_FLAG;
            look["boss"] = boss;
            tank->build(look);
        }
        tank->scale = glm::vec3(float((boss ? 1.22 : 1.0) * scale_mult));
        if (!(fast && tank->rotation() == facing && tank->quaternion() == facing_quat)) tank->set_rotation(facing);
        const glm::vec3 slot = slots[i];
        tank->slot = slot;
        tank->position = (from_right && !fast) ? slot + glm::vec3(14.0f, 0.0f, 0.0f) : slot;
        foes.push_back(WeakRef<TankModel>(tank));
    }
    if (!fast) {
        float right = PLAYER_X;
        for (size_t i = 0; i < defs.size(); ++i)
            if (TankModel* t = foes[i].get()) right = std::max(right, slots[i].x + TankModel::LENGTH * 0.5f * t->scale.x);
        if (std::abs(right - _line_right) > 1e-4f) {
            _line_right = right;
            _apply_camera();
        }
    }
    // Fast play keeps the tanks this wave does not need for a later, larger wave (a boss wave of
    // one and a wave of three follow each other all the time) instead of freeing and making them.
    for (size_t i = defs.size(); i < reusable.size(); ++i) _spares.push_back(WeakRef<TankModel>(reusable[i]));
}

std::vector<glm::vec3> Arena::enemy_slots(size_t n, bool big, bool boss_last) {
    std::vector<glm::vec3> out;
    if (n == 0) return out;
    if (big && n == 1) return {glm::vec3(3.2f, 0.0f, LINE_Z)};
    if (n == 1) return {glm::vec3(LONE_X, 0.0f, LINE_Z)};
    for (size_t i = 0; i < n; ++i) out.push_back(glm::vec3(LINE_X0 + LINE_STEP * float(i), 0.0f, LINE_Z));
    // A boss at the end is a fifth longer: it stands that much further off.
    if (boss_last) out.back().x += BOSS_ROOM;
    return out;
}

void Arena::clear_enemies() {
    for (std::vector<WeakRef<TankModel>>* list : {&foes, &_spares}) {
        for (auto& f : *list)
            if (TankModel* t = f.get()) t->queue_free();
        list->clear();
    }
}

TankModel* Arena::unit_model(int64_t id) const {
    if (id == 0) return player.get();
    if (id >= 1 && size_t(id - 1) < foes.size()) return foes[size_t(id - 1)].get();
    return nullptr;
}

void Arena::set_hp(int64_t id, int64_t hp, int64_t max_hp) {
    for (auto& entry : _hp)
        if (entry.first == id) {
            entry.second = {hp, max_hp};
            return;
        }
    _hp.push_back({id, {hp, max_hp}});
}

void Arena::reset_bars() { _hp.clear(); }

// Where each unit's bar foot is on screen: a little over its tank's top, in window pixels.
void Arena::_mark_tanks() {
    _marks.clear();
    const glm::vec2 vp = cam ? cam->viewport_size() : glm::vec2(0.0f);
    const bool can_see = cam && vp.x > 0.0f && vp.y > 0.0f;
    for (const auto& [id, health] : _hp) {
        TankMark mark;
        mark.id = id;
        mark.hp = health.first;
        mark.max_hp = health.second;
        TankModel* m = unit_model(id);
        mark.alive = m && health.first > 0;
        if (mark.alive && can_see) {
            const glm::vec2 px = cam->unproject_position(m->top() + glm::vec3(0.0f, 0.25f, 0.0f), vp);
            mark.x = px.x;
            mark.y = px.y;
            mark.on_screen = !cam->is_position_behind(m->top());
        }
        _marks.push_back(mark);
    }
    tanks_marked.emit(_marks);
}

const std::pair<int64_t, int64_t>* Arena::hp_of(int64_t id) const {
    for (auto& entry : _hp)
        if (entry.first == id) return &entry.second;
    return nullptr;
}

void Arena::_apply_health(const BattleEvent& e) {
    if (e.type == BattleEvent::Type::ROUND) {
        round_changed.emit(e.round);
        return;
    }
    if (e.type != BattleEvent::Type::ATK) return;
    for (auto& entry : _hp) {
        if (entry.first == e.defender) entry.second.first = e.defender_hp;
        if (entry.first == e.attacker) entry.second.first = e.attacker_hp;
    }
}

void Arena::apply_outcome(const std::vector<Unit>& side, const std::vector<Unit>& foes, int64_t last_round) {
    for (const std::vector<Unit>* units : {&side, &foes})
        for (const Unit& u : *units)
            for (auto& entry : _hp)
                if (entry.first == u.id) entry.second.first = u.hp;
    if (last_round >= 1) round_changed.emit(last_round);
}

Task<void> Arena::drive_in() {
    if (fast) co_return;
    double t = _scaled(1.1);
    _drive_t = t;
    WeakRef<TankModel> me = player;
    if (TankModel* p = me.get()) p->set_drive(true);
    for (auto& f : foes) {
        TankModel* m = f.get();
        if (!m || !tree()) continue;
        m->set_drive(true);
        glm::vec3 slot = m->slot;
        Tween* tw = tree()->create_tween(m);
        tw->prop<glm::vec3>([m](const glm::vec3& v) { m->position = v; }, m->position, slot, t, Ease::CUBIC_OUT);
        WeakRef<TankFx> effects(fx);
        tw->callback([effects, slot] {
            if (TankFx* e = effects.get()) e->dust(slot);
        });
    }
    co_await wait(this, _scaled(1.15));
    TankModel* p = me.get();
    if (!p) co_return;
    p->set_drive(false);
    for (auto& f : foes)
        if (TankModel* m = f.get()) {
            m->set_drive(false);
            GameFX->pop(m, 1.06, 0.2);
        }
}

Task<void> Arena::advance(double sec) {
    if (fast) co_return;
    _drive_t = sec;
    WeakRef<TankModel> me = player;
    if (TankModel* p = me.get()) p->set_drive(true);
    co_await wait(this, sec);
    if (TankModel* p = me.get()) p->set_drive(false);
}

glm::vec3 Arena::text_spot(TankModel* m, double size, int lines, float dx) const {
    // The bar's bottom edge sits 0.25 over the tank's top; the text's bottom goes a bar's
    // height (and a little air) above that, measured on screen, so numbers never cover it.
    const glm::vec3 bar_foot = m->top() + glm::vec3(0.0f, 0.25f, 0.0f);
    float over = 0.4f;  // without a camera or word from the bars: about a bar's height
    if (cam && bar_room_px > 0.0f) {
        const glm::vec2 vp = cam->viewport_size();
        if (vp.x > 0.0f && vp.y > 0.0f) {
            const float px_per_unit = cam->unproject_position(bar_foot, vp).y -
                                      cam->unproject_position(bar_foot + glm::vec3(0.0f, 1.0f, 0.0f), vp).y;
            if (px_per_unit > 1e-3f) over = bar_room_px / px_per_unit;
        }
    }
    return bar_foot + glm::vec3(dx, over + TankFx::text_height(size, lines) * 0.5f, 0.0f);
}

Task<void> Arena::_shot(const BattleEvent& e) {
    TankModel* a = unit_model(e.attacker);
    TankModel* d = unit_model(e.defender);
    if (!a || !d) {
        _apply_health(e);
        co_return;
    }
    WeakRef<TankModel> attacker(a);
    WeakRef<TankModel> defender(d);
    if (fx) {
        glm::vec3 over = text_spot(a, 0.75, 1, 0.0f);
        if (e.kind == COMBO) fx->text3d(over, tr("FX_COMBO"), Color(1.0f, 0.85f, 0.3f), 0.75);
        if (e.kind == COUNTER) fx->text3d(over, tr("FX_COUNTER"), Color(1.0f, 0.55f, 0.25f), 0.75);
    }
    glm::vec3 from = a->fire();
    Color shell = a->shell_color;
    if (Sfx) Sfx->play("cannon", -6.0, 0.08);
    glm::vec3 to = d->center();
    if (e.miss) to += glm::vec3(0.0f, 1.2f, -1.2f);  // over and behind the target
    if (fx) {
        fx->muzzle(from, shell);
        fx->shell(from, to, shell, _scaled(0.24), e.crit);
    }
    co_await wait(this, _scaled(0.24));
    d = defender.get();
    if (!d) {
        _apply_health(e);
        co_return;
    }
    if (e.miss) {
        if (Sfx) Sfx->play("miss", -8.0);
        if (fx) fx->text3d(text_spot(d, 0.8, 1, 0.0f), tr("FX_MISS"), Color(0.6f, 0.9f, 1.0f), 0.8);
        d->hit_shake(false);
        _apply_health(e);
        co_await wait(this, _scaled(0.28));
        co_return;
    }
    _apply_health(e);
    if (fx) fx->explosion(d->center(), e.crit ? 1.4 : 0.9, shell);
    d->hit_shake(e.crit);
    std::string dmg = "-" + Fmt::big(double(e.dmg));
    if (e.crit) {
        if (Sfx) Sfx->play("crit", -2.0);
        shake(0.9);
        if (fx)
            fx->text3d(text_spot(d, 1.35, 2, 0.2f), dmg, Color(1.0f, 0.86f, 0.2f), 1.35, tr("FX_CRIT"));
    } else {
        if (Sfx) Sfx->play("hit", -5.0, 0.1);
        float x = float(global_rng().randf_range(-0.3, 0.3));
        Color c = d == player.get() ? Color(1.0f, 0.5f, 0.45f) : Color(1.0f, 1.0f, 1.0f);
        if (fx) fx->text3d(text_spot(d, 1.0, 1, x), dmg, c, 1.0);
    }
    TankModel* healer = attacker.get();
    if (e.heal > 0 && healer && fx)
        fx->text3d(text_spot(healer, 0.85, 1, -0.3f), "+" + Fmt::big(double(e.heal)),
                   Color(0.4f, 1.0f, 0.5f), 0.85);
    if (e.stun && fx) fx->stun_stars(d->top());
    if (e.kill) {
        if (Sfx) Sfx->play("boom", -3.0);
        shake(1.2);
        if (fx) {
            fx->explosion(d->center() + glm::vec3(0.0f, 0.3f, 0.0f), 2.2, Color(1.0f, 0.55f, 0.2f));
            fx->debris(d->center());
        }
        d->wreck();
        if (d != player.get() && tree()) {
            // A beaten enemy rests a moment, sinks into the road and is hidden; it keeps its id.
            Tween* tw = tree()->create_tween(d);
            float y0 = d->position.y;
            tw->delay(1.3);
            tw->prop<float>([d](const float& y) { d->position.y = y; }, y0, -1.6f, 0.6);
            tw->callback([d] { d->visible = false; });
        }
    }
    co_await wait(this, _scaled(e.kind == ATTACK ? 0.3 : 0.22));
}

Task<void> Arena::replay(const std::vector<BattleEvent>& events, std::function<bool()> alive_check) {
    for (const BattleEvent& e : events) {
        if (!alive_check()) co_return;
        if (fast) {
            _apply_health(e);
            continue;
        }
        switch (e.type) {
            case BattleEvent::Type::ROUND:
                round_changed.emit(e.round);
                co_await wait(this, _scaled(0.12));
                break;
            case BattleEvent::Type::STUNNED:
                if (TankModel* m = unit_model(e.attacker); m && fx) {
                    fx->text3d(text_spot(m, 0.9, 1, 0.0f), tr("FX_STUNNED"), Color(0.75f, 0.6f, 1.0f), 0.9);
                    fx->stun_stars(m->top());
                }
                co_await wait(this, _scaled(0.4));
                break;
            case BattleEvent::Type::ATK:
                co_await _shot(e);
                break;
        }
    }
    if (!fast) co_await wait(this, _scaled(0.35));
}

void Arena::process(double dt) {
    if (_drive_t > 0.0) _scroll_step(dt);
    // Headless fast play shows nothing: its bars would only cost time.
    if (!fast) _mark_tanks();
}

void Arena::_scroll_step(double dt) {
    _drive_t -= dt;
    double v = SCROLL_SPEED * dt * speed_mult;
    _scroll += v;
    if (_ground_mat) _ground_mat->uv_offset.x = float(_scroll / 140.0 * 14.0);
    if (_road_mat) _road_mat->uv_offset.x = float(_scroll / 140.0 * 20.0);
    for (Node3D* p : _props) {
        if (p->has_mark("far")) {
            p->position.x -= float(v * 0.3);
            if (p->position.x < -36.0f) p->position.x += 72.0f;
        } else {
            p->position.x -= float(v);
            if (p->position.x < -25.0f) p->position.x += 50.0f;
        }
    }
    TankModel* me = player.get();
    if (me && fx && sat_from_real(std::floor(_scroll * 3.0)) % 2 == 0 && global_rng().randf() < dt * 12.0)
        fx->dust(me->position + glm::vec3(-1.2f, 0.1f, 0.0f));
}

void Arena::show_forged(const GearItem& item) {
    TankModel* tank = player.get();
    if (!DB || !tank || !fx) return;
    const Color c = DB->rarity_color(item.rarity);
    fx->text3d(text_spot(tank, 0.8, 1, 0.0f), DB->rarity_name(item.rarity), c, 0.8);
    GameFX->burst(fx, tank->top(), "magic", c, 0.9);
}

void Arena::show_equipped(const GearItem& /*item*/) {
    TankModel* tank = player.get();
    if (!tank) return;
    GameFX->pop(tank, 1.12, 0.3);
    Node* at = fx ? static_cast<Node*>(fx) : tank->parent();
    if (at) GameFX->burst(at, tank->center(), "confetti", Color(1, 1, 1, 1), 0.6);
}

void Arena::show_coins_paid(int64_t coins) {
    if (Sfx) Sfx->play("coin", -4.0);
    TankModel* tank = player.get();
    if (!tank || !fx) return;
    fx->coins(tank->top());
    fx->text3d(text_spot(tank, 0.9, 1, 0.0f), "+" + Fmt::big(double(coins)), Color(1.0f, 0.85f, 0.3f), 0.9);
}

}  // namespace zul
