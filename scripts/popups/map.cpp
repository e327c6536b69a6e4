// The map popup: every world with its stage progress and theme, locked ones dimmed, scrolled so
// that the current world shows near the top.
#include <algorithm>

#include <fmt/printf.h>

#include "addons/vemo_core/lang.h"
#include "engine/core/json_read.h"
#include "engine/core/scene_tree.h"
#include "scripts/db.h"
#include "scripts/popups/popup.h"
#include "scripts/ui.h"
#include "scripts/ui_widgets.h"

namespace zul {

namespace {

using namespace widgets;

// Builds its lines in a single pass over the campaign and never sets refreshes, so what it shows
// is the state at the moment it opened. The pass carries a running count of the stages in earlier
// worlds, and comparing that count with the player's best stage gives each world's progress, lock
// and colours. The card of the current world is remembered on the way, and the scrolling is queued
// for after the build, because positions are not settled until layout has run.
class MapPopup : public Popup {
public:
    explicit MapPopup(ZulUI& ui_) : Popup(ui_) {
        name = "map";
        title = tr("NAV_MAP");
        min_width = 960.0f;
    }

    void build(VBox* c) override {
        if (!Game || !DB) return;
        // The worlds are the popup's lines; its own scroll area holds them when they are taller
        // than the window.
        auto* list = c->make_child<VBox>();
        list->name = "map_list";
        list->set_gap(12);
        list->mouse_filter = MouseFilter::IGNORE;

        const int64_t current = DB->world_of(Game->stage());
        const int64_t best = Game->best();
        // Campaign-wide index of the first stage of the world being drawn, which is the number of
        // stages in all worlds before it.
        int64_t first = 0;
        Control* current_card = nullptr;
        const Json& worlds = DB->campaign;
        for (size_t wi = 0; wi < worlds.size(); ++wi) {
            const int64_t w = int64_t(wi);
            const int64_t n = int64_t(json_at(worlds[wi], "stages").size());
            // Treats best as a zero-based stage index, so best + 1 stages count as done. With
            // worlds of 10 stages and best = 12, the first world gets 10, the second 13 - 10 = 3,
            // and the third clamps from -7 to 0 and is locked. At best = 9 the second world shows
            // 0 but is already open.
            const int64_t done = std::clamp<int64_t>(best + 1 - first, 0, n);
            const bool complete = done == n;
            const bool locked = best + 1 < first;
            // Completion wins over being current, so a finished world stays green even while it is
            // played.
            Color color = complete ? Color(0.2f, 0.3f, 0.2f, 1.0f)
                                   : (w == current ? Color(0.3f, 0.24f, 0.12f, 1.0f) : Color(0.17f, 0.2f, 0.27f, 1.0f));
            if (locked) color = color.darkened(0.3f);
            VBox* inner = card(list, color);
            // card() returns the inner column; its parent is the card itself, whose top edge the
            // scrolling needs.
            auto* world_card = dynamic_cast<Control*>(inner->parent());
            HBox* line = row(inner);
            line->add_child(icon(ui.tex, locked ? "ic_locked" : (complete ? "ic_star" : "tank"), 84.0f));
            auto* lines = line->make_child<VBox>();
            lines->mouse_filter = MouseFilter::IGNORE;
            lines->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
            lines->set_gap(6);
            lines->add_child(lbl(trf("WORLD_N", w + 1, DB->world_name(w)), 32.0f, Color(1, 1, 1, locked ? 0.5f : 1.0f),
                                  HAlign::LEFT));
            const std::string theme = DB->world_theme(w);
            if (!theme.empty())
                lines->add_child(lbl(trf("THEME", DB->sub_name(theme)), 26.0f, Color::from_hex("#c9a6ff"), HAlign::LEFT));
            auto* bar = lines->make_child<ProgressBar>();
            // The upper bound is at least 1, so a world without stages does not give the bar an
            // empty range.
            bar->set_range(0.0, double(std::max<int64_t>(n, 1)));
            bar->set_value(double(done));
            bar->set_custom_minimum_size({0, 18});
            bar->mouse_filter = MouseFilter::IGNORE;
            Label* count = line->add_child(lbl(fmt::sprintf("%d/%d", done, n), 32.0f, Color::from_hex(ui_colors::GOLD)));
            count->set_size_flags(SIZE_FILL, SIZE_SHRINK_CENTER);
            if (w == current) current_card = world_card;
            // Must stay last in the loop: the progress and lock above need the count without this
            // world.
            first += n;
        }
        // Once laid out, bring the current world near the top.
        if (current_card && ui.tree() && ui.popup_scroll()) {
            // Held weakly because the popup can be closed before the deferred call runs.
            WeakRef<Scroll> sref(ui.popup_scroll());
            WeakRef<Control> cref(current_card);
            ui.tree()->call_deferred([sref, cref] {
                Scroll* s = sref.get();
                Control* k = cref.get();
                if (!s || !k) return;
                // Leaves 200 units above the card: one lying 900 below the scroll's top scrolls by
                // 700, one at 150 stays at 0.
                s->set_scroll(std::max(0.0f, k->rect().y - s->rect().y - 200.0f));
            });
        }
        Label* hint = c->add_child(lbl(tr("MAP_HINT"), 33.0f, Color(1, 1, 1, 0.7f)));
        hint->set_autowrap(true);
    }
};

}  // namespace

std::unique_ptr<Popup> make_map_popup(ZulUI& ui) { return std::make_unique<MapPopup>(ui); }

}  // namespace zul
