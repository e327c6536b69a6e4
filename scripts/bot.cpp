#include "scripts/bot.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include <fmt/format.h>
#include <fmt/printf.h>

#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/save.h"
#include "engine/core/clock.h"
#include "engine/core/scene_tree.h"
#include "engine/os/display.h"
#include "engine/os/os.h"
#include "scripts/db.h"
#include "scripts/game.h"
#include "scripts/main.h"
#include "scripts/screenshot.h"
#include "scripts/ui.h"

namespace zul {

namespace {
std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

bool ZulBot::_fast() const { return main && main->fast; }

void ZulBot::enter_tree() {
    // The driver's clock, screenshots and time limit keep running while the game is paused (a
    // pause popup opened by --open=pause), so that every run ends.
    process_mode = ProcessMode::ALWAYS;
    if (Save) Save->wipe();
    Game->reload();
    Game->time_offset = 0.0;
    start_ms = monotonic_ms();
    if (person && _fast() && !media) {
        // Calendar days follow the simulated clock; the real clock keeps the run's start.
        _start_unix = Game->now();
        Game->date_clock = [this] { return person_date(Game->now() - _start_unix); };
    }
    if (media)
        _media_setup();
    else if (_fast() && !person)
        spend();  // a person presses Play first and forges while fighting
    if (main) main->start_play();
}

double ZulBot::session_start_sec(int64_t session) {
    static constexpr double AT_HOUR[3] = {0.0, 5.0, 12.0};  // 08:00, 13:00, 20:00
    return double(session / 3) * 86400.0 + AT_HOUR[session % 3] * 3600.0;
}

std::string ZulBot::person_date(double since_start) const {
    // The run starts at 08:00 of day 0: the date changes 16 hours later.
    const int64_t day = int64_t(std::floor((since_start + 8.0 * 3600.0) / 86400.0));
    // Days from 2030-01-01 as a civil date (days_from_civil inverted, Gregorian calendar).
    int64_t z = day + 21915 + 719468;  // 2030-01-01 is day 21915 after 1970-01-01
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    return fmt::format("{:04d}-{:02d}-{:02d}", y, m, d);
}

void ZulBot::_media_setup() {
    PlayerState staged = Game->g;
    staged.level = 62;
    staged.rank = 9;
    staged.forge_lv = 10;
    staged.stage = DB->stage_from_label("5-8");
    staged.best = staged.stage - 1;
    staged.coins = 48250;
    staged.gems = 340;
    staged.bolts = 186;
    staged.passive_t = Game->now() - 3600.0;
    Rng rng(42);
    for (int64_t slot = 0; slot < 8; ++slot) staged.equip[size_t(slot)] = DB->make_gear(rng, slot % 2 == 0 ? 5 : 6, slot, 70);
    staged.speed = 1;
    staged.forges = 900;
    Game->replace_record(std::move(staged));
}

double ZulBot::game_hours() const {
    if (_fast()) return (person ? _play_clock : sim_clock) / 3600.0;
    return double(monotonic_ms() - start_ms) / 1000.0 / 3600.0;
}

std::string ZulBot::progress_line(Outcome result) const {
    const int64_t best = std::max<int64_t>(0, Game->best());
    const std::string res = upper(outcome_key(result));
    return fmt::sprintf("  stage %d: at %s best=%s %s lvl=%d rank=%d forge=%d cp=%s bolts=%d coins=%s game_h=%.1f W/L/D=%d/%d/%d",
                        stages_played, DB->stage_label(Game->stage()), DB->stage_label(best), res, Game->level(),
                        Game->rank(), Game->forge_lv(), Fmt::big(double(Game->cp())), Game->bolts(),
                        Fmt::big(double(Game->coins())), game_hours(), stages_won, stages_lost, stages_drawn);
}

std::string ZulBot::raid_line(int64_t floor, bool won) const {
    return fmt::sprintf("  raid floor %d %s (lvl %d cp %s)", floor + 1, won ? "WIN" : "LOSE", Game->level(),
                        Fmt::big(double(Game->cp())));
}

std::string ZulBot::summary_line() const {
    const int64_t best = std::max<int64_t>(0, Game->best());
    return fmt::sprintf(
        "AUTOTEST sim_sec=%d stages=%d won=%d lost=%d draw=%d best=%s level=%d rank=%d forge_lv=%d cp=%s forged=%d "
        "raids=%d/%d game_hours=%.1f",
        int64_t(_t), stages_played, stages_won, stages_lost, stages_drawn, DB->stage_label(best), Game->level(), Game->rank(),
        Game->forge_lv(), Fmt::big(double(Game->cp())), items_forged, _raids.first, _raids.first + _raids.second,
        game_hours());
}

std::string ZulBot::economy_line() const {
    // What the player had in all: the start amounts and everything gained since.
    const int64_t coins_earned = Game->coins() + _coins_spent;
    const int64_t gems_earned = Game->gems() + _gems_spent;
    return fmt::sprintf("  economy: coins_earned=%d coins_spent=%d gems_earned=%d gems_spent=%d game_h=%.1f days=%d",
                        coins_earned, _coins_spent, gems_earned, _gems_spent, game_hours(),
                        int64_t(std::floor((sim_clock + 8.0 * 3600.0) / 86400.0)) + 1);
}

void ZulBot::stage_done(int64_t /*stage*/, bool won, Outcome result, double sim_sec) {
    ++stages_played;
    if (won)
        ++stages_won;
    else if (result == Outcome::DRAW)
        ++stages_drawn;
    else
        ++stages_lost;
    if (_fast()) {
        sim_clock += sim_sec + 2.0;
        if (person) {
            _play_clock += sim_sec + 2.0;
            _session_t += sim_sec + 2.0;
            if (_session_t >= SESSION_SEC) {
                // The game is closed until the next session; the clock runs on meanwhile.
                ++_session_i;
                _session_t = 0.0;
                sim_clock = std::max(sim_clock, session_start_sec(_session_i));
                _session_start = true;
            }
        }
        Game->time_offset = sim_clock;
    }
    const int64_t world = DB->world_of(Game->best() + 1);
    if (world != _last_world || stages_played % 25 == 0) {
        _last_world = world;
        print_line(progress_line(result));
    }
    spend();
    // The factory's levels and the promotions as they come, for the balance report: progress lines
    // come every 25 stages, up to hours apart, too sparse to tell when automatic forging opened or
    // how long a rank held the player.
    if (!media && Game->forge_lv() > _factory_seen) {
        _factory_seen = Game->forge_lv();
        print_line(fmt::sprintf("  factory level %d: stages=%d game_h=%.3f", _factory_seen, stages_played, game_hours()));
    }
    if (!media && Game->rank() > _rank_seen) {
        _rank_seen = Game->rank();
        print_line(fmt::sprintf("  rank %d: stages=%d game_h=%.3f", _rank_seen, stages_played, game_hours()));
    }
    if (!_economy_printed && !media && Game->campaign_done()) {
        _economy_printed = true;
        print_line(economy_line());
    }
}

void ZulBot::raid_done(int64_t floor, bool won) {
    if (won)
        ++_raids.first;
    else
        ++_raids.second;
    print_line(raid_line(floor, won));
}

void ZulBot::spend() {
    if (media) return;
    // One change notification for the whole pass instead of several for every forge.
    ChangeBatch batch(*Game);
    // 1. Passive income, once at least ten minutes have accrued; a person collects it in the
    // popup that greets the return.
    if (person) {
        if (_session_start && Game->passive_unlocked() &&
            Game->passive_seconds() >= DB->offline_popup_min_sec())
            Game->passive_claim(1);
        _session_start = false;
    } else if (Game->passive_unlocked() && Game->passive_seconds() >= 600.0) {
        Game->passive_claim(1);
    }
    // 2. The daily crate.
    if (Game->crate_ready()) Game->claim_crate();
    // 3. Bolts from the gem shop (a person buys them only when nearly out).
    const int64_t buy_below = person ? 5 : 50;
    for (const Json& item : DB->gem_shop()) {
        const Json& id = json_at(item, "id");
        if (!id.is_string()) continue;
        const std::string& name = id.get_ref<const std::string&>();
        const int64_t price = json_int_at(item, "price");
        // A person also buys turbo for a running factory timer and a key when none is left.
        auto wanted = [&] {
            if (name == "bolts0") return Game->bolts() < buy_below;
            if (!person) return false;
            if (name == "turbo0") return Game->forge_upgrading() && Game->turbo() == 0;
            if (name == "keys0") return Game->raid_unlocked() && Game->keys() == 0;
            return false;
        };
        while (Game->gems() >= price && Game->shop_left(item) > 0 && wanted()) {
            if (!Game->shop_buy(item)) break;
            _gems_spent += price;
        }
    }
    // 4. Forging: keep what is better, sell the rest. A person forges a few by hand between
    // fights until automatic forging takes over.
    const int64_t most = person && !Game->auto_unlocked() ? PERSON_BATCH : 400;
    int64_t forged = 0;
    while (Game->can_forge() && forged < most) {
        std::optional<GearItem> item = Game->forge_one();
        if (!item) break;
        ++forged;
        ++items_forged;
        if (Game->cp_delta(*item) > 0)
            Game->equip(*item);
        else
            Game->sell(*item);
    }
    // 5. The tank shows the new gear.
    if (forged > 0 && main) main->gear_changed();
    // 6. The factory: pay what the coins cover, then spend turbo on a running timer.
    if (Game->forge_unlocked() && !Game->forge_maxed()) {
        while (!Game->forge_upgrading() && Game->coins() >= json_int_at(Game->forge_next(), "cost")) {
            const int64_t cost = json_int_at(Game->forge_next(), "cost");
            if (!Game->forge_pay()) break;
            _coins_spent += cost;
        }
        if (Game->forge_upgrading() && Game->turbo() > 0) Game->forge_use_turbo(Game->turbo());
    }
    // 7. Quests, 8. promotion.
    for (int64_t q = 0; q < 4; ++q) Game->claim_quest(q);
    Game->promote();
    // 9. Raids: fight the next floor when strong enough, otherwise sweep the last one cleared.
    if (Game->raid_unlocked() && Game->keys() >= 1 && main && !main->raid_request) {
        const Json& floors = DB->raid_floors();
        const int64_t f = Game->raid_best();
        if (f < int64_t(floors.size())) {
            const int64_t boss_cp = DB->cp_of(DB->enemy_row("raid", json_int_at(floors[size_t(f)], "e")));
            if (double(Game->cp()) >= 0.9 * double(boss_cp))
                main->enter_raid();
            else if (f >= 1)
                main->sweep_raid();
        }
    }
}

void ZulBot::process(double dt) {
    // 1. Driver time.
    if (_fast())
        _t = double(monotonic_ms() - start_ms) / 1000.0;
    else
        _t += dt;
    // 2. Actions once per second outside fast mode; a paused game stands still, so does spending.
    const bool paused = tree() && tree()->paused;
    _act_t -= dt;
    if (!_fast() && !paused && _act_t <= 0.0) {
        _act_t = 1.0;
        spend();
    }
    // 3. Screenshots, at most one per frame.
    if (!shot_dir.empty() && shots_taken < int64_t(shot_times.size()) && _t >= shot_times[size_t(shots_taken)]) {
        const bool png = shot_ext == "png";
        const std::string name = fmt::sprintf("%s%02d", shot_prefix, shots_taken) + (png ? ".png" : ".jpg");
        make_dirs(shot_dir);
        save_shot((std::filesystem::path(shot_dir) / name).string(), png, 0.88);
        ++shots_taken;
    }
    // 4. Media footage: open the comparison at 20 s, close it at 26 s.
    if (media && main && !main->ui->hide_all) {
        if (_media_pop == 0 && _t >= 20.0) {
            Game->add("bolts", 1);
            main->ui->forge_tap();
            _media_pop = 1;
        } else if (_media_pop == 1 && _t >= 26.0) {
            main->ui->close_modal();
            _media_pop = 2;
        }
    }
    // 5. A popup asked for on the command line, 3 s into the run.
    if (!open_ui.empty() && _t >= 3.0 && main) {
        std::string name = open_ui;
        open_ui.clear();
        if (name == "compare") {
            Game->add("bolts", 1);
            main->ui->forge_tap();
        } else {
            main->ui->show_by_name(name);
        }
    }
    // 6. The time limit.
    if (_t >= limit_sec) {
        print_line(summary_line());
        if (tree()) tree()->quit(0);
        processing = false;
    }
}

}  // namespace zul
