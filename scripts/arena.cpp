#include "scripts/arena.h"

#include <algorithm>
#include <cmath>

#include "addons/vemo_core/game_fx.h"
#include "addons/vemo_core/sfx.h"
#include "engine/core/hash.h"
#include "scripts/db.h"

namespace zul {

namespace {
const glm::vec3 ENEMY_SLOTS[3] = {{2.5f, 0.0f, 0.3f}, {4.4f, 0.0f, -1.3f}, {4.6f, 0.0f, 1.9f}};
const char* ENEMY_HULLS[7] = {"#8a5a48", "#b08a5a", "#5c6670", "#7a6040", "#7a3a36", "#c8ccd6", "#4a3a5e"};

// The best tier among the slots, or -1 when every slot is empty.
int64_t best_tier(const GearTiers& tiers) {
    int64_t best = -1;
    for (const auto& t : tiers)
        if (t && *t > best) best = *t;
    return best;
}

Color flag_for(const GearTiers& tiers) {
    int64_t best = best_tier(tiers);
    if (best < 0 || best > 9) return Color::from_hex(Arena::PLAYER_FLAG_NO_GEAR);
    return Color::from_hex(TIER_COLORS[size_t(best)]);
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

void Arena::set_biome(int64_t b) { biome = std::clamp<int64_t>(b, 1, 7); }

void Arena::set_camera_portrait(bool portrait) { portrait_cam = portrait; }

void Arena::set_menu_camera(bool on) { _menu_cam = on; }

void Arena::shake(double strength) {
    if (cam && !fast) GameFX->shake(cam, 0.12 * strength, 0.22);
}

Color Arena::enemy_hull() const {
    int64_t b = std::clamp<int64_t>(biome, 1, 7);
    return Color::from_hex(ENEMY_HULLS[b - 1]);
}

void Arena::spawn_player(const GearTiers& tiers) {
    if (TankModel* old = player.get()) old->queue_free();
    auto tank = std::make_unique<TankModel>();
    Json look = Json::object();
    look["variant"] = 1;
    look["hull"] = PLAYER_HULL;
    int64_t best = best_tier(tiers);
    look["flag"] = best >= 0 && best <= 9 ? TIER_COLORS[size_t(best)] : PLAYER_FLAG_NO_GEAR;
    Json t = Json::array();
    for (const auto& v : tiers) t.push_back(v ? Json(*v) : Json());
    look["tiers"] = t;
    tank->build(look);
    tank->position = glm::vec3(PLAYER_X, 0.0f, 0.3f);
    player = add_child(std::move(tank));
}

void Arena::player_flag(const GearTiers& tiers) {
    if (TankModel* p = player.get()) p->set_flag(flag_for(tiers));
}

void Arena::spawn_enemies(const std::vector<StatBlock>& defs, int64_t world, bool boss_last, double scale_mult,
                          bool from_right) {
    clear_enemies();
    std::string theme = DB ? DB->world_theme(world) : "";
    Color hull = enemy_hull();
    for (size_t i = 0; i < defs.size(); ++i) {
        auto tank = std::make_unique<TankModel>();
        int64_t idx = defs[i].idx >= 0 ? defs[i].idx : int64_t(i);
        uint64_t h = uint64_t(std::llabs(int64_t(hash_int(uint64_t(idx * 31 + int64_t(i))) >> 1)));
        bool boss = boss_last && i + 1 == defs.size();
        // Every second enemy is a tenth greyer.
        Color c = hull.lerp(Color(0.5f, 0.5f, 0.5f, 1.0f), 0.1f * float(i % 2));
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02x%02x%02x", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                      int(std::lround(c.b * 255)));
        Json look = Json::object();
        look["variant"] = enemy_variant(h, theme);
        look["hull"] = hex;
        look["flag"] = ENEMY_FLAG;
        look["boss"] = boss;
        tank->build(look);
        tank->scale = float((boss ? 1.22 : 1.0) * scale_mult);
        glm::vec3 slot = scale_mult > 1.2 ? glm::vec3(3.2f, 0.0f, 0.3f) : ENEMY_SLOTS[i % 3];
        tank->slot = slot;
        tank->position = (from_right && !fast) ? slot + glm::vec3(14.0f, 0.0f, 0.0f) : slot;
        foes.push_back(WeakRef<TankModel>(add_child(std::move(tank))));
    }
}

void Arena::clear_enemies() {
    for (auto& f : foes)
        if (TankModel* t = f.get()) t->queue_free();
    foes.clear();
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

const std::pair<int64_t, int64_t>* Arena::hp_of(int64_t id) const {
    for (auto& entry : _hp)
        if (entry.first == id) return &entry.second;
    return nullptr;
}

void Arena::_apply_health(const BattleEvent& e) {
    if (e.t == BattleEvent::Type::ROUND) {
        round_changed.emit(e.n);
        return;
    }
    if (e.t != BattleEvent::Type::ATK) return;
    for (auto& entry : _hp) {
        if (entry.first == e.d) entry.second.first = e.d_hp;
        if (entry.first == e.a) entry.second.first = e.a_hp;
    }
}

Task<void> Arena::drive_in() {
    if (fast) co_return;
    double t = _scaled(1.1);
    _drive_t = t;
    for (auto& f : foes)
        if (TankModel* m = f.get()) m->position = m->slot;
    co_await wait(this, _scaled(1.15));
}

Task<void> Arena::advance(double sec) {
    if (fast) co_return;
    _drive_t = sec;
    co_await wait(this, sec);
}

Task<void> Arena::_shot(const BattleEvent& e) {
    TankModel* a = unit_model(e.a);
    TankModel* d = unit_model(e.d);
    if (!a || !d) {
        _apply_health(e);
        co_return;
    }
    if (Sfx) Sfx->play("cannon", -6.0, 0.08);
    WeakRef<TankModel> defender(d);
    co_await wait(this, _scaled(0.24));
    d = defender.get();
    if (!d) {
        _apply_health(e);
        co_return;
    }
    if (e.miss) {
        if (Sfx) Sfx->play("miss", -8.0);
        _apply_health(e);
        co_await wait(this, _scaled(0.28));
        co_return;
    }
    _apply_health(e);
    if (Sfx) {
        if (e.crit)
            Sfx->play("crit", -2.0);
        else
            Sfx->play("hit", -5.0, 0.1);
    }
    if (e.crit) shake(0.9);
    if (e.kill) {
        if (Sfx) Sfx->play("boom", -3.0);
        shake(1.2);
        d->wreck();
    }
    co_await wait(this, _scaled(e.k == ATTACK ? 0.3 : 0.22));
}

Task<void> Arena::replay(const std::vector<BattleEvent>& events, std::function<bool()> alive_check) {
    for (const BattleEvent& e : events) {
        if (!alive_check()) co_return;
        if (fast) {
            _apply_health(e);
            continue;
        }
        switch (e.t) {
            case BattleEvent::Type::ROUND:
                round_changed.emit(e.n);
                co_await wait(this, _scaled(0.12));
                break;
            case BattleEvent::Type::STUNNED:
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
    if (_drive_t > 0.0) {
        double step = std::min(dt, _drive_t);
        _drive_t -= step;
        _scroll += step * 6.0 * speed_mult;
    }
}

}  // namespace zul
