#include "scripts/main.h"

#include <algorithm>
#include <cstdlib>

#include "addons/vemo_core/game_look.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/save.h"
#include "addons/vemo_core/sfx.h"
#include "addons/vemo_core/stats.h"
#include "engine/core/cli.h"
#include "engine/core/clock.h"
#include "engine/core/res.h"
#include "engine/core/sat_math.h"
#include "engine/core/scene_tree.h"
#include "engine/os/display.h"
#include "engine/os/os.h"
#include "scripts/arena.h"
#include "scripts/battle_sim.h"
#include "scripts/bot.h"
#include "scripts/db.h"
#include "scripts/screenshot.h"
#include "scripts/start_modes.h"
#include "scripts/ui.h"

namespace zul {

namespace {

// The arena frames its camera for the shape of the view it is drawn in: the display's content.
void size_arena_view(Arena& arena) {
    if (const Display* d = current_display())
        arena.set_view_size({static_cast<float>(d->content_width()), static_cast<float>(d->content_height())});
}

}  // namespace

const std::vector<std::string>& Main::SOUNDS() {
    static const std::vector<std::string> names = {"boom", "cannon", "coin",    "crit", "drive", "equip", "forge",
                                                   "hit",  "levelup", "lose", "miss", "rare",  "sell",  "win"};
    return names;
}

Main::Main() : Node("Main") {}

void Main::enter_tree() { _startup(); }

void Main::_startup() {
    // The frame-rate cap and the graphics quality the player chose.
    battery.apply();
    graphics.set_battery_saver(battery.on());
    // The kit's toon look for every model of the scene, now and as it enters.
    if (tree()) GameLook->auto_toon(*tree(), 3.0);

    // Sounds: a missing file is skipped without a message.
    if (Sfx)
        for (const std::string& name : SOUNDS()) {
            std::string path = "assets/sfx/" + name + ".ogg";
            if (res_exists(path)) Sfx->register_sound(name, path);
        }

    arena = make_child<Arena>();
    size_arena_view(*arena);
    auto ui_node = std::make_unique<ZulUI>();
    ui_node->main = this;
    ui = add_child(std::move(ui_node));

    arena->round_changed.connect(this, [this](int64_t n) { ui->set_round(n); });
    wave_began.connect(ui, [this](int64_t index, int64_t count, const std::vector<Unit>& foes) {
        ui->wave_started(index, count, foes);
    });
    // Fast play shows nothing of a wave's pay.
    wave_paid.connect(arena, [this](const WavePaid& paid) {
        if (!fast) arena->show_coins_paid(paid.coins);
    });
    stage_ended.connect(ui, [this](const StageEnded& end) { ui->show_stage_end(end); });
    ui->forged.connect(arena, [this](const GearItem& item) { arena->show_forged(item); });
    ui->equipped.connect(arena, [this](const GearItem& item) { arena->show_equipped(item); });
    ui->layout_changed.connect(arena, [this](bool portrait, float stage_width) { arena->set_layout(portrait, stage_width); });
    arena->tanks_marked.connect(ui, [this](const std::vector<TankMark>& marks) {
        arena->bar_room_px = ui->health_bars.place(marks);
    });
    if (tree()) tree()->went_to_background.connect(this, [this] { _on_background(); });

    _handle_command_line();
}

bool Main::_handle_command_line() {
    const CommandLine cl = CommandLine::from_args(args);
    // The capture size (each valid one in turn; the last wins) also chooses the camera; without
    // one a landscape window gets the landscape camera.
    bool capture_given = false;
    for (const CliOption* o : cl.all("capture-size")) {
        if (!o->has_value) continue;
        capture_given = true;
        int w = 0, h = 0;
        if (!parse_size(o->value, w, h)) {
            print_error("--capture-size= needs a size as WxH, got '" + o->value + "' (ignored)");
            continue;
        }
        if (Display* d = current_display()) d->set_capture_size(w, h);
        arena->set_camera_portrait(h >= w);
    }
    if (!capture_given && window_w > window_h) arena->set_camera_portrait(false);

    // Then the start-up mode the command line names (the menu when it names none).
    const ChosenStart start = choose_start_mode(cl);
    return start.mode->in_scene(*this, cl, start.option);
}

void Main::to_menu() {
    state = State::MENU;
    ++run_id;
    if (tree()) tree()->paused = false;
    arena->clear_enemies();
    arena->reset_bars();
    if (Game && DB) arena->set_biome(DB->world_biome(DB->world_of(Game->stage())));
    arena->spawn_player(gear_tiers());
    _player_dirty = false;
    arena->set_menu_camera(true);
    ui->show_menu();
}

void Main::start_play() {
    state = State::PLAY;
    if (tree()) tree()->paused = false;
    arena->set_menu_camera(false);
    ui->show_hud();
    // The income popup greets only when the stored income is worth it (and at least the data's
    // own minimum time away); less waits on the HUD's income button.
    if (!bot && Game && DB && Game->passive_unlocked() &&
        Game->passive_seconds() >= DB->offline_popup_min_sec() && ui->income_worth_greeting())
        ui->show_income();
    ++run_id;
    spawn(_loop(run_id));
}

bool Main::alive(int64_t id) const { return id == run_id && state == State::PLAY && is_inside_tree(); }

Task<void> Main::_loop(int64_t id) {
    while (alive(id)) {
        uint64_t frame_before = tree() ? tree()->frame_count() : 0;
        if (raid_request) {
            raid_request = false;
            co_await _raid_fight(id);
        } else {
            co_await _stage(id);
        }
        // Fast mode yields one frame between stages. A stage that could not wait at all (nothing
        // to fight) also yields, so that the loop can never hold the frame forever.
        bool waited = tree() && tree()->frame_count() != frame_before;
        if (fast || !waited) co_await next_frame(this);
    }
}

Task<void> Main::_stage(int64_t id) {
    const int64_t s = Game->stage();
    const int64_t world = DB->world_of(s);
    arena->set_biome(DB->world_biome(world));
    _ensure_player();
    const std::vector<GameData::Wave>& waves = DB->waves(s);
    wave_n = int64_t(waves.size());
    ui->stage_started(s);
    const StatBlock stats = Game->stats();
    int64_t hp = stats.hp;

    Outcome result = Outcome::WIN;
    int64_t coins = 0, kills = 0, rounds = 0;
    double sim_sec = 0.0;
    const int64_t start_ms = monotonic_ms();

    for (size_t wi = 0; wi < waves.size(); ++wi) {
        const GameData::Wave& wave = waves[wi];
        wave_i = int64_t(wi);
        // Fast play decides the wave at once in buffers kept from wave to wave; anything that
        // waits gets its own list.
        const bool at_once = _fights_at_once();
        FightSpec own;
        FightSpec& fight = at_once ? _wave_fight : own;
        fight.stats = stats;
        fight.hp = hp;
        fight.enemies.clear();
        for (const auto& [idx, count] : wave.enemies) {
            for (int64_t c = 0; c < count; ++c) {
                fight.enemies.push_back(DB->campaign_enemy(idx));
                fight.enemies.back().idx = idx;
            }
        }
        fight.max_rounds = wave.max_rounds;
        fight.world = world;
        fight.boss_last = wi + 1 == waves.size() && waves.size() >= 2;
        fight.scale = 1.0;
        const size_t enemy_count = fight.enemies.size();
        std::optional<FightResult> fr;
        if (at_once)
            fr = _fight_at_once(fight);
        else
            fr = co_await _fight(id, std::move(fight));
        if (!fr) co_return;  // the run ended during the fight: nothing is recorded

        hp = fr->hp;
        rounds += fr->rounds;
        kills += fr->kills;
        sim_sec += 1.3 + double(fr->rounds) * double(enemy_count + 1) * 0.55;
        if (fr->result != Outcome::WIN) {
            result = fr->result;
            break;
        }
        const int64_t sc = wave.coins;
        coins = sat_add(coins, sc);
        Game->add("coins", sc);
        wave_paid.emit(WavePaid{int64_t(wi), sc});
    }

    const bool won = result == Outcome::WIN;
    if (won)
        Game->stage_won(s);
    else
        Game->stage_lost(s);
    // The kill counter changes without a change notification of its own.
    Game->add_kills(kills);

    if (Stats && _log_run_now()) {
        Json ev = Json::object();
        ev["stage"] = DB->stage_label(s);
        ev["win"] = won;
        ev["rounds"] = rounds;
        ev["sec"] = fast ? int64_t(sim_sec) : (monotonic_ms() - start_ms) / 1000;
        ev["level"] = Game->level();
        ev["cp"] = Game->cp();
        if (run_log.skipped > 0) ev["skipped"] = run_log.skipped;
        run_log.skipped = 0;
        Stats->ev("run", ev);
    }
    if (bot) bot->stage_done(s, won, result, sim_sec);
    stage_ended.emit(StageEnded{s, result, coins, Game->stage()});

    if (!alive(id)) co_return;
    // The result banner the interface started (fast play shows none).
    if (!fast) co_await ui->result_shown();
    if (!alive(id)) co_return;
    if (!won)
        _player_dirty = true;
    else if (!fast)
        co_await arena->advance(1.0 / std::max(1.0, arena->speed_mult));
}

Task<void> Main::_raid_fight(int64_t id) {
    const Json& floors = DB->raid_floors();
    const int64_t f = Game->raid_best();
    if (f >= int64_t(floors.size())) co_return;
    _ensure_player();
    arena->set_biome(7);
    ui->raid_started(f);
    wave_i = 0;
    wave_n = 1;
    const StatBlock stats = Game->stats();

    const Json& floor = floors[size_t(f)];
    const int64_t e = json_int_at(floor, "e");
    FightSpec fight{.stats = stats, .hp = stats.hp, .enemies = {}, .max_rounds = json_int_at(floor, "r"),
                    .world = DB->world_of(Game->stage()), .boss_last = true, .scale = 1.4};
    for (int64_t i = 0, n = json_int_at(floor, "n"); i < n; ++i) {
        StatBlock b = DB->enemy_row("raid", e);
        b.idx = e + 5000;
        fight.enemies.push_back(b);
    }
    std::optional<FightResult> fr = co_await _fight(id, std::move(fight));
    if (!fr) co_return;

    const bool won = fr->result == Outcome::WIN;
    const RewardMap first = reward_from_json(json_at(floor, "first"));
    if (won) {
        // The reward's change notification that follows covers this.
        Game->set_raid_best(f + 1);
        Game->add_rewards(first);
    }
    if (Stats) {
        Json ev = Json::object();
        ev["raid"] = f + 1;
        ev["win"] = won;
        ev["rounds"] = fr->rounds;
        ev["level"] = Game->level();
        ev["cp"] = Game->cp();
        Stats->ev("run", ev);
    }
    if (bot) bot->raid_done(f, won);

    if (alive(id)) {
        RewardMap shown = won ? first : RewardMap{};
        co_await ui->raid_result(f, won, std::move(shown));
    }
    _player_dirty = !won;
    if (!raid_request) arena->set_biome(DB->world_biome(DB->world_of(Game->stage())));
}

bool Main::_fights_at_once() const { return fast && arena->fast; }

void Main::_set_up_fight(const FightSpec& fight, std::vector<Unit>& foes) {
    arena->spawn_enemies(fight.enemies, fight.world, fight.boss_last, fight.scale);
    arena->reset_bars();
    arena->set_hp(0, fight.hp, fight.stats.hp);
    foes.clear();
    foes.reserve(fight.enemies.size());
    for (size_t i = 0; i < fight.enemies.size(); ++i) {
        foes.push_back(BattleSim::make_unit(int64_t(i) + 1, 1, fight.enemies[i]));
        arena->set_hp(int64_t(i) + 1, foes.back().max_hp, foes.back().max_hp);
    }
    wave_began.emit(wave_i, wave_n, foes);
}

BattleResult Main::_decide(std::vector<Unit>& side, std::vector<Unit>& foes, int64_t max_rounds) {
    // One simulator for every fight, so that its buffers are reused instead of made anew for
    // each wave; simulate() starts each fight afresh, and nothing of it is read after it returns.
    // Fast play shows nothing of the fight: the outcome and the units' health are all it needs.
    _sim.record_events = !_fights_at_once();
    // Forging draws from the same generator, so every earlier forge shifts the seeds that follow.
    const int64_t seed = int64_t(Game->rng.randu32());
    return _sim.simulate(side, foes, BattleRules{max_rounds, DB->crit_mult()}, seed);
}

FightResult Main::_outcome(const BattleResult& res, const std::vector<Unit>& side, const std::vector<Unit>& foes) {
    FightResult out;
    out.result = res.result;
    out.hp = side[0].hp;
    out.rounds = res.rounds;
    out.kills = int64_t(std::count_if(foes.begin(), foes.end(), [](const Unit& u) { return !u.alive(); }));
    return out;
}

Task<std::optional<FightResult>> Main::_fight(int64_t id, FightSpec fight) {
    std::vector<Unit> foes;
    _set_up_fight(fight, foes);
    co_await arena->drive_in();
    if (!alive(id)) co_return std::nullopt;

    std::vector<Unit> side{BattleSim::make_unit(0, 0, fight.stats, fight.hp)};
    BattleResult res = _decide(side, foes, fight.max_rounds);
    if (_fights_at_once()) {
        // Nothing is shown: the units already hold the health that a replay would apply event by
        // event, and the HUD only needs the last round.
        arena->apply_outcome(side, foes, res.rounds);
    } else {
        co_await arena->replay(res.events, [this, id] { return alive(id); });
    }
    if (!alive(id)) co_return std::nullopt;
    co_return _outcome(res, side, foes);
}

std::optional<FightResult> Main::_fight_at_once(const FightSpec& fight) {
    // The same steps as _fight, none of which waits in fast play (the drive-in does nothing).
    _set_up_fight(fight, _foes);
    _side.clear();
    _side.push_back(BattleSim::make_unit(0, 0, fight.stats, fight.hp));
    const BattleResult res = _decide(_side, _foes, fight.max_rounds);
    arena->apply_outcome(_side, _foes, res.rounds);
    return _outcome(res, _side, _foes);
}

void Main::_ensure_player() {
    TankModel* p = arena->player.get();
    if (_player_dirty || !p || p->wrecked()) {
        arena->spawn_player(gear_tiers());
        _player_dirty = false;
    }
}

bool Main::_log_run_now() {
    if (!fast || !Stats || Stats->every_event_asked()) return true;
    const int64_t now = monotonic_ms();
    if (run_log.logged_ms >= 0 && now - run_log.logged_ms < FAST_RUN_LOG_MS) {
        ++run_log.skipped;
        return false;
    }
    run_log.logged_ms = now;
    return true;
}

bool Main::enter_raid() {
    if (!Game->raid_unlocked()) return false;
    if (Game->raid_best() >= int64_t(DB->raid_floors().size())) return false;
    if (!Game->spend("keys", 1)) return false;
    raid_request = true;
    return true;
}

RewardMap Main::sweep_raid() {
    const int64_t f = Game->raid_best() - 1;
    if (f < 0) return {};
    const Json& floors = DB->raid_floors();
    if (f >= int64_t(floors.size())) return {};
    if (!Game->spend("keys", 1)) return {};
    RewardMap reward = reward_from_json(json_at(floors[size_t(f)], "repeat"));
    Game->add_rewards(reward);
    return reward;
}

void Main::set_speed(int64_t speed) {
    Game->set_speed(speed);
    arena->speed_mult = double(speed);
    ui->battle_speed = arena->speed_mult;
}

void Main::auto_forge_once() {
    for (int64_t i = 0, n = Game->hammers(); i < n; ++i) {
        if (!Game->can_forge()) break;
        std::optional<GearItem> item = Game->forge_one();
        if (!item) break;
        if (Game->cp_delta(*item) > 0) {
            Game->equip(*item);
            if (Sfx) Sfx->play("equip", -4.0);
            ui->toast(trf("AUTO_EQUIPPED", DB->rarity_name(item->rarity), DB->slot_name(item->slot)), DB->rarity_color(item->rarity));
            gear_changed();
        } else {
            Game->sell(*item);
            if (Sfx) Sfx->play("sell", -10.0);
        }
    }
    ui->refresh();
}

GearTiers Main::gear_tiers() const {
    GearTiers tiers(8);
    if (!Game || !DB) return tiers;
    for (int64_t slot = 0; slot < 8; ++slot)
        if (const auto& item = Game->gear(slot)) tiers[size_t(slot)] = DB->tier_of(item->rarity);
    return tiers;
}

void Main::gear_changed() {
    arena->player_flag(gear_tiers());
    ui->refresh();
}

void Main::process(double dt) {
    size_arena_view(*arena);
    _pace_frames(dt);
    if (!Game) return;
    Game->forge_tick();
    arena->speed_mult = (bot && bot->media) ? 1.0 : std::max(1.0, double(Game->g.speed));
    ui->battle_speed = arena->speed_mult;

    const bool auto_runs = state == State::PLAY && Game->g.auto_forge && Game->auto_unlocked() && !bot &&
                           !ui->modal_open();
    if (!auto_runs) return;
    _auto_t -= dt;
    if (_auto_t > 0.0) return;
    _auto_t = 0.7;
    if (Game->can_forge()) {
        auto_forge_once();
    } else {
        Game->set_auto(false);  // switched off without a change notification
        ui->refresh();
    }
}

void Main::_pace_frames(double dt) {
    // The battery saver's switch (from the settings popup) also means Low quality.
    if (battery.on() != _graphics_saver) {
        _graphics_saver = battery.on();
        graphics.set_battery_saver(_graphics_saver);
    }
    Display* d = current_display();
    if (!d || d->is_headless()) return;
    // A menu or an open popup shows only looping motion: it is drawn at the ambient rate.
    d->set_ambient(state == State::MENU || ui->modal_open());
    // Auto measures the frames of a running battle (dt is the real time since the last frame).
    SceneTree* t = tree();
    const bool battle = state == State::PLAY && t && !t->paused && !ui->modal_open();
    if (battle && _battle_frames++ > 0)
        graphics.battle_frame(dt * 1000.0, d->frame_rate_cap());
    else if (!battle && _battle_frames > 0) {
        _battle_frames = 0;
        graphics.battle_paused();
    }
}

void Main::_on_background() {
    if (Save) Save->flush();
    // A program in the background may never come back (a phone or a browser tab closes it).
    if (Stats) Stats->flush();
    if (state == State::PLAY && !bot) ui->show_pause();
}

}  // namespace zul
