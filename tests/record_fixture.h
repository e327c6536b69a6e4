// Tests only: the writable player record of a Progression, for setting up a fixture (a record
// at a given level, with given gear, currencies or counters) before the behaviour under test
// runs through the real operations. The game itself changes the record only through named
// operations of Progression; this header is never included by game code.
#pragma once
#include "scripts/game.h"

namespace zul {

inline PlayerState& test_record(Progression& game) { return game._g; }

}  // namespace zul
