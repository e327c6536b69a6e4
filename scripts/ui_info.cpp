// The reading popups of ZulUI: the stats popup (total stats, sub-stats, lifetime record) and the
// map popup (every world with its progress, scrolled to the current one).
#include <algorithm>
#include <cctype>

#include <fmt/printf.h>

#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/lang.h"
#include "engine/core/json_read.h"
#include "engine/core/scene_tree.h"
#include "scripts/db.h"
#include "scripts/ui.h"

namespace zul {

namespace {

// A two-column grid of name / value rows.
Grid* two_columns(Node* parent) {
    auto* g = parent->make_child<Grid>();
    // Four grid columns make the two visible ones, because each entry adds two cells, a name and a
    // value. Cells must be added in such pairs or the later ones shift.
    g->set_columns(4);
    g->set_gaps(18, 8);
    g->mouse_filter = MouseFilter::IGNORE;
    return g;
}

}  // namespace

void ZulUI::show_stats() {
    // The popup is built even without a game or database; it then shows just its title.
    VBox* c = _popup("stats", tr("NAV_STATS"), 940.0f);
    if (!Game || !DB) return;
    c->add_child(_lbl(tr("POWER") + "  " + Fmt::big(double(Game->cp())), 56.0f, Color::from_hex(GOLD)));

    // One snapshot of the stats feeds both cards, so the totals and sub-stats belong to the same
    // moment.
    const StatBlock st = Game->stats();
    Grid* stats = two_columns(_card(c));
    const std::pair<const char*, int64_t> four[] = {{"hp", st.hp}, {"atk", st.atk}, {"def", st.def}, {"agl", st.agl}};
    for (const auto& [key, value] : four) {
        std::string k = std::string("ST_") + key;
        // Builds the translation key from the short name: "hp" becomes "ST_HP". The unsigned char
        // parameter matters because toupper is undefined for negative values.
        std::transform(k.begin(), k.end(), k.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
        Label* name = stats->add_child(_lbl(tr(k), 32.0f, Color(1, 1, 1, 0.85f), HAlign::LEFT));
        name->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
        stats->add_child(_lbl(Fmt::big(double(value)), 32.0f, Color(1, 1, 1, 1), HAlign::RIGHT));
    }

    Grid* subs = two_columns(_card(c));
    for (size_t i = 0; i < ALL_SUBS.size(); ++i) {
        const std::string key = ALL_SUBS[i];
        // True for a key that ends in "_res" with something before it; the length test also keeps
        // size() - 4 from wrapping around on short keys. These names are coloured blue, the others
        // violet.
        const bool res = key.size() > 4 && key.compare(key.size() - 4, 4, "_res") == 0;
        Label* name = subs->add_child(_lbl(DB->sub_name(key), 28.0f, Color::from_hex(res ? "#8fd0ff" : "#c9a6ff"),
                                           HAlign::LEFT));
        name->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
        // The value is read by the position of its key in ALL_SUBS, so st.sub has to keep the same
        // order.
        subs->add_child(_lbl(Fmt::pct(st.sub[i]), 28.0f, Color(1, 1, 1, 1), HAlign::RIGHT));
    }

    Label* hint = c->add_child(_lbl(tr("STATS_HINT"), 28.0f, Color(1, 1, 1, 0.7f)));
    hint->set_autowrap(true);
    const Json& rec = Game->g.stats;
    // The wins, losses and kills come from a JSON record and read as 0 when not yet present, while
    // the forge count is a field of its own.
    c->add_child(_lbl(trf("RECORD", json_int_at(rec, "wins", 0), json_int_at(rec, "losses", 0),
                          json_int_at(rec, "kills", 0), Game->g.forges),
                      28.0f, Color(1, 1, 1, 0.85f)))
        ->set_autowrap(true);
}

void ZulUI::show_map() {
    VBox* c = _popup("map", tr("NAV_MAP"), 960.0f);
    if (!Game || !DB) return;
    auto* scroll = c->make_child<Scroll>();
    scroll->name = "map_list";
    scroll->set_custom_minimum_size({0, 1100});
    auto* list = scroll->make_child<VBox>();
    list->set_gap(12);
    list->mouse_filter = MouseFilter::IGNORE;

    const int64_t current = DB->world_of(Game->stage());
    const int64_t best = Game->best();
    // Index of the world's first stage, counted over the whole campaign; it grows by each world's
    // stage count at the end of the loop.
    int64_t first = 0;
    Control* current_card = nullptr;
    const Json& worlds = DB->campaign;
    for (size_t wi = 0; wi < worlds.size(); ++wi) {
        const int64_t w = int64_t(wi);
        const int64_t n = int64_t(json_at(worlds[wi], "stages").size());
        // best is the index of the furthest stage, so best + 1 stages are done in all. With worlds
        // of 10 stages and a best of 12, the first world gets 13 clamped to 10, the second 13 - 10
        // = 3, and the third -7 clamped to 0.
        const int64_t done = std::clamp<int64_t>(best + 1 - first, 0, n);
        const bool complete = done == n;
        // Strictly less, so a world opens once the one before it is finished: with a best of 9 the
        // world starting at stage 10 is open with 0 done.
        const bool locked = best + 1 < first;
        // A finished world keeps its green even when it is the current one; the current world's
        // brown is used only while stages are left in it.
        Color color = complete ? Color(0.2f, 0.3f, 0.2f, 1.0f)
                               : (w == current ? Color(0.3f, 0.24f, 0.12f, 1.0f) : Color(0.17f, 0.2f, 0.27f, 1.0f));
        if (locked) color = color.darkened(0.3f);
        VBox* inner = _card(list, color);
        // _card() returns the inner column, and the scroll target is the card around it, so the
        // parent is taken.
        auto* card = dynamic_cast<Control*>(inner->parent());
        HBox* row = _row(inner);
        row->add_child(_icon(locked ? "ic_locked" : (complete ? "ic_star" : "tank"), 84.0f));
        auto* lines = row->make_child<VBox>();
        lines->mouse_filter = MouseFilter::IGNORE;
        lines->set_size_flags(SIZE_EXPAND_FILL, SIZE_SHRINK_CENTER);
        lines->set_gap(6);
        lines->add_child(_lbl(trf("WORLD_N", w + 1, DB->world_name(w)), 32.0f, Color(1, 1, 1, locked ? 0.5f : 1.0f),
                              HAlign::LEFT));
        const std::string theme = DB->world_theme(w);
        if (!theme.empty())
            lines->add_child(_lbl(trf("THEME", DB->sub_name(theme)), 26.0f, Color::from_hex("#c9a6ff"), HAlign::LEFT));
        auto* bar = lines->make_child<ProgressBar>();
        // At least 1, so a world without stages does not give the bar an empty range.
        bar->set_range(0.0, double(std::max<int64_t>(n, 1)));
        bar->set_value(double(done));
        bar->set_custom_minimum_size({0, 18});
        bar->mouse_filter = MouseFilter::IGNORE;
        Label* count = row->add_child(_lbl(fmt::sprintf("%d/%d", done, n), 32.0f, Color::from_hex(GOLD)));
        count->set_size_flags(SIZE_FILL, SIZE_SHRINK_CENTER);
        if (w == current) current_card = card;
        first += n;
    }
    // Once laid out, bring the current world near the top.
    if (current_card && tree()) {
        WeakRef<Scroll> sref(scroll);
        WeakRef<Control> cref(current_card);
        // The positions are not known until the layout has run, so the scroll waits for a deferred
        // call. The popup may be closed by then, hence the weak references.
        tree()->call_deferred([sref, cref] {
            Scroll* s = sref.get();
            Control* k = cref.get();
            if (!s || !k) return;
            // Leaves 200 units above the card: a card at y 900 in a list at y 300 scrolls by 400.
            // A card near the top would give a negative number, which becomes 0.
            s->set_scroll(std::max(0.0f, k->rect().y - s->rect().y - 200.0f));
        });
    }
    Label* hint = c->add_child(_lbl(tr("MAP_HINT"), 28.0f, Color(1, 1, 1, 0.7f)));
    hint->set_autowrap(true);
}

}  // namespace zul
