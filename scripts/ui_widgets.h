// The interface's widget builders, shared by every screen and popup: labels, icons, flat boxes,
// currency pills, spacers, buttons, reward rows, red dots, rows, cards, and the gear header and
// stat lines of an item. Labels, icons, pills, spacers and reward rows ignore the pointer, so a
// label laid over a button lets the press reach the button.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/render/color.h"
#include "engine/ui/containers.h"
#include "engine/ui/widgets.h"
#include "scripts/currency.h"
#include "scripts/game.h"
#include "scripts/gear.h"
#include "scripts/ui_colors.h"
#include "scripts/ui_icons.h"

namespace zul {

class ZulUI;

namespace widgets {

// A label in the game's font with the alignment.
std::unique_ptr<Label> lbl(const std::string& text, float size = 34.0f, Color color = Color(1, 1, 1, 1),
                           HAlign align = HAlign::CENTER);
// The named image fitted into a square of the size, aspect kept, centred.
std::unique_ptr<TextureRect> icon(const IconSet& tex, const std::string& name, float size);
// The flat look of every panel, card, tile, toast, pill and dot.
StyleBox box(Color fill, float radius = 24.0f, Color border = Color(1, 1, 1, 0.12f), float border_w = 4.0f);
// A capsule with an icon and a left-aligned label (named "label"); returns the label.
Label* pill(Node* parent, const IconSet& tex, const std::string& icon_name, const std::string& text, Color color);
// The pill of a currency: its icon and colour from the currency table.
Label* currency_pill(Node* parent, const IconSet& tex, const Currency& currency, const std::string& text);
// The text of a chance given as a fraction: "-" for none, two decimals below 0.1 %, one below
// 10 %, whole percent from there ("0.05%", "2.5%", "35%").
std::string chance_text(double p);
// An empty control taking all spare room, vertically or horizontally.
Control* spacer(Node* parent, bool vertical = true);
// How a button looks: its kit colour, its least width and its font size. Made from one of the
// named looks below, changed where a screen needs it: `PRIMARY.width(380)`, `DANGER.font(48)`.
struct ButtonStyle {
    const char* color = "";  // the kit's colour name ("green", "blue", "yellow", "red"); empty: the theme's
    float min_width = 0.0f;  // 0: as wide as its text
    float font_size = 0.0f;  // 0: the theme's
    constexpr ButtonStyle width(float w) const {
        ButtonStyle s = *this;
        s.min_width = w;
        return s;
    }
    constexpr ButtonStyle font(float size) const {
        ButtonStyle s = *this;
        s.font_size = size;
        return s;
    }
};
// The action a screen is there for: forge, play, equip, collect, claim, resume.
inline constexpr ButtonStyle PRIMARY{"green"};
// Ways elsewhere and switches: map, settings, sweep, buying with gems, the auto toggle off.
inline constexpr ButtonStyle SECONDARY{"blue"};
// What pays or promotes: the factory, a rewarded advertisement, promotion, more games.
inline constexpr ButtonStyle SPECIAL{"yellow"};
// What gives up or cannot be undone: sell, close, leave to the menu, keep the old save.
inline constexpr ButtonStyle DANGER{"red"};
// A kit button in the style.
std::unique_ptr<Button> btn(const std::string& text, std::function<void()> on_press, ButtonStyle style = {});
// The free-bolts advertisement button, for the menu and the shop alike: null when the placement
// is off. It shows the amount, or the wait while the placement cools down (then disabled). A press
// plays the advertisement; a full view adds the bolts, says so in a toast and then calls `after`
// (the screen redraws itself), unless the interface is gone by then.
Button* free_bolts_ad(Node* parent, ZulUI& ui, ButtonStyle style, std::function<void()> after = {});
// The colour and icon of one reward key: a currency's from the currency table, a star otherwise.
struct RewardLook {
    std::string icon;
    Color color;
};
RewardLook reward_look(const std::string& key);
// A centred row of icon and amount per reward entry, in the map's order; the amount labels
// are named "amount0", "amount1", ...
std::unique_ptr<HBox> reward_row(const IconSet& tex, const RewardMap& reward, float size = 40.0f);
// The text colour lightened (or, on a light fill, darkened) just enough to read at 4.5:1 on
// the fill; unchanged when it already does. For colours that come from data (rarity tiers).
Color readable_on(Color text, Color fill);
// A hidden red dot pinned above the parent's top-right corner.
Control* dot(Control* parent);
// A horizontal row (gap 12) appended to the parent.
HBox* row(Node* parent);
// A rounded panel appended to the parent; returns the column (gap 8) inside it.
VBox* card(Node* parent, Color color = Color(0.17f, 0.2f, 0.27f, 1.0f));
// The slot icon in a rarity-coloured square and the rarity name above the level, or "EMPTY".
void gear_head(VBox* col, const IconSet& tex, const GearItem* x, int64_t slot);
// The four stats of x (0 without an item), with their change against `other` when deltas are
// wanted, then x's sub-stats.
void stat_lines(VBox* col, const GearItem* x, const GearItem* other, bool deltas);

}  // namespace widgets
}  // namespace zul
