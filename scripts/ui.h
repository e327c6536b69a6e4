// ZulUI: the game's whole 2D interface over the arena: the menu and the battle HUD, the result
// banners, every popup and the toasts. It keeps running while the game is paused (process mode
// ALWAYS); only a banner's hold timer stops with the game. In fast mode (headless autoplay) the
// result banners return at once.
// The screens and popups are controls under the program's interface canvas (or under this node
// when there is none, headless: layout is lazy, so unshown controls cost nothing per frame). The
// class also keeps its state (current screen, open popup, the HUD's lines) readable for the tests
// and the autoplay driver. Shell: ui.cpp; battle HUD: ui_hud.cpp; menu: ui_menu.cpp; widget
// builders: ui_widgets.cpp; the popup frame and one file per popup: popups/. Its colours:
// ui_colors.h; its icon set: ui_icons.h.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/file_write.h"
#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/core/task.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "scripts/game.h"
#include "scripts/gear.h"
#include "scripts/outcome.h"
#include "scripts/ui_health_bars.h"
#include "scripts/ui_icons.h"

namespace zul {

class Main;
struct StageEnded;
class Popup;
struct Unit;
namespace widgets {
struct ButtonStyle;
}

// The battle HUD's live widgets; all null while the menu shows.
struct HudTile {
    Button* button = nullptr;
    TextureRect* icon = nullptr;
    Label* level = nullptr;
};
struct HudNav {
    std::string key;  // label key: "NAV_RAID", "NAV_SHOP", "NAV_STATS", "NAV_MAP", "SETTINGS"
    Button* button = nullptr;
    Control* dot = nullptr;
};
struct HudWidgets {
    Label* coins = nullptr;  // a HUD exists exactly while this is set
    Label* gems = nullptr;
    Label* bolts = nullptr;
    Button* pause = nullptr;
    Button* income_btn = nullptr;
    Label* world = nullptr;
    Label* stage = nullptr;
    Label* wave = nullptr;
    Button* speed = nullptr;
    Button* rank_btn = nullptr;
    Label* rank = nullptr;
    ProgressBar* xp = nullptr;
    Control* rank_dot = nullptr;
    Control* income_dot = nullptr;  // stored income waits on the income button
    Control* power = nullptr;
    Label* cp = nullptr;
    std::vector<HudTile> tiles;
    Button* factory = nullptr;
    Control* factory_dot = nullptr;
    Button* forge = nullptr;
    Button* auto_btn = nullptr;
    std::vector<HudNav> nav;
};

// The menu's widgets that react or change with the state; null where the menu has none.
struct MenuWidgets {
    Label* coins = nullptr;
    Label* gems = nullptr;
    Label* bolts = nullptr;
    Label* title = nullptr;
    Label* info = nullptr;
    Button* update = nullptr;
    Label* news = nullptr;
    Button* play = nullptr;
    Button* map = nullptr;
    Button* settings = nullptr;
    Button* ad = nullptr;
};

class UiGuide;

class ZulUI : public Node {
public:
    ZulUI();
    ~ZulUI() override;

    // Seconds between periodic refreshes of the HUD and the open popup.
    static constexpr double REFRESH_SEC = 0.5;
    // A toast stays fully visible this long, then fades out.
    static constexpr double TOAST_HOLD_SEC = 1.8;
    static constexpr double TOAST_FADE_SEC = 0.4;
    // Toasts size to their text up to this width and wrap beyond it.
    static constexpr float TOAST_COLUMN_W = 900.0f;
    static constexpr float TOAST_PAD_X = 28.0f;
    // A result banner fades out over this long after its hold.
    static constexpr double BANNER_FADE_SEC = 0.25;

    Main* main = nullptr;
    Control* root = nullptr;  // screen, banners, popups, toasts; carries the theme
    Control* bars = nullptr;  // the layer of the battle's health bars, under root
    // The battle's health bars: Main hands them the arena's tank marks every drawn frame.
    HealthBars health_bars;
    bool hide_all = false;
    bool sell_ok = false;
    // The first-session guide (scripts/ui_guide): a hand over Forge, then over Equip.
    std::unique_ptr<UiGuide> guide;
    // The icon set and the interface symbols, loaded once (null where a file is missing).
    IconSet tex;

    // What the player did that the battle shows, and the layout the battle is framed in; Main
    // connects the arena to them. `forged`: an item forged by hand, before its compare popup
    // opens. `equipped`: an item put on from the compare popup. `layout_changed`: portrait or
    // not, and the share of the screen's width (from the left) left to the stage.
    Signal<const GearItem&> forged;
    Signal<const GearItem&> equipped;
    Signal<bool, float> layout_changed;
    // The battle's speed factor (1 to 3), told by Main: result banners hold shorter when faster.
    double battle_speed = 1.0;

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
    Task<void> stage_result(int64_t stage, bool won, Outcome result, int64_t coins);
    Task<void> raid_result(int64_t floor, bool won, RewardMap reward);
    // A campaign stage ended (Main's stage_ended): starts its result banner during play, unless
    // in fast play; result_shown() waits until every banner so started has gone.
    void show_stage_end(const StageEnded& end);
    Task<void> result_shown();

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
    // Opens a screen ("menu", "hud") or a popup of the popup table (popups/popup_table.cpp) by
    // name; false for an unknown name.
    bool show_by_name(const std::string& name);
    // Every name show_by_name knows, in its table's order.
    static std::vector<std::string> screen_names();
    // True when the passive income stored now is worth greeting the player with its popup at
    // the start of play: at least INCOME_GREET_SEC of income. Less waits on the HUD's income
    // button, marked by its dot.
    bool income_worth_greeting() const;
    // Keeps an advertisement button honest while it is shown: on every refresh beat (and at
    // once) it reads the ready text when the placement can play, else the wait ("Ad ready in
    // 4:12") in the disabled look.
    void track_ad_button(Button* b, const std::string& placement, const std::string& ready_text);
    static constexpr double INCOME_GREET_SEC = 600.0;

    void toast(const std::string& text, const Color& color = Color{});
    bool modal_open() const { return _popup_obj != nullptr; }
    void close_modal();
    // Closes any open popup and opens this one in the popup frame (popups/popup.h).
    void open_popup(std::unique_ptr<Popup> popup);
    // Hides a control and frees it once the current frame's work is done (a press on it may be
    // what ended it).
    void discard(Control* c);

    // Readable state.
    const std::string& screen() const { return _screen_name; }
    // The open popup's name ("settings", "compare", ...); empty when none is open.
    const std::string& modal_name() const;
    // The HUD's wave line, built when asked (never in the fast loop).
    std::string wave_line() const;
    int64_t round() const { return _round; }
    const std::vector<std::string>& toasts() const { return _toast_log; }
    const std::optional<GearItem>& compare_item() const { return _compare; }
    int64_t banners_shown() const { return _banners; }
    // The result banner showing now (its panel); null when none shows.
    Control* banner_panel() const { return _banner_panel.get(); }
    const HudWidgets& hud() const { return _h; }
    const MenuWidgets& menu() const { return _m; }
    // The open popup's frame (dim background, panel, content column); null when none is open.
    Control* popup_dim() const { return _popup_dim; }
    Control* popup_panel() const { return _popup_panel; }
    VBox* popup_content() const { return _popup_content; }
    // The toast column (its children are the toasts still showing, oldest first).
    Control* toast_column() const { return _toasts; }
    // The whole interface layer (health bars and root).
    Control* layer() const { return _layer; }
    // The line that tells the player their progress is not being saved (a full disk, a
    // read-only folder), over the menu and the HUD; null while the save writes fine.
    Control* save_warning() const { return _save_warning; }

    // The landscape layout rule: on a canvas wider than tall the interface (screen, banners,
    // popups, toasts) is a portrait column this wide at the right edge, and the arena frames
    // its stage in the rest; otherwise the interface covers the whole canvas. Checked every
    // frame, so resizing the window between the two works live.
    static constexpr float LANDSCAPE_COLUMN_W = 1080.0f;
    // Free room kept above and below a popup's panel.
    static constexpr float POPUP_SCREEN_MARGIN = 40.0f;
    // The open popup's scroll area (null when none is open).
    Scroll* popup_scroll() const { return _popup_scroll; }
    bool landscape() const { return _landscape; }
    void apply_orientation();

    void enter_tree() override;
    void process(double dt) override;

private:
    // Shows a result banner between the screen and the popups, holds it (the hold stands still
    // while the game is paused), fades it out and removes it.
    Task<void> _banner(std::string head, std::string sub, Color color, RewardMap reward, bool tip);
    void _clear();
    // Builds the popup frame (dim background, panel, title row) in the popup layer and returns
    // its content column.
    VBox* _popup(const std::string& title, float min_width, Color title_color);
    void _load_icons();
    void _attach_to_canvas();
    bool _landscape = false;
    Vec2 _oriented_for{0.0f, 0.0f};  // the canvas size the layout was last set for
    bool _oriented_hidden = false;
    void _on_language();
    void _on_remote();

    // HUD builders.
    std::unique_ptr<Button> _round_btn(const std::string& icon, std::function<void()> on_press,
                                       const widgets::ButtonStyle& style);
    Button* _nav_btn(Node* parent, const std::string& icon, const std::string& key, std::function<void()> on_press);
    HudTile _gear_tile(Node* parent, int64_t slot);
    void _update_tile(const HudTile& tile, int64_t slot);
    void _speed_press();
    bool _defer_lines() const;
    // Rewrites every live widget of the HUD (refresh, without the fast-play deferral).
    void _refresh_now();
    // Writes the location and wave lines that changed since they were last written.
    void _write_lines();
    void _auto_press();

    bool _menu_open = false;
    bool _dirty = true;
    double _tick = 0.0;
    std::function<void()> _modal_refresh;
    std::string _screen_name;
    std::unique_ptr<Popup> _popup_obj;                 // the open popup
    std::vector<std::unique_ptr<Popup>> _closed_popups;  // closed this frame; their presses may still run
    int64_t _stage = 0;
    int64_t _raid_floor = -1;  // -1: a campaign stage is shown
    int64_t _wave_i = 0;
    int64_t _wave_n = 0;
    int64_t _round = 0;
    std::vector<std::string> _toast_log;
    Layer* _layer = nullptr;   // bars + root; lives under the canvas when there is one
    WeakRef<Control> _layer_ref;
    std::unique_ptr<Node> _offline_root;             // root, while no canvas shows it
    std::vector<std::unique_ptr<Node>> _graveyard;  // controls out of the tree waiting to be freed
    Layer* _screen_slot = nullptr;  // fixed bottom layer of root; holds the current screen
    Layer* _screen = nullptr;
    Layer* _banners_layer = nullptr;
    Layer* _modal = nullptr;
    VBox* _toasts = nullptr;
    Layer* _warning_layer = nullptr;
    Control* _save_warning = nullptr;
    WriteTrouble _warned_trouble = WriteTrouble::NONE;
    std::string _warned_for;
    float _warned_top = 0.0f;
    void _update_save_warning();
    void _place_save_warning();
    float _save_warning_top();
    void _tell_save_recovery();
    Control* _popup_node = nullptr;
    Control* _popup_dim = nullptr;
    Control* _popup_panel = nullptr;
    struct AdButton {
        WeakRef<Button> button;
        std::string placement;
        std::string ready_text;
    };
    std::vector<AdButton> _ad_buttons;
    void _refresh_ad_buttons();
    Control* _popup_head = nullptr;   // the title row
    Scroll* _popup_scroll = nullptr;  // holds the content column
    // Sets how tall the popup's lines may grow before they scroll, from the window's height.
    void _fit_popup_scroll();
    VBox* _popup_content = nullptr;
    HudWidgets _h;
    MenuWidgets _m;
    bool _place_stale = false;  // the world and stage lines wait to be written
    bool _wave_stale = false;   // the wave line waits to be written
    int _auto_color_on = -1;  // the auto button's colour as last applied (-1: none yet)
    std::optional<GearItem> _compare;
    int64_t _banners = 0;
    int64_t _results_showing = 0;  // banners started by show_stage_end and not gone yet
    Signal<> _result_gone;          // one of them has gone
    WeakRef<Control> _banner_panel;
};

}  // namespace zul
