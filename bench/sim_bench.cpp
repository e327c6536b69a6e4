// Throughput of the battle simulator on a typical wave of the real content: the mid-game player
// of the media setup (level 62, rarity 5 and 6 items of level 70) against a three-tank wave of
// world 5. Reports fights and events per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/res.h"
#include "scripts/battle_sim.h"
#include "scripts/db.h"
#include "scripts/game.h"
#include "tests/record_fixture.h"

using namespace zul;

namespace {

struct Setup {
    GameData data;
    StatBlock player;
    std::vector<StatBlock> wave;
    int64_t rounds = 20;
    bool ok = false;
};

// The player and a three-tank wave, built once from the committed data.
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
        // The media setup's player: level 62 with rarity 5 and 6 items of level 70, totalled by
        // the game's own rule.
        Progression game([] { return 1'700'000'000.0; }, [] { return std::string("2025-01-10"); });
        test_record(game).level = 62;
        Rng rng(42);
        for (int64_t slot = 0; slot < 8; ++slot)
            test_record(game).equip[size_t(slot)] = st.data.make_gear(rng, slot % 2 == 0 ? 5 : 6, slot, 70);
        st.player = game.stats();
        // The first wave of world 5 (from its eighth stage on) that holds three tanks.
        for (int64_t s = st.data.stage_from_label("5-8"); s < st.data.stage_count && st.wave.empty(); ++s) {
            for (const Json& wave : st.data.waves_of(s)) {
                std::vector<StatBlock> blocks;
                for (const Json& pair : wave["e"]) {
                    for (int64_t n = 0; n < json_int(pair[1]); ++n) {
                        blocks.push_back(st.data.enemy_row("campaign", json_int(pair[0])));
                    }
                }
                if (blocks.size() == 3) {
                    st.wave = blocks;
                    st.rounds = json_int(wave["r"]);
                    break;
                }
            }
        }
        st.ok = st.wave.size() == 3;
        return true;
    }();
    (void)ready;
    return st;
}

void BM_SimulateThreeTankWave(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("data not loaded or no three-tank wave");
        return;
    }
    int64_t seed = 1;
    int64_t events = 0;
    int64_t wins = 0;
    // One simulator for all fights, as the game's run loop keeps one; each spent event list is
    // handed back, as a caller that runs many fights does.
    BattleSim sim;
    std::vector<Unit> ps, es;
    for (auto _ : state) {
        ps.clear();
        ps.push_back(BattleSim::make_unit(0, 0, s.player));
        es.clear();
        for (size_t i = 0; i < s.wave.size(); ++i) es.push_back(BattleSim::make_unit(int64_t(i + 1), 1, s.wave[i]));
        BattleResult r = sim.simulate(ps, es, BattleRules{s.rounds}, seed++);
        events += int64_t(r.events.size());
        wins += r.result == Outcome::WIN;
        benchmark::DoNotOptimize(r);
        sim.reuse_events(std::move(r.events));
    }
    state.counters["fights/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["events/s"] = benchmark::Counter(double(events), benchmark::Counter::kIsRate);
    state.counters["events/fight"] = double(events) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["win_share"] = double(wins) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_SimulateThreeTankWave);

}  // namespace

// The same fights as fast play runs them: decided without recording the event list. The events
// per fight are counted afterwards, outside the timed loop, from recorded runs of the same seeds.
void BM_DecideThreeTankWaveUnrecorded(benchmark::State& state) {
    Setup& s = setup();
    if (!s.ok) {
        state.SkipWithError("data not loaded or no three-tank wave");
        return;
    }
    auto units = [&s](std::vector<Unit>& ps, std::vector<Unit>& es) {
        ps = {BattleSim::make_unit(0, 0, s.player)};
        es.clear();
        for (size_t i = 0; i < s.wave.size(); ++i) es.push_back(BattleSim::make_unit(int64_t(i + 1), 1, s.wave[i]));
    };
    int64_t seed = 1;
    BattleSim sim;  // one for all fights, as in the game's run loop
    sim.record_events = false;
    std::vector<Unit> ps, es;
    for (auto _ : state) {
        units(ps, es);
        BattleResult r = sim.simulate(ps, es, BattleRules{s.rounds}, seed++);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(ps);
    }
    int64_t events = 0;
    const int64_t fights = std::min<int64_t>(seed - 1, 20000);
    BattleSim counter;
    for (int64_t k = 1; k <= fights; ++k) {
        units(ps, es);
        events += int64_t(counter.simulate(ps, es, BattleRules{s.rounds}, k).events.size());
    }
    const double per_fight = double(events) / double(std::max<int64_t>(1, fights));
    state.counters["fights/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["events/s"] =
        benchmark::Counter(double(state.iterations()) * per_fight, benchmark::Counter::kIsRate);
    state.counters["events/fight"] = per_fight;
}
BENCHMARK(BM_DecideThreeTankWaveUnrecorded);
