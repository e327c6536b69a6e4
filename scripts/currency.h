// The currencies: one row each, declared once. The player record's fields for them, the reward
// checks of the data files, what add() and spend() take, and how a reward or a pill looks (icon,
// colour, name) all come from this table. A reward key that is not a row here is refused when the
// data loads; a key the table does not know that an old save holds is kept as it is and written
// back, but nothing ever adds to it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "scripts/game.h"

namespace zul {

struct Currency {
    std::string_view key;          // the key in rewards and in the stored record
    int64_t PlayerState::*field;   // where the record holds the amount
    const char* icon;              // the interface icon's name
    const char* color;             // the colour of its amounts ("#rrggbb")
    const char* text_key;          // its name in the language tables
};

// In the order of the record's fields. "exp" counts as a currency for rewards: adding it levels up.
inline constexpr std::array<Currency, 6> CURRENCIES = {{
    {"coins", &PlayerState::coins, "coin", "#ffd23f", "CUR_COINS"},
    {"gems", &PlayerState::gems, "gem", "#7fd8ff", "CUR_GEMS"},
    {"bolts", &PlayerState::bolts, "bolt", "#c9d6e8", "CUR_BOLTS"},
    {"turbo", &PlayerState::turbo, "turbo", "#ff8a5c", "CUR_TURBO"},
    {"exp", &PlayerState::exp, "star", "#ffffff", "CUR_EXP"},
    {"keys", &PlayerState::keys, "key", "#ffffff", "CUR_KEYS"},
}};

// The row of a currency key, or null when the key is no currency.
constexpr const Currency* find_currency(std::string_view key) {
    for (const Currency& c : CURRENCIES)
        if (c.key == key) return &c;
    return nullptr;
}

// The row of a key written in code (only at compile time: a key that is no currency does not
// compile).
// Found by position, not through find_currency(): GCC's undefined-behaviour checks make a
// comparison of pointers into the table no constant expression.
consteval const Currency& currency(std::string_view key) {
    for (size_t i = 0; i < CURRENCIES.size(); ++i)
        if (CURRENCIES[i].key == key) return CURRENCIES[i];
    throw "not a currency";
}

}  // namespace zul
