// The stats popup: the combat power, the four total stats, the twelve sub-stats (attack ones
// apart from resistances by colour), a hint and the lifetime record.
#include <algorithm>
#include <cctype>

#include "addons/vemo_core/fmt.h"
#include "addons/vemo_core/lang.h"
#include "engine/core/json_read.h"
#include "scripts/db.h"
#include "scripts/popups/popup.h"
#include "scripts/ui_widgets.h"

namespace zul {

namespace {

using namespace widgets;

// A two-column grid of name / value rows.
Grid* two_columns(Node* parent) {
    auto* g = parent->make_child<Grid>();
    // Four cells make a row, so two name and value pairs share it: hp and atk come first, then def
    // and agl. Callers must add a name and its value in turn, or later cells shift.
    g->set_columns(4);
    g->set_gaps(18, 8);
    g->mouse_filter = MouseFilter::IGNORE;
    return g;
}

class StatsPopup : public Popup {
public:
    explicit StatsPopup(ZulUI& ui_) : Popup(ui_) {
        name = "stats";
        title = tr("NAV_STATS");
        min_width = 940.0f;
    }

    void build(VBox* c) override {
        if (!Game || !DB) return;
        c->add_child(lbl(tr("POWER") + "  " + Fmt::big(double(Game->cp())), 56.0f, Color::from_hex(ui_colors::GOLD)));

        // Both grids read this one block, so their figures belong to the same calculation.
        const StatBlock st = Game->stats();
        Grid* stats = two_columns(card(c));
        const std::pair<const char*, int64_t> four[] = {{"hp", st.hp}, {"atk", st.atk}, {"def", st.def}, {"agl", st.agl}};
        for (const auto& [key, value] : four) {
            std::string k = std::string("ST_") + key;
            // Builds the translation key: "hp" becomes "ST_hp", then "ST_HP". The unsigned char
            // parameter matters because toupper is undefined for negative values.
            std::transform(k.begin(), k.end(), k.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
            Label* key_label = stats->add_child(lbl(tr(k), 32.0f, Color(1, 1, 1, 0.85f), HAlign::LEFT));
            key_label->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
            stats->add_child(lbl(Fmt::big(double(value)), 32.0f, Color(1, 1, 1, 1), HAlign::RIGHT));
        }

        Grid* subs = two_columns(card(c));
        // The index picks both the key and its value, so ALL_SUBS and st.sub must keep the same
        // order.
        for (size_t i = 0; i < ALL_SUBS.size(); ++i) {
            const std::string key = ALL_SUBS[i];
            // The length test keeps size() - 4 from wrapping below zero on short keys. A key of 8
            // characters is compared from position 4.
            const bool res = key.size() > 4 && key.compare(key.size() - 4, 4, "_res") == 0;
            Label* key_label = subs->add_child(lbl(DB->sub_name(key), 28.0f, Color::from_hex(res ? "#8fd0ff" : "#c9a6ff"),
                                               HAlign::LEFT));
            key_label->set_size_flags(SIZE_EXPAND_FILL, SIZE_FILL);
            subs->add_child(lbl(Fmt::pct(st.sub[i]), 28.0f, Color(1, 1, 1, 1), HAlign::RIGHT));
        }

        Label* hint = c->add_child(lbl(tr("STATS_HINT"), 28.0f, Color(1, 1, 1, 0.7f)));
        hint->set_autowrap(true);
        // Wins, losses and kills come from this JSON and show 0 when missing, while the forge
        // count is a field of g itself.
        const Json& rec = Game->g.stats;
        c->add_child(lbl(trf("RECORD", json_int_at(rec, "wins", 0), json_int_at(rec, "losses", 0),
                              json_int_at(rec, "kills", 0), Game->g.forges),
                          28.0f, Color(1, 1, 1, 0.85f)))
            ->set_autowrap(true);
    }
};

}  // namespace

std::unique_ptr<Popup> make_stats_popup(ZulUI& ui) { return std::make_unique<StatsPopup>(ui); }

}  // namespace zul
