// The main menu of ZulUI: currencies, the title, where the player stands, the remote update
// notice and news, and the ways into the game (play, map, settings, the free-bolts advertisement).
// Built once per showing; it does not refresh.
#include <fmt/printf.h>

#include "addons/vemo_core/ads.h"
#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/game_ui.h"
#include "addons/vemo_core/lang.h"
#include "addons/vemo_core/remote.h"
#include "engine/core/json_read.h"
#include "engine/os/display.h"
#include "scripts/db.h"
#include "scripts/main.h"
#include "scripts/ui.h"
#include "scripts/ui_widgets.h"

namespace zul {

namespace {

// A dark gradient band over the top or bottom of the screen, letting the pointer through.
void shade(Node* parent, bool top) {
    auto* g = parent->make_child<GradientRect>();
    g->mouse_filter = MouseFilter::IGNORE;
    if (top) {
        g->set_anchors_preset(AnchorPreset::TOP_WIDE);
        // Pinned to the top edge, the band reaches 620 units down while its alpha fades from 0.75
        // to nothing.
        g->set_offsets(0, 0, 0, 620);
        g->set_colors(Color(0.02f, 0.02f, 0.05f, 0.75f), Color(0.02f, 0.02f, 0.05f, 0.0f));
    } else {
        g->set_anchors_preset(AnchorPreset::BOTTOM_WIDE);
        // The negative top offset starts the band 900 units above the bottom edge; here the
        // colours run the other way, from clear to 0.85 alpha at the edge.
        g->set_offsets(0, -900, 0, 0);
        g->set_colors(Color(0.02f, 0.02f, 0.05f, 0.0f), Color(0.02f, 0.02f, 0.05f, 0.85f));
    }
}

}  // namespace

// Clears the old screen, then fills one column, so the order of the blocks below is their order
// from top to bottom. The advertisement's callback at the end calls this method again, which is
// how the amounts read here get renewed after a reward.
void ZulUI::show_menu() {
    _clear();
    _menu_open = true;
    _screen_name = "menu";
    const Color gold = Color::from_hex(ui_colors::GOLD);

    shade(_screen, true);
    shade(_screen, false);

    auto* margin = _screen->make_child<Margin>();
    margin->set_anchors_preset(AnchorPreset::FULL_RECT);
    margin->set_margins(40, 48, 40, 36);
    margin->mouse_filter = MouseFilter::IGNORE;
    auto* col = margin->make_child<VBox>();
    col->mouse_filter = MouseFilter::IGNORE;
    col->set_gap(24);

    HBox* pills = widgets::row(col);
    pills->set_alignment(BoxAlign::CENTER);
    pills->set_gap(18);
    // Each amount becomes text once, here; without a Game the pills still appear and read "0".
    _m.coins = widgets::currency_pill(pills, tex, currency("coins"), Game ? Fmt::big(double(Game->coins())) : "0");
    _m.gems = widgets::currency_pill(pills, tex, currency("gems"), Game ? Fmt::big(double(Game->gems())) : "0");
    _m.bolts = widgets::currency_pill(pills, tex, currency("bolts"), Game ? Fmt::big(double(Game->bolts())) : "0");

    std::string title = tr("TITLE");
    // Only the bytes a to z change, for example 'q' is 113 - 97 + 65 = 81, 'Q'. The bytes of a
    // multi-byte UTF-8 letter all lie outside that range, so accented letters in a translated
    // title stay intact.
    for (char& c : title)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    _m.title = col->add_child(widgets::lbl(title, 120.0f, gold));
    _m.title->set_font_weight(900);
    _m.title->set_outline(12, Color::from_hex("#3a1c08"));
    _m.title->set_autowrap(true);
    GameUI::pop_in(_m.title);
    Label* sub = col->add_child(widgets::lbl(tr("SUBTITLE"), 40.0f, Color(1.0f, 0.94f, 0.85f, 1.0f)));
    sub->set_autowrap(true);
    sub->set_outline(4, Color(0, 0, 0, 0.5f));

    // Takes the spare height, keeping the title at the top and pushing what follows to the bottom.
    widgets::spacer(col);

    // The line mixes the stage from Game with names from DB, so it is left out when either is
    // null.
    if (Game && DB) {
        const int64_t s = Game->stage();
        _m.info = col->add_child(widgets::lbl(trf("MENU_INFO", DB->world_name(DB->world_of(s)), DB->stage_label(s),
                                          Game->level(), Fmt::big(double(Game->cp()))),
                                      34.0f, Color(1, 1, 1, 0.92f)));
        _m.info->set_autowrap(true);
        _m.info->set_outline(4, Color(0, 0, 0, 0.55f));
    }
    if (Remote && Remote->update_available) {
        // Captured by copy, since this local is gone by the time the player presses; with an empty
        // address the press does nothing.
        const std::string url = json_text_at(Remote->cfg, "update_url", "");
        _m.update = col->add_child(widgets::btn(tr("UPDATE_AVAIL"), [url] {
            // The display refuses anything but web addresses; nothing goes through a shell.
            if (Display* d = current_display(); d && !url.empty()) d->open_url(url);
        }, widgets::SECONDARY));
        _m.update->set_size_flags(SIZE_SHRINK_CENTER, SIZE_FILL);
    }
    if (Remote && !Remote->news_text.empty()) {
        _m.news = col->add_child(widgets::lbl(Remote->news_text, 32.0f, Color(1.0f, 0.95f, 0.6f, 1.0f)));
        _m.news->set_autowrap(true);
    }

    _m.play = col->add_child(widgets::btn(tr("PLAY"), [this] {
        if (main) main->start_play();
    }, widgets::PRIMARY.width(620.0f).font(72.0f)));
    _m.play->set_custom_minimum_size({620, 150});
    _m.play->set_size_flags(SIZE_SHRINK_CENTER, SIZE_FILL);
    _m.play->shortcut_default = true;
    GameUI::pulse(_m.play);

    HBox* two = widgets::row(col);
    two->set_alignment(BoxAlign::CENTER);
    two->set_gap(24);
    _m.map = two->add_child(widgets::btn(tr("MAP"), [this] { show_map(); }, widgets::SECONDARY.width(330.0f)));
    _m.settings =
        two->add_child(widgets::btn(tr("SETTINGS"), [this] { show_settings(); }, widgets::SECONDARY.width(330.0f)));
    // Both get the same least size, so the pair takes at least 330 + 24 + 330 = 684 units across.
    for (Button* b : {_m.map, _m.settings}) b->set_custom_minimum_size({330, 104});

    // Null when the advertisement is not offered, hence the check before its size flags. After an
    // earned reward the callback rebuilds the menu, so the bolts pill shows the new total.
    _m.ad = widgets::free_bolts_ad(col, *this, widgets::SPECIAL, [this] { show_menu(); });
    if (_m.ad) _m.ad->set_size_flags(SIZE_SHRINK_CENTER, SIZE_FILL);

    auto brand = GameUI::brand_tag(28.0f);
    // Set up before the move below, which leaves brand empty.
    brand->set_size_flags(SIZE_SHRINK_CENTER, SIZE_FILL);
    brand->mouse_filter = MouseFilter::IGNORE;
    col->add_child(std::move(brand));
}

}  // namespace zul
