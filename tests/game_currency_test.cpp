// The currency table: every row is complete (a field of its own, an icon file, a name in both
// languages), and the interface's reward looks read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/json_read.h"
#include "scripts/currency.h"
#include "scripts/ui_widgets.h"

namespace zul {
namespace {

TEST(CurrencyTable, EveryRowHasItsOwnFieldIconAndNameInBothLanguages) {
    Json tables[2];
    const char* codes[2] = {"en", "vi"};
    for (int i = 0; i < 2; ++i) {
        std::string error;
        ASSERT_TRUE(json_read_file(std::string(ZUL_SOURCE_DIR) + "/lang/" + codes[i] + ".json", tables[i], &error))
            << error;
    }
    std::set<std::string_view> keys;
    std::vector<int64_t PlayerState::*> fields;
    for (const Currency& c : CURRENCIES) {
        EXPECT_TRUE(keys.insert(c.key).second) << c.key << " twice";
        EXPECT_EQ(std::find(fields.begin(), fields.end(), c.field), fields.end()) << c.key << " shares a field";
        fields.push_back(c.field);
        const std::filesystem::path icon = std::filesystem::path(ZUL_SOURCE_DIR) / "assets/ui/icons" / c.icon;
        EXPECT_TRUE(std::filesystem::is_regular_file(icon.string() + ".png")) << c.key << ": no icon " << c.icon;
        EXPECT_EQ(Color::from_hex(c.color).to_hex_rgba(), std::string(c.color + 1) + "ff") << c.key << " colour";
        for (int i = 0; i < 2; ++i)
            EXPECT_TRUE(tables[i].contains(c.text_key) && tables[i][c.text_key].is_string())
                << codes[i] << " lacks " << c.text_key;
        // The stored record names the field with the currency's key.
        const std::vector<std::string> names = player_field_names();
        EXPECT_NE(std::find(names.begin(), names.end(), std::string(c.key)), names.end()) << c.key;
        const widgets::RewardLook look = widgets::reward_look(std::string(c.key));
        EXPECT_EQ(look.icon, c.icon);
        EXPECT_EQ(look.color, Color::from_hex(c.color));
    }
    EXPECT_EQ(find_currency("rank"), nullptr);
    EXPECT_EQ(widgets::reward_look("medal").icon, "star");
}

}  // namespace
}  // namespace zul
