// ZulUI: the game's whole 2D interface over the arena: the menu and the battle HUD, the result
// banners, every popup and the toasts. It keeps running while the game is paused (process mode
// ALWAYS); only a banner's hold timer stops with the game. In fast mode (headless autoplay) the
// result banners return at once.
// The screens and popups are drawn with the engine's controls; this class also keeps their state
// (current screen, open popup, the HUD's lines) readable, which tests and the driver use.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/task.h"
#include "scripts/game.h"
#include "scripts/gear.h"

namespace zul {

class Main;
struct Unit;

class ZulUI : public Node {
public:
    ZulUI();

    static constexpr const char* ACCENT = "#ffb52e";
    static constexpr const char* GOLD = "#ffd23f";
    static constexpr const char* GEM_C = "#7fd8ff";
    static constexpr const char* BOLT_C = "#c9d6e8";
    static constexpr const char* GOOD = "#6dff8a";
    static constexpr const char* BAD = "#ff6b6b";

    Main* main = nullptr;
    Node* root = nullptr;  // screen, banners, popups, toasts
    Node* bars = nullptr;  // the arena's health bars
    bool hide_all = false;
    bool sell_ok = false;

    // Screens.
    void show_menu();
    void show_hud();
    void refresh();

    // Battle lines.
    void stage_started(int64_t stage);
    void raid_started(int64_t floor);
    void wave_started(int64_t wave_index, int64_t wave_count, const std::vector<Unit>& enemies);
    void set_round(int64_t round);

    // Result banners: the caller waits until the banner has gone.
    Task<void> stage_result(int64_t stage, bool won, std::string result, int64_t coins);
    Task<void> raid_result(int64_t floor, bool won, RewardMap reward);

    // Forging and popups.
    void forge_tap();
    void show_compare(const GearItem& item);
    void show_gear_info(int64_t slot);
    void show_factory();
    void show_rank();
    void show_raid();
    void show_shop();
    void show_income();
    void show_stats();
    void show_map();
    void show_settings();
    void show_pause();
    // Opens a screen or popup by name ("factory" calls show_factory); false for an unknown name.
    bool show_by_name(const std::string& name);

    void toast(const std::string& text, const Color& color = Color{});
    bool modal_open() const { return !_modal_name.empty(); }
    void close_modal();

    // Readable state.
    const std::string& screen() const { return _screen_name; }
    const std::string& modal_name() const { return _modal_name; }
    // The HUD's world/stage line and wave line, built when asked (never in the fast loop).
    std::string stage_line() const;
    std::string wave_line() const;
    int64_t round() const { return _round; }
    const std::vector<std::string>& toasts() const { return _toast_log; }
    const std::optional<GearItem>& compare_item() const { return _compare; }
    int64_t banners_shown() const { return _banners; }

    void enter_tree() override;
    void process(double dt) override;

private:
    Task<void> _banner(double hold_sec);
    void _open_modal(const std::string& name, std::function<void()> refresh_fn = nullptr);
    void _clear();

    bool _menu_open = false;
    bool _dirty = true;
    double _tick = 0.0;
    std::function<void()> _modal_refresh;
    std::string _screen_name;
    std::string _modal_name;
    int64_t _stage = 0;
    int64_t _raid_floor = -1;  // -1: a campaign stage is shown
    int64_t _wave_i = 0;
    int64_t _wave_n = 0;
    int64_t _round = 0;
    std::vector<std::string> _toast_log;
    std::optional<GearItem> _compare;
    int64_t _banners = 0;
};

}  // namespace zul
