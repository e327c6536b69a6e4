// Cost of the progression calls that the fast autoplay makes for every stage (coins for a won
// wave, the total stats and power, the stage result, a bare touch) on the committed content with
// all eight slots filled. The headless autoplay needs well over 20,000 stages a second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "engine/core/res.h"
#include "scripts/db.h"
#include "scripts/game.h"
#include "tests/record_fixture.h"

using namespace zul;

namespace {

struct Setup {
    GameData data;
    std::unique_ptr<Progression> game;
    bool ok = false;
};

// A mid-game player on the real data, kept in memory (no save), on a fixed clock.
Setup& setup() {
    // Built in place: DB and the game point into it, so it must never be copied or moved.
    static Setup st;
    static const bool ready = [] {
        set_res_root(ZUL_SOURCE_DIR);
        if (!st.data.load()) {
            std::fprintf(stderr, "%s\n", st.data.error().c_str());
            return false;
        }
        DB = &st.data;
        st.game = std::make_unique<Progression>([] { return 1'700'000'000.0; }, [] { return std::string("2025-01-10"); });
        Progression& g = *st.game;
        test_record(g).level = 40;
        test_record(g).forge_lv = 6;
        Rng rng(42);
        for (int64_t slot = 0; slot < 8; ++slot) {
            GearItem item = st.data.make_gear(rng, 5, slot, 40);
            test_record(g).equip[size_t(slot)] = item;
        }
        st.ok = true;
        return true;
    }();
    (void)ready;
    return st;
}

void BM_StageBookkeeping(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("data did not load");
        return;
    }
    Progression& g = *s.game;
    const int64_t last = s.data.stage_count - 1;
    int64_t stage = 0;
    for (auto _ : state) {
        StatBlock b = g.stats();
        benchmark::DoNotOptimize(b);
        g.add("coins", 7);
        benchmark::DoNotOptimize(g.cp());
        g.stage_won(stage);
        g.touch();
        stage = stage >= last ? 0 : stage + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StageBookkeeping);

void BM_TotalStats(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("data did not load");
        return;
    }
    for (auto _ : state) {
        StatBlock b = s.game->stats();
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_TotalStats);

}  // namespace
