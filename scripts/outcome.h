// Outcome: how a fight or a stage ended for the player's side. The code passes the enum; fight
// files, the fight mode's JSON and console lines write it as its key ("win", "lose", "draw"),
// converted here in both directions.
#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace zul {

enum class Outcome : uint8_t { WIN, LOSE, DRAW };

// The written key of an outcome: "win", "lose" or "draw".
constexpr const char* outcome_key(Outcome o) {
    switch (o) {
        case Outcome::WIN: return "win";
        case Outcome::LOSE: return "lose";
        case Outcome::DRAW: return "draw";
    }
    return "draw";  // not reached: every value is named above
}

// The outcome a written key names; none for any other text (also for a key in other letter case).
constexpr std::optional<Outcome> outcome_from_key(std::string_view key) {
    for (Outcome o : {Outcome::WIN, Outcome::LOSE, Outcome::DRAW})
        if (key == outcome_key(o)) return o;
    return std::nullopt;
}

}  // namespace zul
